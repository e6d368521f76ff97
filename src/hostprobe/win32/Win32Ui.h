#pragma once
// The library's dialogs, built in code with the Win32 controls.
#include "Ui.h"

#include <windows.h>

#include <vector>

namespace hostprobe {

class Win32Ui : public Ui {
public:
    // parent owns every dialog (may be null).
    explicit Win32Ui(HWND parent);
    ~Win32Ui() override;

    Answer preconditionResult(const PreconditionDialog& dialog) override;
    Answer message(const MessageDialog& dialog) override;
    Answer messageBox(BoxKind kind, BoxButtons buttons, const std::string& caption,
                      const std::string& text) override;
    bool confirmInstall(const InstallConfirmDialog& dialog) override;
    std::optional<std::vector<size_t>> envMenu(const std::vector<std::string>& products) override;
    std::unique_ptr<ProgressView> openProgress(int range) override;
    void pause(unsigned ms) override;
    void waitPumping(const std::function<bool()>& done, unsigned lookMs) override;

    // The window that owns the next dialog: the innermost one shown, else the caller's.
    HWND owner() const { return stack_.empty() ? parent_ : stack_.back(); }
    void push(HWND w) { stack_.push_back(w); }
    void pop() {
        if (!stack_.empty())
            stack_.pop_back();
    }
    void pumpMessages();

private:
    HWND parent_;
    std::vector<HWND> stack_;
    bool quit_ = false;
};

} // namespace hostprobe
