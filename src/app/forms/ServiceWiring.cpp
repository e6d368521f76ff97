/*
 * Fills the application's service table: the check-system set-up slot gets a lambda directly, each
 * part's Register function adds its own services, and the help key is installed as part of the
 * same wiring.
 */
#include "forms/ServiceWiring.h"

#include "framework/Shell.h"

#include "dialogs/SetUpCheckSystem.h"
#include "forms/RelationView.h"
#include "framework/PhotoViewerControl.h"
#include "framework/Services.h"
#include "parts/CheckDeliverable.h"
#include "parts/SearchEdlFile.h"
#include "views/InspectionWindows.h"

namespace veritan {

void WireAppServices() {
    TAppServices& s = TAppServices::instance();
    s.setUpCheckSystem = [](QWidget* parent, const QString& current) { return SetUpCheckSystem(parent, current); };
    RegisterSearchPageService();
    RegisterCheckPageService();
    RegisterRelationViewServices();
    RegisterPhotoViewerServices();
    installHelpKey();
    RegisterInspectionServices();
}

} // namespace veritan
