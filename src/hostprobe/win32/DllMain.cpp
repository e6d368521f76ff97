// The library's entry point, and what keeps it loadable on Windows XP and Server 2003.
#include "Win32Workstation.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

// GetTickCount64 where the system has it; on Windows XP the 32-bit count, widened by counting its wraps
// (it is asked often enough that no wrap goes unseen).
ULONGLONG WINAPI tickCount64() {
    using Fn = ULONGLONG(WINAPI*)();
    static std::atomic<Fn> native{nullptr};
    static std::atomic<bool> looked{false};
    if (!looked.load(std::memory_order_acquire)) {
        native.store(reinterpret_cast<Fn>(reinterpret_cast<void*>(
                         GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64"))),
                     std::memory_order_relaxed);
        looked.store(true, std::memory_order_release);
    }
    if (const Fn fn = native.load(std::memory_order_relaxed))
        return fn();

    static std::atomic<std::uint64_t> last{0};
    const DWORD now = GetTickCount();
    std::uint64_t prev = last.load();
    for (;;) {
        const auto low = DWORD(prev);
        std::uint64_t next;
        if (now >= low)
            next = prev - low + now;
        else if (low - now > 0x80000000u)
            next = prev - low + now + 0x100000000ull; // the count wrapped
        else
            return prev; // another thread has already seen a later tick
        if (last.compare_exchange_weak(prev, next))
            return next;
    }
}

} // namespace

// The threads library of the runtime calls GetTickCount64 through its import slot. Defining that slot
// here makes the linker take ours and leave the system function out of the import table: a library
// that named it could not be loaded at all on Windows XP.
extern "C" {
#if defined(__i386__)
void* hostprobeTickCount64Slot __asm__("__imp__GetTickCount64@0") = reinterpret_cast<void*>(&tickCount64);
#else
void* hostprobeTickCount64Slot __asm__("__imp_GetTickCount64") = reinterpret_cast<void*>(&tickCount64);
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // Windows keeps the window classes of a library that is unloaded; a copy loaded again (at another
    // address) must not meet classes whose procedures are gone. At process end nothing needs removing.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        hostprobe::unregisterWindowClasses();
    return TRUE;
}
}
