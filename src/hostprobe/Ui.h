#pragma once
// The dialogs the library shows, as content the logic builds and a user interface that shows it. The
// Win32 user interface draws real dialogs; the scripted one records what would be shown and answers.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostprobe {

// A dialog that could not be shown (its window could not be made, or went away under it): the export
// fails instead of taking it for an answer.
class UiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Answer { Ok, Retry, Skip, Cancel, Yes, No };

// The library's message dialog: caption by kind, lines in a read-only text area, an OK button and an
// optional second button.
struct MessageDialog {
    int kind = 2; // 0 警告, 1 エラー, 2 情報, 3 確認, 4 the application title
    std::vector<std::string> lines;
    std::string okCaption = "OK";
    int okWidth = 75;
    std::string secondCaption; // empty: no second button
    int secondWidth = 75;
};
std::string messageCaption(int kind);

enum class BoxKind { Information, Warning, Error, Confirmation };
enum class BoxButtons { Ok, OkCancel, YesNo };

// The findings dialog "環境確認".
struct PreconditionDialog {
    struct Row {
        std::string number;
        std::vector<std::string> finding, remedy;
    };
    std::vector<std::string> header;
    std::vector<Row> rows; // without the header row ("", "調査結果", "対応方法")
    std::vector<std::string> footer;
    bool retryMode = false; // "再試行" and "スキップ" instead of "OK"
    std::string savedText;  // what "保 存" writes (lines joined with CR LF)
};

// The install confirmation "環境確認".
struct InstallConfirmDialog {
    std::vector<std::string> header;
    std::vector<std::string> table; // fixed-pitch lines under " インストールするプログラム "
    std::vector<std::string> footer;
};

// The install progress dialog; every call comes from the thread that runs the dialog.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void setLabel(const std::string& text) = 0;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setPosition(int position) = 0;
    virtual int position() const = 0;
    virtual void startTimer(unsigned intervalMs, std::function<void()> tick) = 0;
    virtual void stopTimer() = 0;
    // Called when "インストールを中止" is pressed.
    virtual void setAbortHandler(std::function<void()> handler) = 0;
    virtual void setAbortEnabled(bool enabled) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    virtual void close() = 0;
};

class Ui {
public:
    virtual ~Ui() = default;
    // "環境確認"; Ok, Retry or Skip by the button pressed, Cancel when closed otherwise.
    virtual Answer preconditionResult(const PreconditionDialog& dialog) = 0;
    // Ok for the first button, Cancel for the second one or when closed.
    virtual Answer message(const MessageDialog& dialog) = 0;
    virtual Answer messageBox(BoxKind kind, BoxButtons buttons, const std::string& caption,
                              const std::string& text) = 0;
    virtual bool confirmInstall(const InstallConfirmDialog& dialog) = 0;
    // The product menu; the ticked products when "チェックを開始する" was pressed, nullopt when closed.
    virtual std::optional<std::vector<size_t>> envMenu(const std::vector<std::string>& products) = 0;
    virtual std::unique_ptr<ProgressView> openProgress(int range) = 0;
    // Lets `ms` milliseconds pass while the user interface stays responsive.
    virtual void pause(unsigned ms) = 0;
    // Returns once done() holds, processing window messages meanwhile and looking every lookMs.
    virtual void waitPumping(const std::function<bool()>& done, unsigned lookMs) = 0;
};

} // namespace hostprobe
