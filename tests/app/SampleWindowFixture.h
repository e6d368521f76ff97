#pragma once
// The main window over a copy of the bundled construction sample, read through the real wizard. The copy
// may be changed before it is read (a dangling meeting link, for instance).

#include "AppFixture.h"

#include "forms/MainWindow.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

namespace veritan::test {

class SampleWindowFixture {
public:
    SampleWindowFixture();
    ~SampleWindowFixture();

    // Copies the sample to a temporary "disc", lets edit change it, and reads it in a new main window.
    TfrmMain& readSample(const std::function<void(const std::filesystem::path& disc)>& edit = {});
    // Answers the next wizard with the disc (a construction switch reads it again).
    void answerWizard();

    // Replaces `from` by `to` in a Shift_JIS management file of the copy.
    static void replaceInSjisFile(const std::filesystem::path& file, const std::string& from, const std::string& to);
    // Where screenshots go (created).
    static QString screenshotPath(const QString& name);

    std::filesystem::path disc;
    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
    std::unique_ptr<TfrmMain> main;
};

} // namespace veritan::test
