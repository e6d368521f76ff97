#include "model/Pump.h"

#include <utility>

namespace veritan {

namespace {
std::function<void()>& pendingMessagesHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ProcessPendingMessages() {
    // Copy first: the hook may replace itself while it runs.
    auto hook = pendingMessagesHook();
    if (hook)
        hook();
}

void SetPendingMessagesHook(std::function<void()> hook) {
    pendingMessagesHook() = std::move(hook);
}

} // namespace veritan
