#include "framework/Services.h"

#include "dialogs/SetUpCheckSystem.h"
#include "forms/RelationView.h"
#include "framework/PhotoViewerControl.h"
#include "parts/SearchEdlFile.h"

namespace veritan {

TAppServices& TAppServices::instance() {
    static TAppServices services = [] {
        TAppServices s;
        s.setUpCheckSystem = [](QWidget* parent, const QString& current) { return SetUpCheckSystem(parent, current); };
        return s;
    }();
    // The parts register themselves through instance(): the flag is set before they are called.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterSearchPageService();
        RegisterRelationViewServices();
        RegisterPhotoViewerServices();
    }
    return services;
}

} // namespace veritan
