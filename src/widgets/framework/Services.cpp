/*
 * Holds the single TAppServices, created on first use.
 */
#include "framework/Services.h"

namespace veritan {

TAppServices& TAppServices::instance() {
    static TAppServices services;
    return services;
}

} // namespace veritan
