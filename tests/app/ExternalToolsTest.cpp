// The checking program's set-up dialog (links resolved, only programs taken, version and date shown) and
// the photo viewer started on the sample's photographs and closed by a construction switch.

#include "SampleWindowFixture.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpCheckSystem.h"
#include "framework/PhotoViewerControl.h"
#include "framework/Services.h"
#include "inspection/InspectData.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

class CheckSystemDialogTest : public ::testing::Test {
protected:
    CheckSystemDialogTest() {
        // The script gets owner execute permission so that it counts as a program, while the text
        // file gets none; the links and desktop entries built below each lead to one of these two
        // files.
        program = temp.file("tools/checker", "#!/bin/sh\nexit 0\n");
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        text = temp.file("tools/readme.txt", "not a program");
        // The links and desktop entries sit in the temporary folder's root, which is where q(const
        // char*) looks names up.
        fs::create_symlink(program, temp.path() / "checker-link");
        fs::create_symlink(text, temp.path() / "text-link");
        // An Application entry whose Exec line quotes the script and adds arguments; the test
        // expects ResolveShortcut to give back only the bare script path.
        temp.file("checker.desktop", "[Desktop Entry]\nType=Application\nName=Checker\nExec=\"" +
                                         program.string() + "\" --check %f\n");
        // A Link entry whose file URL points at the text file, so it resolves to a file that is
        // not a program.
        temp.file("readme.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + text.string() + "\n");
    }
    QString q(const fs::path& p) const { return QString::fromStdString(p.string()); }
    // Turns an entry name into the full path of that entry in the temporary folder's root.
    QString q(const char* name) const { return q(temp.path() / name); }

    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
    fs::path program;
    fs::path text;
};

// Each of the four entries must resolve to its target, and only the two that lead to the script
// pass IsExecutableFile; the dialog then shows the target path, its modification date and an
// enabled OK.
TEST_F(CheckSystemDialogTest, LinksStandForTheirTargetsAndOnlyProgramsAreTaken) {
    struct Case {
        const char* name;
        bool program;
    };
    const Case cases[] = {{"checker-link", true}, {"checker.desktop", true}, {"text-link", false},
                          {"readme.desktop", false}};
    for (const Case& c : cases) {
        // Labels any failing expectation with the case's entry name, since the loop checks all
        // four entries with the same lines.
        SCOPED_TRACE(c.name);
        const QString resolved = ResolveShortcut(q(c.name));
        EXPECT_EQ(resolved, c.program ? q(program) : q(text));
        EXPECT_EQ(IsExecutableFile(resolved), c.program);
    }

    TfrmSetUpCheckSystem dialog;
    EXPECT_EQ(dialog.size(), QSize(508, 288));
    dialog.show();
    // The dialog is given the link, but it stores and shows the script's path, so the OK button
    // and the tool tip both follow the target.
    dialog.SetPath(q("checker-link"));
    EXPECT_EQ(dialog.path(), q(program)) << "the target, not the link";
    EXPECT_TRUE(dialog.bbtOk()->isEnabled());
    EXPECT_EQ(dialog.edtPath()->toolTip(), q(program));
    // The date box shows the script's last modification time in the yyyy/MM/dd format.
    EXPECT_EQ(dialog.edtDate()->text(),
              QFileInfo(q(program)).lastModified().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_TRUE(dialog.edtVersion()->text().isEmpty()) << "no version resources on this platform";
    // A path that does not exist disables OK and empties the path box instead of keeping the
    // earlier program.
    dialog.SetPath(q("missing"));
    EXPECT_FALSE(dialog.bbtOk()->isEnabled());
    EXPECT_TRUE(dialog.edtPath()->text().isEmpty());
}

TEST_F(CheckSystemDialogTest, DropAreaAndItsTextStayInsideTheDialog) {
    TfrmSetUpCheckSystem dialog;
    dialog.show();
    processEvents();
    auto* drop = dialog.findChild<QLabel*>(QStringLiteral("pnlDrop"));
    ASSERT_NE(drop, nullptr);
    // The drop area's rectangle in dialog coordinates, found by mapping its top-left corner into
    // the dialog.
    const QRect area(drop->mapTo(&dialog, QPoint(0, 0)), drop->size());
    // QRect::right() is left + width - 1, so it is compared with the dialog's last pixel column,
    // dialog.width() - 1, minus the layout's right margin.
    EXPECT_LE(area.right(), dialog.width() - 1 - dialog.layout()->contentsMargins().right())
        << "the area keeps the dialog's margin";
    // heightForWidth at the label's current width gives the height its wrapped text needs, which
    // must not exceed the label's real height.
    EXPECT_LE(drop->heightForWidth(drop->width()), drop->height()) << "its two lines fit it";
    EXPECT_LE(dialog.layout()->minimumSize().width(), dialog.width()) << "everything has room at the fixed width";
    // The text area must be at least half the pixel width of this sentence, so that it wraps into
    // no more than about two lines.
    EXPECT_GE(drop->contentsRect().width(),
              drop->fontMetrics().horizontalAdvance(QStringLiteral("ここにチェック用ソフトのショートカットを")) / 2)
        << "and the area a sensible width";
    // mkpath also succeeds when the folder exists already, so repeated runs overwrite the same
    // screenshot.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(VERITAN_BINARY_DIR "/screenshots")));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(VERITAN_BINARY_DIR "/screenshots/check-system.png")));
}

TEST_F(CheckSystemDialogTest, FileButtonRefusesALinkToATextFileAndDropTakesOnlyPrograms) {
    TfrmSetUpCheckSystem dialog;
    dialog.show();
    int fileDialogs = 0;
    // The handler returns false for any dialog other than the check-system file dialog, and counts
    // each one it does handle.
    driver.on([&](QDialog* d) {
        auto* files = qobject_cast<TCheckSystemFileDialog*>(d);
        if (!files)
            return false;
        ++fileDialogs;
        // The file name box is looked up by its object name, which needs Qt's own file dialog
        // rather than the platform's.
        EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog)) << "Qt's own dialog";
        // Typed into the name box, as a user does.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(name, nullptr);
        if (!name)
            return true;
        name->setText(q("text-link"));
        files->accept();
        // Accepting a link to a text file shows the message asking for a program or a link to one,
        // and the file dialog does not end as Accepted.
        EXPECT_TRUE(messages.shown(QStringLiteral("実行ファイルまたは実行ファイルのリンクを選択してください。")));
        EXPECT_NE(files->result(), QDialog::Accepted) << "the file dialog stays open";
        // The second try names the program's link, so this acceptance ends the file dialog and the
        // path takes the link's target.
        name->setText(q("checker-link"));
        files->accept();
        return true;
    });
    dialog.sbtFolder()->click();
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(dialog.path(), q(program));

    // Dropping: a link to a text file is not accepted, a desktop entry of a program is.
    dialog.SetPath(QString());
    // Sends a drag-enter event and then a drop event to the drop area, and returns whether the
    // enter was accepted; the drop is sent even after a refused enter, so an empty path afterwards
    // shows the drop itself is refused too.
    auto drop = [&](const char* name) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(q(name))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.dropArea(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.dropArea(), &dropped);
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop("text-link"));
    EXPECT_TRUE(dialog.path().isEmpty());
    EXPECT_TRUE(drop("checker.desktop"));
    EXPECT_EQ(dialog.path(), q(program));

    dialog.bbtOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CheckSystemDialogTest, SetUpReturnsTheChosenProgramOrTheCurrentOneOnCancel) {
    driver.only([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpCheckSystem*>(d);
        if (!w)
            return false;
        w->SetPath(q("checker-link"));
        w->reject();
        return true;
    });
    // Cancelling returns the path passed in, even though the dialog's path was changed before the
    // cancel.
    EXPECT_EQ(SetUpCheckSystem(nullptr, QStringLiteral("/old/checker")), QStringLiteral("/old/checker"));
    driver.only([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpCheckSystem*>(d);
        if (!w)
            return false;
        // The current program's path passed to SetUpCheckSystem is shown in the dialog when it
        // opens.
        EXPECT_EQ(w->path(), q(text)) << "the current path is shown";
        w->SetPath(q("checker-link"));
        w->bbtOk()->click();
        return true;
    });
    // After OK, the chosen link's target is returned, not the link itself.
    EXPECT_EQ(SetUpCheckSystem(nullptr, q(text)), q(program));
}

class PhotoViewerTest : public ::testing::Test, public SampleWindowFixture {
protected:
    // When no viewer has been built, the script made here sleeps for a minute, so the process it
    // starts stays Running for the whole test.
    PhotoViewerTest() {
        // The viewer built beside the executables; until it exists, a stand-in that records its argument.
        const fs::path built = fs::path(VERITAN_BINARY_DIR) / "bin" / "veritan-photoview";
        if (fs::exists(built)) {
            TPhotoViewer::setProgramFolderForTesting(QString::fromStdString(built.parent_path().string()));
        } else {
            const fs::path standIn = temp.file("viewer/veritan-photoview", "#!/bin/sh\nexec sleep 60\n");
            fs::permissions(standIn, fs::perms::owner_exec, fs::perm_options::add);
            TPhotoViewer::setProgramFolderForTesting(QString::fromStdString(standIn.parent_path().string()));
        }
    }
    // Closes any viewer the test started and points the viewer's program folder at a path that
    // does not exist, so later tests do not start a viewer from this test's folder.
    ~PhotoViewerTest() override {
        TPhotoViewer::instance().CloseViewer();
        TPhotoViewer::setProgramFolderForTesting(QStringLiteral("/nonexistent"));
    }
};

TEST_F(PhotoViewerTest, PhotoCommandStartsTheViewerOnThePhotoFolderAndASwitchClosesIt) {
    TfrmMain& window = readSample();
    QAction* photo = window.findChild<QAction*>(QStringLiteral("tbnPhoto"));
    ASSERT_TRUE(photo->isVisible());
    ASSERT_TRUE(photo->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QStringLiteral(" | "));
    photo->trigger();
    processEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QStringLiteral(" | "));
    QProcess* process = TPhotoViewer::instance().process();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->state(), QProcess::Running);
    ASSERT_EQ(process->arguments().size(), 1);
    // The single argument is the disc's PHOTO folder; appending an empty name makes fs::path end
    // with a separator, so the argument must carry a trailing slash.
    EXPECT_EQ(fs::path(process->arguments().front().toStdString()), disc / "PHOTO" / "");
    EXPECT_TRUE(TPhotoViewer::instance().FindViewerWindow());
    EXPECT_FALSE(fs::exists(WorkFolder() / "veritan-photoview")) << "ours runs from the program folder";

    // The command again finds the running viewer instead of starting a second one.
    photo->trigger();
    // Triggering the command a second time leaves the same QProcess object in place, so no second
    // viewer is started.
    EXPECT_EQ(TPhotoViewer::instance().process(), process);

    answerWizard();
    ASSERT_TRUE(window.ConstructionSwitch()); // 工事切り替え
    ASSERT_TRUE(waitForRead(window));
    // After the construction switch and the new read have finished, the viewer process is no
    // longer running.
    EXPECT_EQ(process->state(), QProcess::NotRunning);
}

TEST_F(PhotoViewerTest, WithoutThePhotoManagementFileTheMediaAreNamed) {
    TfrmMain& window = readSample();
    // PHOTO.XML is removed only after the sample has been read, so the missing file is noticed
    // when the viewer is started.
    fs::remove(disc / "PHOTO" / "PHOTO.XML");
    TAppServices::instance().startViewer(&window);
    EXPECT_EQ(messages.last(), QStringLiteral("現在のメディアに 'PHOTO.XML' がありません。\r\n\r\n"
                                              "1枚目のメディアを挿入し更新を行ってください。"));
}

} // namespace
