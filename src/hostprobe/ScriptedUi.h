#pragma once
// A user interface that shows nothing: it records every dialog as text and answers from a script. The
// tests drive the library with it, and so does the library's build on systems without Windows.
//
// Script (one answer a line, used in order per dialog kind; without one the default answer is given):
//   result ok|retry|skip|cancel     findings dialog        (default: ok, or skip in retry mode)
//   message ok|cancel               message dialog         (default: ok)
//   box ok|cancel|yes|no            standard message box   (default: ok / yes)
//   confirm yes|no                  install confirmation   (default: yes)
//   menu 0 2 | menu close           product menu           (default: close)
//   abort-at N                      press "インストールを中止" when installer N (from 1) starts
//   ticks N                         timer ticks while each installer runs
#include "Ui.h"

#include <deque>
#include <functional>

namespace hostprobe {

class ScriptedUi : public Ui {
public:
    ScriptedUi() = default;
    explicit ScriptedUi(const std::string& script);
    void addScript(const std::string& script);

    // Every dialog as text, one entry per dialog: "[kind]" then its lines.
    std::vector<std::string> transcript;
    std::vector<PreconditionDialog> results;
    std::vector<MessageDialog> messages;
    struct Box {
        BoxKind kind;
        BoxButtons buttons;
        std::string caption, text;
    };
    std::vector<Box> boxes;
    std::vector<InstallConfirmDialog> confirms;
    std::vector<std::vector<std::string>> menus;
    // Progress dialog events: "open N", "label ...", "status ...", "position N", "timer N", "stop",
    // "abort-enabled 0", "close".
    std::vector<std::string> progress;
    unsigned pausedMs = 0;

    std::deque<Answer> resultAnswers, messageAnswers, boxAnswers;
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<std::vector<size_t>>> menuAnswers;
    int abortAtInstaller = 0;
    int ticksPerInstaller = 0;
    // Runs before the findings dialog answers (a test changes the workstation here).
    std::function<void(const PreconditionDialog&)> beforeResultAnswer;
    // Called with each new transcript entry.
    std::function<void(const std::string&)> onShown;

    Answer preconditionResult(const PreconditionDialog& dialog) override;
    Answer message(const MessageDialog& dialog) override;
    Answer messageBox(BoxKind kind, BoxButtons buttons, const std::string& caption,
                      const std::string& text) override;
    bool confirmInstall(const InstallConfirmDialog& dialog) override;
    std::optional<std::vector<size_t>> envMenu(const std::vector<std::string>& products) override;
    std::unique_ptr<ProgressView> openProgress(int range) override;
    void pause(unsigned ms) override;
    void waitPumping(const std::function<bool()>& done, unsigned lookMs) override;

private:
    friend class ScriptedProgress;
    void record(const std::string& entry);
    std::function<void()> pendingTicks_;
};

} // namespace hostprobe
