#pragma once
// The one place where the program joins the services of its parts (search and history pages, relation
// view, journal of marks, checking program set-up, photo viewer) to the main window. Called once at
// start-up, before the first window; the test programs call it the same way.

namespace veritan {

// Fills TAppServices::instance() with every service this program provides. Calling it again is harmless.
void WireAppServices();

} // namespace veritan
