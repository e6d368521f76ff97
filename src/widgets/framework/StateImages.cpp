#include "framework/StateImages.h"

namespace veritan {

const QList<QIcon>& GetStateImages() {
    // Made once and never freed: the icons must outlive every window, and Qt's picture objects must not
    // be destroyed after the application object at process exit.
    static const QList<QIcon>* images = new QList<QIcon>{QIcon(QStringLiteral(":/veritan/state0.png")),
                                                         QIcon(QStringLiteral(":/veritan/state1.png")),
                                                         QIcon(QStringLiteral(":/veritan/state2.png"))};
    return *images;
}

QIcon stateIcon(std::uint8_t state) {
    const QList<QIcon>& images = GetStateImages();
    return state < images.size() ? images[state] : QIcon();
}

} // namespace veritan
