/*
 * Loads the three state icons from resources once and hands them out by index; stateIcon gives an
 * empty icon for any state above 2.
 */
#include "framework/StateImages.h"

namespace veritan {

const QList<QIcon>& GetStateImages() {
    static const QList<QIcon> images = {QIcon(QStringLiteral(":/veritan/state0.png")),
                                        QIcon(QStringLiteral(":/veritan/state1.png")),
                                        QIcon(QStringLiteral(":/veritan/state2.png"))};
    return images;
}

QIcon stateIcon(std::uint8_t state) {
    const QList<QIcon>& images = GetStateImages();
    return state < images.size() ? images[state] : QIcon();
}

} // namespace veritan
