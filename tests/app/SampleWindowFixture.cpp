/*
 * Builds a main window over a private copy of the construction sample, with the process state,
 * program folders and URL opener redirected for the test and reset afterwards. readSample copies
 * the sample once, lets the caller edit the copy, registers the wizard answer and runs a
 * construction switch, then waits for the read to finish.
 */
#include "SampleWindowFixture.h"

#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "dialogs/SetUpMedia.h"
#include "framework/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace veritan::test {

namespace fs = std::filesystem;

SampleWindowFixture::SampleWindowFixture() {
    resetProcessState();
    setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
    setWorkRootForTesting(temp.folder("work"));
    resetWorkFolderForTesting();
    setUrlOpener([](const QUrl&) { return true; });
    disc = temp.path() / "disc";
}

// The window goes first, while the settings and hooks it may use are still in place; the member
// helpers are torn down only after this body.
SampleWindowFixture::~SampleWindowFixture() {
    main.reset();
    resetProcessState();
    setUrlOpener({});
    setExecutableFolderForTesting({});
    setWorkRootForTesting({});
    resetWorkFolderForTesting();
}

void SampleWindowFixture::answerWizard() {
    driver.on([this](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpMedia*>(d);
        if (!w)
            return false;
        w->setDataPath(QString::fromStdString(disc.string()));
        w->bbtNext()->click();
        for (int i = 0; i < w->lvwSelOwner()->topLevelItemCount(); ++i)
            if (w->lvwSelOwner()->topLevelItem(i)->text(0) == QStringLiteral("国土交通省"))
                w->lvwSelOwner()->setCurrentItem(w->lvwSelOwner()->topLevelItem(i));
        // Up to four more pages, stopping once the wizard has closed itself. Returning true keeps
        // the driver from accepting the dialog, so the wizard's own result goes back.
        for (int i = 0; i < 4 && w->isVisible(); ++i)
            w->bbtNext()->click();
        return true;
    });
}

TfrmMain& SampleWindowFixture::readSample(const std::function<void(const fs::path&)>& edit) {
    // The sample is copied only once: a later call reuses the existing copy, earlier edits
    // included, and does not run edit again.
    if (!fs::exists(disc)) {
        fs::copy(fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction", disc, fs::copy_options::recursive);
        if (edit)
            edit(disc);
    }
    answerWizard();
    main = std::make_unique<TfrmMain>();
    main->suppressFirstSwitch();
    main->resize(1100, 720);
    main->show();
    // EXPECT rather than ASSERT, since the function must still return the window.
    EXPECT_TRUE(main->ConstructionSwitch());
    EXPECT_TRUE(waitForRead(*main));
    processEvents();
    return *main;
}

void SampleWindowFixture::replaceInSjisFile(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::string text = cp932ToUtf8(bytes.str());
    const auto at = text.find(from);
    // On a miss ASSERT_NE returns from this function and leaves the file unchanged; on a hit only
    // the first occurrence is replaced.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << utf8ToCp932Lossless(text);
}

QString SampleWindowFixture::screenshotPath(const QString& name) {
    const QString file = QStringLiteral(VERITAN_BINARY_DIR "/screenshots/") + name;
    QDir().mkpath(QFileInfo(file).path());
    return file;
}

} // namespace veritan::test
