#pragma once
// Plays the user for the library's dialogs: on its own thread it waits for each expected window of
// this process, records the texts of its controls, then presses a button. Every wait is bounded; when
// an expected dialog does not come, it closes whatever is open so that the call under test returns.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostprobe::test {

struct SeenDialog {
    std::string caption;
    std::vector<std::string> texts; // the window's controls, in order
    bool has(const std::string& text) const;
    std::string all() const;
};

struct DialogStep {
    DialogStep(std::string caption, std::string press = "", std::vector<std::string> tick = {},
               std::string waitForText = "", std::function<void(const SeenDialog&)> before = {})
        : caption(std::move(caption)), press(std::move(press)), tick(std::move(tick)),
          waitForText(std::move(waitForText)), before(std::move(before)) {}
    std::string caption;
    // The button to press, by its text, or "#<id>" by its control id; "[close]" closes the window from its
    // title bar; empty: only wait until it is gone.
    std::string press;
    std::vector<std::string> tick;                 // check boxes to tick first
    std::string waitForText;                       // press only once a control shows this text
    std::function<void(const SeenDialog&)> before; // runs on the driver's thread before pressing
};
using Steps = std::vector<DialogStep>;

class DialogDriver {
public:
    explicit DialogDriver(std::vector<DialogStep> steps, unsigned stepTimeoutMs = 15000);
    ~DialogDriver();
    // Waits for the driver to finish its steps; the dialogs it saw.
    std::vector<SeenDialog> finish();
    std::vector<std::string> errors() const;

private:
    void run();
    std::vector<DialogStep> steps_;
    unsigned timeoutMs_;
    std::vector<SeenDialog> seen_;
    std::vector<std::string> errors_;
    mutable std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string utf8(const std::wstring& w);
std::wstring wide(const std::string& s);

// A top-level window of a given class and title, living on its own thread until closed.
class WindowHolder {
public:
    WindowHolder(const std::wstring& className, const std::wstring& title);
    ~WindowHolder();
    void close();

private:
    std::thread thread_;
    std::atomic<HWND> hwnd_{nullptr};
};

} // namespace hostprobe::test
