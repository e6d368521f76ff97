// Loads Hostprobe.dll as a set-up program does (nothing of the library linked in), uses it, frees it,
// keeps its old place taken and loads it again, which puts it at another address; then uses it again.
// Writes what it saw to the file named by its first argument; exit code 0 when both loads answered alike.
#include "../DialogDriver.h"

#include <cstdint>
#include <cstdio>
#include <string>

using namespace hostprobe::test;

namespace {

using Number = int32_t __stdcall();
using TestMessage = void __stdcall(void*, const char*, const char*, const char*, int32_t, int32_t);

FILE* out = nullptr;
int failures = 0;

void check(bool ok, const std::string& what) {
    std::fprintf(out, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(out);
    if (!ok)
        ++failures;
}

template <typename F> F* fn(HMODULE library, const char* name) {
    return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The menu-completed message, shown and closed with its button.
void showKind5(HMODULE library, const char* load) {
    DialogDriver driver(Steps{{"情報", "OK"}}, 10000);
    fn<TestMessage>(library, "Test_Message")(nullptr, "", "", "", 0, 5);
    const auto seen = driver.finish();
    const auto errors = driver.errors();
    check(errors.empty() && seen.size() == 1 && seen[0].has("チェックが完了しました。"),
          std::string(load) + " load: Test_Message kind 5 shown and closed" +
              (errors.empty() ? "" : " (" + errors[0] + ")"));
}

} // namespace

int main(int argc, char** argv) {
    out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out)
        return 2;
    HMODULE first = LoadLibraryW(L"Hostprobe.dll");
    check(first != nullptr, "first load");
    if (!first)
        return 1;
    const int32_t major = fn<Number>(first, "GetOpenGL_MjVer")();
    const int32_t minor = fn<Number>(first, "GetOpenGL_MiVer")();
    std::fprintf(out, "OpenGL %d.%d\n", int(major), int(minor));
    showKind5(first, "first");

    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(first);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(first) + dos->e_lfanew);
    const SIZE_T size = nt->OptionalHeader.SizeOfImage;
    void* const oldPlace = first;
    FreeLibrary(first);
    void* taken = VirtualAlloc(oldPlace, size, MEM_RESERVE, PAGE_NOACCESS);
    check(taken != nullptr, "old place taken");

    HMODULE second = LoadLibraryW(L"Hostprobe.dll");
    check(second != nullptr, "second load");
    if (!second)
        return 1;
    check(second != oldPlace, "second load at another address");
    check(fn<Number>(second, "GetOpenGL_MjVer")() == major, "second load: GetOpenGL_MjVer as before");
    check(fn<Number>(second, "GetOpenGL_MiVer")() == minor, "second load: GetOpenGL_MiVer as before");
    showKind5(second, "second");
    FreeLibrary(second);
    if (taken)
        VirtualFree(taken, 0, MEM_RELEASE);
    std::fclose(out);
    return failures == 0 ? 0 : 1;
}
