// The windows as a user meets them: Qt's own texts in Japanese, titles without an added program name,
// geometry that survives any number of saves and restores, prompts of a read above its progress window,
// the merge's progress above the wizard, the selection kept over a minimise, and the help window.

#include "AppFixture.h"

#include "dialogs/MergeWindows.h"
#include "dialogs/SelBookDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
#include "forms/Application.h"
#include "forms/MainWindow.h"
#include "framework/FormControl.h"
#include "framework/HelpWindow.h"
#include "framework/Shell.h"
#include "framework/ViewBase.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"

#include "base/ProgramFolders.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

// ---- application set-up --------------------------------------------------------------------------

TEST(ApplicationTest, QtTextsAreJapaneseAndTitlesGetNoProgramNameAppended) {
    // The untranslated text is captured before installing the catalogue, so the comparison
    // afterwards shows that the translation took effect.
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    ASSERT_TRUE(installQtTranslations(*QCoreApplication::instance()))
        << "qtbase_ja.qm from Qt's translations folder";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));

    // The print dialog, where Qt's catalogue leaves a few texts in English.
    {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        QStringList english;
        // Whole-word English terms of the print dialog's page and range controls. The pattern is
        // static, so it is compiled once.
        static const QRegularExpression word(QStringLiteral("\\b(Pages?|Print range|Odd|Even|Sheet)\\b"));
        // Collects the texts of every button, label, group box title and combo box entry, with
        // combo items joined by spaces, and keeps those still in English.
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                text = g->title();
            else if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i)
                    text += c->itemText(i) + QLatin1Char(' ');
            if (text.contains(word))
                english << text;
        }
        // The failure message lists every English text found, separated by bars.
        EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(" | ")).toStdString();
    }

    // The platform appends an explicitly set display name to every title ("… — Veritan"); the set-up
    // leaves it unset, so it keeps following the application name.
    ASSERT_TRUE(setUpApplication(*qApp));
    // The display name follows a new application name only while no display name has been set. The
    // real name is restored afterwards for the other tests.
    QApplication::setApplicationName(QStringLiteral("Probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Probe"));
    QApplication::setApplicationName(QStringLiteral("Veritan"));
}

// argumentFolder resolves a relative path against the current folder and cleans it:
// "./samples/../samples/construction/" becomes the same path as "samples/construction", an
// absolute path is returned unchanged, and an empty argument stays empty.
TEST(ApplicationTest, RelativeArgumentIsTakenFromTheCurrentFolder) {
    readtest::TempFolder temp;
    const fs::path deliverable = temp.folder("samples/construction");
    // The current folder is process-wide, so it is restored at the end for the tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(temp.path().string())));
    const QString expected = QDir::cleanPath(QString::fromStdString(deliverable.string()));
    EXPECT_EQ(argumentFolder(QStringLiteral("samples/construction")), expected);
    EXPECT_EQ(argumentFolder(QStringLiteral("./samples/../samples/construction/")), expected);
    EXPECT_EQ(argumentFolder(expected), expected);
    EXPECT_TRUE(argumentFolder({}).isEmpty());
    QDir::setCurrent(previous);
}

// ---- geometry ------------------------------------------------------------------------------------

TEST(WindowGeometryTest, ReopensExactlyWhereItWasAfterManySavesAndRestores) {
    MemorySettings settings;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        bool fixed;
    };
    // A sizeable dialog and one fixed at 300×200 go through the same save and restore cycle under
    // separate names.
    for (const Case& c : {Case{"frmSizeable", false}, Case{"frmFixed", true}}) {
        QRect first;
        // Each round builds a new dialog and TFormControl under the same name. Only round 0 places
        // the window, so rounds 1 to 4 must reproduce that geometry from what was stored.
        for (int round = 0; round < 5; ++round) {
            QDialog window;
            if (c.fixed)
                window.setFixedSize(300, 200);
            TFormControl fmc(&window, QString::fromLatin1(c.name));
            window.show();
            if (round == 0) {
                window.setGeometry(area.x() + 60, area.y() + 55, 320, 240);
                // The geometry the window actually took is recorded, which for the fixed dialog is
                // not the requested 320×240.
                first = window.geometry();
            }
            EXPECT_EQ(window.geometry(), first) << c.name << " round " << round;
            window.hide();
            // The stored Top is read after hide and compared with the client top, not the frame
            // top. The default of -1 makes a missing entry fail.
            EXPECT_EQ(CreateExtRegistry(std::string("WinPos\\") + c.name)->ReadInteger("Top", -1),
                      first.top())
                << "the client position is stored, the kind that is restored";
        }
    }
}

TEST(WindowGeometryTest, TitleBarNeverAboveTheScreenAndMinimisedStateRestored) {
    MemorySettings settings;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto store = CreateExtRegistry("WinPos\\frmCreep");
    // The stored Top lies 4 pixels above the available area, so showing must pull both the frame
    // and the client area down onto the screen.
    store->WriteInteger("Top", area.y() - 4);
    store->WriteInteger("Left", area.x() + 30);
    store->WriteInteger("Width", 400);
    store->WriteInteger("Height", 300);
    store->WriteInteger("WindowState", 0);
    {
        QWidget window;
        TFormControl fmc(&window, QStringLiteral("frmCreep"));
        window.show();
        EXPECT_GE(window.frameGeometry().top(), area.top());
        EXPECT_GE(window.geometry().top(), area.top());
        window.hide();
    }
    // The same bounds with WindowState 1 must come back minimised, and after showNormal they must
    // return to the stored 400×300.
    store->WriteInteger("WindowState", 1);
    QWidget window;
    TFormControl fmc(&window, QStringLiteral("frmCreep"));
    window.show();
    EXPECT_TRUE(window.isMinimized()) << "the stored state is applied after the bounds";
    window.showNormal();
    EXPECT_EQ(window.size(), QSize(400, 300));
}

TEST(WindowGeometryTest, LimitsFollowTheFontHeight) {
    QWidget window;
    window.setFont([] {
        QFont f = QApplication::font();
        f.setPixelSize(18);
        return f;
    }());
    TFormControl fmc(&window, QStringLiteral("frmFont"));
    // The minimum is given in 12-pixel design units and scaled by 18/12: 400×300 becomes 600×450,
    // while MinClientWidth keeps reporting the design value of 400.
    fmc.SetMinClientSize(400, 300);
    EXPECT_EQ(window.minimumSize(), QSize(600, 450)) << "designed for 12 pixels, shown at 18";
    EXPECT_EQ(fmc.MinClientWidth(), 400);
    // Changing the font back to 12 pixels rescales the limit to 400×300 without calling
    // SetMinClientSize again.
    window.setFont([] {
        QFont f = QApplication::font();
        f.setPixelSize(12);
        return f;
    }());
    EXPECT_EQ(window.minimumSize(), QSize(400, 300));
}

// ---- the merge's progress ------------------------------------------------------------------------

TEST(MergeWindowTest, CopyProgressIsAboveItsOwnerWhichIsDisabledMeanwhile) {
    QDialog wizard;
    wizard.resize(500, 400);
    wizard.show();
    // The wizard must be exposed so it has a window handle to compare with the progress window's
    // transient parent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    {
        // The merge UI is scoped, so its destruction happens before the final check that the
        // wizard is enabled again.
        TGuiMergeUI ui(&wizard);
        // The first field becomes the progress window's title, as checked below.
        ui.ShowProgress({"メディアの結合をしています...", 1, 2, "/media/disc1/", 0, 10, ""});
        TfrmCopyAnimation2* progress = ui.window();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("メディアの結合をしています..."));
        EXPECT_FALSE(wizard.isEnabled()) << "戻る, 開始 and キャンセル cannot be pressed while copying";
        ASSERT_NE(progress->windowHandle(), nullptr);
        EXPECT_EQ(progress->windowHandle()->transientParent(), wizard.windowHandle())
            << "kept above the wizard by the window manager";
        // Hiding the progress re-enables the wizard, and showing it again disables it once more.
        ui.HideProgress(); // a prompt for the next medium comes over the wizard
        EXPECT_TRUE(wizard.isEnabled());
        ui.ShowProgress({"メディアの結合をしています...", 2, 2, "/media/disc2/", 0, 10, ""});
        EXPECT_FALSE(wizard.isEnabled());
        ui.CloseProgress();
    }
    EXPECT_TRUE(wizard.isEnabled());
}

// ---- the wizard's lists --------------------------------------------------------------------------

TEST(CheckImageTest, EveryRowHasTheCheckImageSlot) {
    QTreeWidget list;
    for (const char* name : {"国土交通省", "農林水産省", "港湾"})
        new QTreeWidgetItem(&list, {QString::fromUtf8(name)});
    list.setCurrentItem(list.topLevelItem(1));
    // Every row gets an icon, so the unchecked rows keep an empty slot of the same place and their
    // text lines up with the checked row. The checked icon renders differently at 16×16.
    markCheckedRow(&list);
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        EXPECT_FALSE(list.topLevelItem(i)->icon(0).isNull()) << "row " << i << " lines up with the others";
    const QImage checked = list.topLevelItem(1)->icon(0).pixmap(16, 16).toImage();
    const QImage empty = list.topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
    EXPECT_NE(checked, empty);
}

// ---- the main window -----------------------------------------------------------------------------

class WindowBehaviourTest : public ::testing::Test, public AppFixture {
protected:
    // Registers a dialog handler that only claims the media set-up wizard: it sets the data path
    // and presses Next up to four times while the wizard stays open. Returning false leaves other
    // dialogs to later handlers.
    void answerWizard(const fs::path& disc) {
        driver.on([this, disc](QDialog* d) {
            auto* w = qobject_cast<TfrmSetUpMedia*>(d);
            if (!w)
                return false;
            w->setDataPath(qpath(disc));
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                w->bbtNext()->click();
            return true;
        });
    }
};

TEST_F(WindowBehaviourTest, PromptsDuringAReadAreAboveTheProgressWindowAndHaveTheFocus) {
    const fs::path disc1 = writeDisc("DISC1", 1, 2);
    answerWizard(disc1);
    TfrmMain main;
    // The automatic first switch is suppressed, so the read starts only when ConstructionSwitch is
    // called below.
    main.suppressFirstSwitch();
    main.show();

    // The real boxes, not the recorder's answers: each is looked at while it is up.
    const MessageHook recorder = setMessageHook({});
    QStringList seen;
    // Each prompt must be active, shown while the read progress window is visible, and transient
    // for the main window, and no other visible top-level window may stay on top of it.
    auto checkOnTop = [&](QWidget* prompt) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(prompt)) << "the prompt has the focus";
        bool progressShown = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == prompt || !w->isVisible())
                continue;
            progressShown |= w->objectName() == QLatin1String("frmReaderProgress");
            EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                << w->objectName().toStdString() << " would cover the prompt";
        }
        EXPECT_TRUE(progressShown) << "asked during the read";
        ASSERT_NE(prompt->windowHandle(), nullptr);
        EXPECT_EQ(prompt->windowHandle()->transientParent(), main.windowHandle());
    };
    driver.on([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        if (!box)
            return false;
        seen << box->text();
        checkOnTop(box);
        // The answers produce the expected sequence: the first medium prompt chooses フォルダ選択, which
        // opens the folder dialog that is then rejected. The second medium prompt chooses the
        // half-width ｷｬﾝｾﾙ, and the final question about stopping the read is answered はい.
        const bool medium = box->text().startsWith(QStringLiteral("2 枚目"));
        const int prompts = seen.count(QStringLiteral("2 枚目のメディアをセットしてください。"));
        for (QAbstractButton* b : box->buttons()) {
            const QString t = b->text();
            if ((medium && prompts == 1 && t == QStringLiteral("フォルダ選択")) ||
                (medium && prompts > 1 && t == QStringLiteral("ｷｬﾝｾﾙ")) ||
                (!medium && t.startsWith("はい"))) {
                b->click();
                // Only one button is clicked per box.
                break;
            }
        }
        return true;
    });
    bool folderDialogSeen = false;
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        if (!w)
            return false;
        folderDialogSeen = true;
        checkOnTop(w);
        // Rejecting the folder dialog is what brings the medium prompt up a second time.
        w->reject();
        return true;
    });
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    setMessageHook(recorder);
    EXPECT_TRUE(folderDialogSeen);
    const QStringList expected = {
        QStringLiteral("2 枚目のメディアをセットしてください。"),
        QStringLiteral("2 枚目のメディアをセットしてください。"),
        QStringLiteral(
            "全てのメディアが読み込まれていません。\n\nこのメディア以降のデータ読み込みを中止しますか？"),
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowBehaviourTest, SelectionAndViewStayOverMinimiseAndRestore) {
    const fs::path disc = writeDisc("DISC", 1, 1);
    answerWizard(disc);
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    TEdlFolder* meet = InspectData().ConstructionFolder().FindFolder("MEET");
    ASSERT_NE(meet, nullptr);
    QTreeWidgetItem* item = main.treeView()->FindNode(meet);
    ASSERT_NE(item, nullptr);
    main.treeView()->trlEdl()->setCurrentItem(item);
    ASSERT_EQ(EntityObserver().SelectedFolder(), meet);
    // MEET's view type is not 1, so view 1, the construction information, must stay hidden
    // throughout.
    ASSERT_NE(meet->Property.ViewType, 1);
    // Lists the view types 1 to 9 that exist and are visible, for comparison before and after the
    // minimise.
    auto visibleViews = [&main] {
        std::vector<int> shown;
        for (int type = 1; type <= 9; ++type)
            if (main.view(static_cast<std::uint8_t>(type)) &&
                main.view(static_cast<std::uint8_t>(type))->isVisible())
                shown.push_back(type);
        return shown;
    };
    const std::vector<int> before = visibleViews();
    ASSERT_TRUE(main.view(1));
    EXPECT_FALSE(main.view(1)->isVisible());

    main.showMinimized();
    processEvents();
    main.showNormal();
    processEvents();
    EXPECT_EQ(main.treeView()->trlEdl()->currentItem(), item);
    EXPECT_EQ(EntityObserver().SelectedFolder(), meet);
    EXPECT_EQ(visibleViews(), before);
    EXPECT_FALSE(main.view(1)->isVisible()) << "the construction information is not brought back";
}

TEST_F(WindowBehaviourTest, TreeCountsFitTheDefaultPanelWidth) {
    const fs::path disc = writeDisc("DISC", 1, 1);
    answerWizard(disc);
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    // The default left panel is 200 pixels wide, the width the count columns must fit in.
    ASSERT_EQ(main.pnlLeft()->width(), 200);
    QTreeWidget* tree = main.treeView()->trlEdl();
    const int viewport = tree->viewport()->width();
    for (int column : {TfrmEdlTreeView::colDocumentCount, TfrmEdlTreeView::colUnSuitCount}) {
        // The right edge of each count column must lie inside the viewport, so both counts show
        // without horizontal scrolling.
        const int right =
            tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column);
        EXPECT_LE(right, viewport) << "column " << column << " visible without scrolling";
        const QString caption = tree->headerItem()->text(column);
        EXPECT_LE(tree->header()->fontMetrics().horizontalAdvance(caption),
                  tree->header()->sectionSize(column))
            << caption << " fits its header";
    }
    EXPECT_EQ(tree->headerItem()->toolTip(TfrmEdlTreeView::colUnSuitCount), QStringLiteral("指摘あり書類数"));
    EXPECT_GE(tree->header()->sectionSize(TfrmEdlTreeView::colName), 100) << "names keep most of the panel";
    EXPECT_EQ(tree->headerItem()->toolTip(TfrmEdlTreeView::colDocumentCount), QStringLiteral("書類数"));
}

TEST_F(WindowBehaviourTest, BinderImportSelectsTheRootWithTheFocusInTheTree) {
    const fs::path disc = writeDisc("DISC", 1, 1);
    // A binder file with an empty BinderData element is placed where the file dialog will be
    // pointed.
    temp.xml("BINDERS/BINDER.XML", "<BinderData></BinderData>\r\n");
    answerWizard(disc);
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    // The window is made active first, so the final focus check reflects where the import leaves
    // the focus.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTreeWidget* tree = main.treeView()->trlEdl();
    tree->setCurrentItem(main.treeView()->FindNode(InspectData().ConstructionFolder().FindFolder("MEET")));
    // The file dialog is answered through its file name edit, as a user would type it. If that
    // edit is not found, the handler declines, leaving the dialog to other handlers.
    driver.on([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        if (!files)
            return false;
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return false;
        name->setText(qpath(temp.path() / "BINDERS" / "BINDER.XML")); // typed by the user
        static_cast<QDialog*>(files)->accept();
        return true;
    });
    main.ImportBinderCommand();
    processEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last();
    EXPECT_TRUE(driver.seen().contains(QStringLiteral("QFileDialog")))
        << driver.seen().join(QLatin1Char(' '));
    // After the import, the top node is current and selected, the tree has the focus, and view 1
    // is shown.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_TRUE(tree->currentItem() && tree->currentItem()->isSelected());
    EXPECT_EQ(main.focusWidget(), tree) << "the selection shows only while the tree has the focus";
    EXPECT_TRUE(main.view(1)->isVisible());
}

TEST(OpenFileTest, TypeWithoutAProgramGetsTheMissingAssociationTextWithTheFolder) {
    readtest::TempFolder temp;
    const fs::path file = temp.file("CHECK/checker.txt", "text");
    const QByteArray path = qgetenv("PATH");
    // PATH points at an empty folder, so no desktop opener can be found. PATH is restored before
    // the message is checked.
    qputenv("PATH", temp.folder("nothing-here").string().c_str()); // no desktop opener at all
    MessageRecorder messages;
    EXPECT_EQ(openWithAssociatedProgram(nullptr, QString::fromStdString(file.string())),
              TOpenResult::NoAssociation);
    qputenv("PATH", path);
    // The message quotes the file's path with native separators.
    EXPECT_EQ(messages.last(), QStringLiteral("指定されたファイル '") +
                                   QDir::toNativeSeparators(QString::fromStdString(file.string())) +
                                   QStringLiteral("' を開くことのできる"
                                                  "アプリケーションが見つかりません。\r\r"
                                                  "必要なアプリケーションのインストールを行った後に、"
                                                  "この操作を行って下さい。"));
}

// Delivered files come from removable media that are often mounted with every file executable: what a
// file is comes from its content, it goes to the desktop's opener, and a program among them never runs.
TEST(OpenFileTest, DeliveredFilesGoToTheOpenerByContentAndProgramsNeverRun) {
    readtest::TempFolder temp;
    const fs::path marker = temp.path() / "RAN";
    struct Case {
        const char* name;
        std::string content;
        bool handedOver;
    };
    std::string elf;
    {
        // The bytes of /bin/true give a real executable to disguise as a PDF.
        QFile self(QStringLiteral("/bin/true"));
        ASSERT_TRUE(self.open(QIODevice::ReadOnly));
        elf = self.readAll().toStdString();
    }
    // Scripts, an executable and a desktop entry are given document and picture names and must not
    // be handed over. The last two cases have genuine PDF and JPEG content and must go to the
    // opener.
    const Case cases[] = {
        {"PHOTO/PIC/P0000001.JPG", "#!/bin/sh\ntouch '" + marker.string() + "'\n", false},
        {"DRAWINGF/D0001.PDF", "#!/bin/sh\ntouch '" + marker.string() + "'\n", false},
        {"DOCUMENT/TOOL.PDF", elf, false},
        {"OTHRS/ORG001/README.TXT",
         "[Desktop Entry]\nType=Application\nName=x\nExec=touch " + marker.string() + "\n", false},
        {"PLAN/PLAN_001.PDF", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", true},
        {"PHOTO/PIC/P0000002.JPG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = temp.file(c.name, c.content);
        // Every file is made executable by everyone, as on the media in question.
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
        QList<QUrl> handed;
        // The opener is replaced so URLs are captured instead of opened. It is restored right
        // after the call, before any expectation can return.
        const UrlOpener previous = setUrlOpener([&](const QUrl& url) {
            handed << url;
            return true;
        });
        MessageRecorder messages;
        const TOpenResult result = openWithAssociatedProgram(nullptr, QString::fromStdString(file.string()));
        setUrlOpener(previous);
        // A script that had run would have created the marker within this wait.
        QTest::qWait(300); // a started program would have left its marker by now
        EXPECT_FALSE(fs::exists(marker)) << "the file was run";
        if (c.handedOver) {
            EXPECT_EQ(result, TOpenResult::Opened) << messages.last();
            ASSERT_EQ(handed.size(), 1);
            EXPECT_EQ(handed.first().toLocalFile(), QString::fromStdString(file.string()));
        } else {
            EXPECT_EQ(result, TOpenResult::NoAssociation);
            EXPECT_TRUE(handed.isEmpty()) << "a program is not handed to the opener either";
            EXPECT_TRUE(messages.shown(QStringLiteral("アプリケーションが見つかりません。")));
        }
    }
}

TEST(OpenFileTest, TheCheckingProgramTheUserChoseIsStarted) {
    readtest::TempFolder temp;
    const fs::path marker = temp.path() / "CHECKED";
    // Unlike delivered files, a program the user chose is started: the script creates the marker,
    // which is waited for up to five seconds.
    const fs::path program = temp.file("tools/checker.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    MessageRecorder messages;
    EXPECT_TRUE(startProgram(nullptr, QString::fromStdString(program.string())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker); }, 5000));
    // A missing program fails and shows the not-found message with code 2.
    EXPECT_FALSE(startProgram(nullptr, QString::fromStdString((temp.path() / "gone.exe").string())));
    EXPECT_EQ(messages.last(), QStringLiteral("指定されたファイルが見つかりません。 ( 2 )"));
}

// ---- help ----------------------------------------------------------------------------------------

TEST(HelpWindowTest, OpensAtTheContextWithContentsKeywordsAndHistory) {
    // The help files are looked for under the build's bin folder. The folder is reset at the end
    // of the test.
    setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
    ASSERT_TRUE(showHelpContext(nullptr, 24));
    THelpWindow* help = helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentPage(), QStringLiteral("topic24.html"));
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("メイン画面"));
    EXPECT_GE(help->contentsTree()->topLevelItemCount(), 2) << "the contents page's groups";
    EXPECT_GE(help->keywordList()->topLevelItemCount(), 5) << "the keyword page's rows";

    ASSERT_TRUE(showHelpIndex(nullptr));
    EXPECT_EQ(help->currentPage(), QStringLiteral("keywords.html"));
    // Typing a prefix selects the first matching keyword, and Return opens its topic,
    // topic23.html.
    help->keywordEdit()->setText(QStringLiteral("メディアの")); // as typed
    ASSERT_NE(help->keywordList()->currentItem(), nullptr);
    EXPECT_EQ(help->keywordList()->currentItem()->text(0), QStringLiteral("メディアの結合"));
    QTest::keyClick(help->keywordEdit(), Qt::Key_Return);
    EXPECT_EQ(help->currentPage(), QStringLiteral("topic23.html"));

    // The browser's history goes back to the keyword page and forward to the topic again.
    help->browser()->backward();
    EXPECT_EQ(help->currentPage(), QStringLiteral("keywords.html"));
    help->browser()->forward();
    EXPECT_EQ(help->currentPage(), QStringLiteral("topic23.html"));
    help->close();
    processEvents();
    setExecutableFolderForTesting({});
}

} // namespace
