#pragma once
// Long operations (reading, jumping between views) let the user interface catch up in between. The core
// cannot do that itself, so the front end installs a hook; without one the call does nothing.

#include <functional>

namespace veritan {

// Lets pending window messages be processed (calls the installed hook, if any).
void ProcessPendingMessages();

// Installs the hook that ProcessPendingMessages calls; an empty function removes it.
void SetPendingMessagesHook(std::function<void()> hook);

} // namespace veritan
