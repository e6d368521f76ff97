#include "framework/Services.h"

#include <QFileDialog>

namespace veritan {

TAppServices& TAppServices::instance() {
    static TAppServices services = [] {
        TAppServices s;
        // Until the full set-up dialog is present, the program is chosen with the platform's open dialog.
        s.setUpCheckSystem = [](QWidget* parent, const QString& current) {
            const QString chosen = QFileDialog::getOpenFileName(
                parent, QStringLiteral("チェック用ソフト設定"), current, QString());
            return chosen.isEmpty() ? current : chosen;
        };
        return s;
    }();
    return services;
}

} // namespace veritan
