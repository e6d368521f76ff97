/*
 * Runs the user interface without any window. Each dialog call stores its content in a public list
 * and adds a text form of it to the transcript through record. It then pops the next scripted
 * answer from the deque for that dialog kind, or gives a default answer when the deque is empty.
 * addScript fills those deques. The progress view it opens writes its events into the same object
 * and hands its timer ticks to waitPumping, which runs them before it starts waiting.
 */
#include "ScriptedUi.h"

#include "Text.h"

#include <charconv>
#include <thread>

namespace hostprobe {

namespace {
// Unknown or empty words give Cancel, so a misspelt script line answers as if the dialog had been
// closed.
Answer answerOf(const std::string& word) {
    static const std::pair<const char*, Answer> words[] = {{"ok", Answer::Ok},     {"retry", Answer::Retry},
                                                           {"skip", Answer::Skip}, {"cancel", Answer::Cancel},
                                                           {"yes", Answer::Yes},   {"no", Answer::No}};
    for (const auto& [w, a] : words)
        if (word == w)
            return a;
    return Answer::Cancel;
}

// Gives 0 when the text does not start with a number, because from_chars leaves v untouched on
// failure; "3x" gives 3.
int numberOf(const std::string& s) {
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::string joinLines(const std::vector<std::string>& lines) {
    return join(lines, "\n");
}
} // namespace

class ScriptedProgress : public ProgressView {
public:
    explicit ScriptedProgress(ScriptedUi& ui) : ui_(ui) {}
    void setLabel(const std::string& text) override { ui_.progress.push_back("label " + text); }
    void setStatus(const std::string& text) override {
        ui_.progress.push_back("status " + text);
        // Each status starts the count of another installer. With abort-at 2 the abort handler
        // runs during the second setStatus; abort-at 0 never matches, since the count starts at 1.
        ++installer_;
        if (ui_.abortAtInstaller == installer_ && abort_)
            abort_();
    }
    void setPosition(int p) override {
        position_ = p;
        ui_.progress.push_back("position " + std::to_string(p));
    }
    int position() const override { return position_; }
    void startTimer(unsigned intervalMs, std::function<void()> tick) override {
        ui_.progress.push_back("timer " + std::to_string(intervalMs));
        tick_ = std::move(tick);
        int left = ui_.ticksPerInstaller;
        // The ticks do not run here. waitPumping runs them once, up to ticksPerInstaller of them,
        // and they stop early when a tick calls stopTimer and clears tick_.
        ui_.pendingTicks_ = [this, left]() mutable {
            while (left-- > 0 && tick_)
                tick_();
        };
    }
    void stopTimer() override {
        ui_.progress.push_back("stop");
        tick_ = nullptr;
        ui_.pendingTicks_ = nullptr;
    }
    void setAbortHandler(std::function<void()> handler) override { abort_ = std::move(handler); }
    void setAbortEnabled(bool enabled) override {
        ui_.progress.push_back(enabled ? "abort-enabled 1" : "abort-enabled 0");
    }
    void setBusyCursor(bool) override {}
    void close() override { ui_.progress.push_back("close"); }

private:
    ScriptedUi& ui_;
    int position_ = 0;
    int installer_ = 0;
    std::function<void()> tick_, abort_;
};

ScriptedUi::ScriptedUi(const std::string& script) {
    addScript(script);
}

void ScriptedUi::addScript(const std::string& script) {
    for (const auto& raw : split(script, '\n')) {
        const auto words = split(trim(raw), ' ');
        // split drops empty words, so words[0] always has a first character; blank lines and lines
        // starting with # are skipped.
        if (words.empty() || words[0][0] == '#')
            continue;
        const auto arg = words.size() > 1 ? words[1] : std::string();
        if (words[0] == "result")
            resultAnswers.push_back(answerOf(arg));
        else if (words[0] == "message")
            messageAnswers.push_back(answerOf(arg));
        else if (words[0] == "box")
            boxAnswers.push_back(answerOf(arg));
        else if (words[0] == "confirm")
            confirmAnswers.push_back(arg == "yes");
        else if (words[0] == "menu") {
            // Either "menu close" or a bare "menu" queues a closed menu. Otherwise every following
            // word is an index, so "menu 0 2" queues {0, 2}, and a word that is not a number
            // becomes 0.
            if (arg == "close" || arg.empty()) {
                menuAnswers.emplace_back(std::nullopt);
            } else {
                std::vector<size_t> ticked;
                for (size_t i = 1; i < words.size(); ++i)
                    ticked.push_back(size_t(numberOf(words[i])));
                menuAnswers.emplace_back(ticked);
            }
        } else if (words[0] == "abort-at")
            abortAtInstaller = numberOf(arg);
        else if (words[0] == "ticks")
            ticksPerInstaller = numberOf(arg);
    }
}

void ScriptedUi::record(const std::string& entry) {
    transcript.push_back(entry);
    if (onShown)
        onShown(entry);
}

Answer ScriptedUi::preconditionResult(const PreconditionDialog& d) {
    results.push_back(d);
    // Trace: retry mode, header "H" and one row numbered "1" give "[result retry=1]", then "H",
    // then "row 1: ... => a / b", then the footer. Finding parts are joined without a separator,
    // remedy parts with " / ".
    std::string text =
        std::string("[result retry=") + (d.retryMode ? "1" : "0") + "]\n" + joinLines(d.header);
    for (const auto& row : d.rows)
        text += "\nrow " + row.number + ": " + join(row.finding, "") + " => " + join(row.remedy, " / ");
    text += "\n" + joinLines(d.footer);
    record(text);
    // The hook sees the dialog after it is recorded and before an answer is taken, so whatever a
    // test changes here happens before this call returns.
    if (beforeResultAnswer)
        beforeResultAnswer(d);
    if (resultAnswers.empty())
        return d.retryMode ? Answer::Skip : Answer::Ok;
    const auto a = resultAnswers.front();
    resultAnswers.pop_front();
    return a;
}

Answer ScriptedUi::message(const MessageDialog& d) {
    messages.push_back(d);
    record("[message " + messageCaption(d.kind) + " " + d.okCaption +
           (d.secondCaption.empty() ? "" : "|" + d.secondCaption) + "]\n" + joinLines(d.lines));
    if (messageAnswers.empty())
        return Answer::Ok;
    const auto a = messageAnswers.front();
    messageAnswers.pop_front();
    return a;
}

Answer ScriptedUi::messageBox(BoxKind kind, BoxButtons buttons, const std::string& caption,
                              const std::string& text) {
    boxes.push_back({kind, buttons, caption, text});
    record("[box " + caption + "]\n" + text);
    if (boxAnswers.empty())
        return buttons == BoxButtons::YesNo ? Answer::Yes : Answer::Ok;
    const auto a = boxAnswers.front();
    boxAnswers.pop_front();
    return a;
}

bool ScriptedUi::confirmInstall(const InstallConfirmDialog& d) {
    confirms.push_back(d);
    record("[confirm]\n" + joinLines(d.header) + "\n" + joinLines(d.table) + "\n" + joinLines(d.footer));
    if (confirmAnswers.empty())
        return true;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

std::optional<std::vector<size_t>> ScriptedUi::envMenu(const std::vector<std::string>& products) {
    menus.push_back(products);
    record("[menu]\n" + joinLines(products));
    if (menuAnswers.empty())
        return std::nullopt;
    auto a = menuAnswers.front();
    menuAnswers.pop_front();
    return a;
}

std::unique_ptr<ProgressView> ScriptedUi::openProgress(int range) {
    progress.push_back("open " + std::to_string(range));
    return std::make_unique<ScriptedProgress>(*this);
}

void ScriptedUi::pause(unsigned ms) {
    // Only adds up the requested time; nothing sleeps, so scripted runs take no real delay.
    pausedMs += ms;
}

void ScriptedUi::waitPumping(const std::function<bool()>& done, unsigned) {
    // The pending ticks are moved out and cleared before they run. A stopTimer or startTimer
    // called from inside a tick then replaces pendingTicks_ without destroying the closure that is
    // running.
    if (pendingTicks_) {
        auto ticks = std::move(pendingTicks_);
        pendingTicks_ = nullptr;
        ticks();
    }
    // lookMs is not used; done is polled every millisecond until it holds.
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace hostprobe
