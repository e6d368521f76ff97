#include "framework/Modal.h"

#include <QDialog>

namespace veritan {

namespace {
ModalHook& hook() {
    static ModalHook h;
    return h;
}
} // namespace

int execModal(QDialog* dialog) {
    if (hook()) {
        // The hook may itself open nested dialogs through execModal; keep it alive meanwhile.
        ModalHook h = hook();
        return h(dialog);
    }
    return dialog->exec();
}

ModalHook setModalHook(ModalHook h) {
    ModalHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

} // namespace veritan
