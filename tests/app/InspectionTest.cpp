// Inspecting the bundled sample in the window: the state pane, the history page, the outputs (CSV, print
// to PDF), the import with its failure list, the unsaved-history question and the journal of unsaved marks.

#include "AppFixture.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "dialogs/InputFailInfo.h"
#include "dialogs/SetupOutputInfo.h"
#include "forms/MainWindow.h"
#include "framework/MultiFormContainer.h"
#include "framework/Services.h"
#include "inspection/InputCSV.h"
#include "inspection/InspectData.h"
#include "inspection/OutPutInfo.h"
#include "inspection/InspectJournal.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlInspectHistory.h"
#include "parts/EdlInspectState.h"
#include "parts/EdlTreeView.h"
#include "reading/SetUpRules.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction";
const QString kScreens = QStringLiteral(VERITAN_BINARY_DIR "/screenshots/");

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

TCustomEntity* entityAt(const std::string& path) {
    TCustomEntity* current = &InspectData().ConstructionFolder();
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        TCustomEntity* next = nullptr;
        if (TCustomEntityNode* node = asNode(current))
            for (const auto& child : node->Children)
                if (child->Name == name)
                    next = child.get();
        if (!next)
            return nullptr;
        current = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return current;
}

// Types text as keys do (Japanese too, as an input method delivers it), so the edit reports an edit.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Answers a file dialog with a file, past the dialog's own checks of a folder it has not listed yet.
void choose(QFileDialog* dialog, const QString& file) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
    static_cast<QDialog*>(dialog)->QDialog::done(QDialog::Accepted);
}

class InspectionTest : public ::testing::Test {
protected:
    InspectionTest() {
        resetProcessState();
        setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
        setWorkRootForTesting(temp.folder("work"));
        resetWorkFolderForTesting();
        // Made after the process state was reset: the window registers with the observer.
        main = std::make_unique<TfrmMain>();
        main->suppressFirstSwitch();
        main->resize(1100, 760);
        main->show();
    }
    ~InspectionTest() override {
        driver.only([](QDialog*) { return false; });
        main.reset();
        resetProcessState();
        setExecutableFolderForTesting({});
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    // Reads the sample as the wizard would hand it over (organisation 1, its first standard).
    void read() {
        TSetUpResult setUp;
        setUp.DataPath = kSample.string();
        setUp.OwnerType = 1;
        TBooks candidates;
        FindCandidateStandards(kSample, OwnerDataFolder(1), candidates);
        ASSERT_FALSE(candidates.empty());
        setUp.Book = candidates.Items(0);
        main->ReadDeliverable(setUp);
        ASSERT_TRUE(waitForRead(*main));
        processEvents();
    }

    TfrmEdlInspectStateView* pane() const { return qobject_cast<TfrmEdlInspectStateView*>(main->inspectStateView()); }
    TfrmEdlInspectHistoryView* history() {
        main->HistoryCommand();
        processEvents();
        return main->findChild<TfrmEdlInspectHistoryView*>();
    }

    // Selects the file as a contents list does: its folder, its document, the file.
    void select(TCustomEntity* file) {
        EntityObserver().SelectFolder(FolderOf(file));
        processEvents();
        if (TEdlDocument* document = asDocument(file->Parent))
            EntityObserver().SelectDocument(document);
        EntityObserver().SelectFile(file);
        processEvents();
    }

    QStringList historyRows() {
        QStringList rows;
        const QAbstractItemModel* list = history()->lvwHistory()->model();
        auto text = [list](int row, int column) { return list->index(row, column).data().toString(); };
        for (int i = 0; i < list->rowCount(); ++i)
            rows << text(i, 0) + QLatin1Char('|') + text(i, 1) + QLatin1Char('|') + text(i, 3);
        return rows;
    }

    QString remarks(const char* folder) {
        QTreeWidgetItem* item = main->treeView()->FindNode(InspectData().ConstructionFolder().FindFolder(folder));
        return item ? item->text(TfrmEdlTreeView::colUnSuitCount) : QString();
    }

    // Answers the output dialog with OK and its save dialog with file; returns the dialogs seen.
    void answerOutput(const QString& file) {
        driver.only([file](QDialog* d) {
            if (auto* output = qobject_cast<TfrmSetupOutputInfo*>(d)) {
                output->edtInspector()->setText(QStringLiteral("検査 太郎"));
                output->bbtOk()->click();
                return true;
            }
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(d)) {
                preview->findChild<QAction*>(QStringLiteral("actPrintPdf"))->trigger();
                return true;
            }
            if (auto* save = qobject_cast<QFileDialog*>(d)) {
                if (file.isEmpty()) {
                    save->reject();
                    return true;
                }
                choose(save, file);
                return true;
            }
            return false;
        });
    }

    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(InspectionTest, PaneSetsStatesAndCommentsAndTheTreeAndHistoryFollow) {
    read();
    TCustomEntity* plan = entityAt("PLAN/品質管理計画書/PLA03_01.PDF");
    TCustomEntity* drawing = entityAt("DRAWINGF/位置図/001C0PLZ.P21");
    ASSERT_TRUE(plan && drawing);
    TfrmEdlInspectStateView* p = pane();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(history()->lvwHistory()->model()->rowCount(), 0);
    EXPECT_FALSE(history()->sbtPrint()->isEnabled());

    select(plan);
    ASSERT_TRUE(main->pnlInspectState()->isVisible());
    ASSERT_EQ(p->target(), plan);
    EXPECT_TRUE(p->editComment()->isEnabled());
    EXPECT_TRUE(p->radio(2)->isChecked()) << "not inspected yet";

    p->radio(0)->click(); // 検査済
    EXPECT_EQ(plan->InspectState(), isInspected);
    EXPECT_EQ(remarks("PLAN"), QStringLiteral("0"));
    EXPECT_EQ(historyRows(), QStringList{QStringLiteral("検査済|品質管理計画書|")});
    EXPECT_TRUE(history()->sbtPrint()->isEnabled());

    // Typing a comment turns it into a finding; the tree counts it.
    p->editComment()->setFocus();
    type(p->editComment(), QStringLiteral("押印漏れ"));
    EXPECT_EQ(plan->Comment(), "押印漏れ");
    EXPECT_EQ(plan->InspectState(), isFinding);
    EXPECT_TRUE(p->radio(1)->isChecked());
    EXPECT_EQ(remarks("PLAN"), QStringLiteral("1"));
    EXPECT_EQ(historyRows(), QStringList{QStringLiteral("指摘あり|品質管理計画書|押印漏れ")});

    select(drawing);
    EXPECT_EQ(p->target(), drawing);
    EXPECT_TRUE(p->editComment()->text().isEmpty());
    p->radio(1)->click();
    EXPECT_EQ(remarks("DRAWINGF"), QStringLiteral("1"));
    ASSERT_EQ(historyRows().size(), 2);

    // The filter: only the inspected ones, then all again.
    select(plan);
    p->radio(0)->click();
    EXPECT_EQ(remarks("PLAN"), QStringLiteral("0"));
    history()->mode(1)->click();
    EXPECT_EQ(historyRows(), QStringList{QStringLiteral("検査済|品質管理計画書|押印漏れ")});
    history()->mode(2)->click();
    EXPECT_EQ(historyRows(), QStringList{QStringLiteral("指摘あり|位置図|")});
    history()->mode(0)->click();
    EXPECT_EQ(historyRows().size(), 2);

    // Back to "－": out of the history.
    p->radio(2)->click();
    EXPECT_EQ(plan->InspectState(), isNotInspected);
    EXPECT_EQ(historyRows(), QStringList{QStringLiteral("指摘あり|位置図|")});
    EXPECT_TRUE(SystemSettings().HistoryModified);

    // Jumping from the history selects the item (and the pane follows).
    history()->jumpTo(0);
    processEvents();
    EXPECT_EQ(EntityObserver().SelectedFile(), drawing);
    EXPECT_EQ(EntityObserver().SelectedFolder(), FolderOf(drawing));
    EXPECT_EQ(p->target(), drawing);

    // Screenshots of the pane and the history page with the sample.
    select(plan);
    p->radio(1)->click();
    p->editComment()->setText(QStringLiteral("施工計画と数量が不一致"));
    p->editComment()->textEdited(p->editComment()->text());
    history()->reload();
    processEvents();
    QDir().mkpath(kScreens);
    EXPECT_TRUE(main->grab().save(kScreens + QStringLiteral("inspection-window.png")));
    EXPECT_TRUE(p->grab().save(kScreens + QStringLiteral("inspection-state-pane.png")));
    EXPECT_TRUE(history()->grab().save(kScreens + QStringLiteral("inspection-history-page.png")));
}

TEST_F(InspectionTest, ExportThenImportIntoAFreshReadRestoresEveryState) {
    read();
    struct Mark {
        const char* path;
        std::uint8_t state;
        std::string comment;
        std::string back; // the comment after export and import
    };
    const Mark marks[] = {
        {"DRAWINGF/位置図/001C0PLZ.P21", isInspected, "", ""},
        {"PLAN/品質管理計画書/PLA03_01.PDF", isFinding, "〜と−の確認", "～と－の確認"},
        {"MEET/施工計画の変更について/M0003_01.PDF", isFinding, "髙橋様の𠮷印,要確認", "髙橋様の𠮷印,要確認"},
        {"OTHRS/ORG001/DOC01/FREE0001.PDF", isInspected, "\"引用\"あり", "\"引用\"あり"},
    };
    for (const Mark& m : marks) {
        TCustomEntity* e = entityAt(m.path);
        ASSERT_NE(e, nullptr) << m.path;
        select(e);
        pane()->radio(TfrmEdlInspectStateView::itemOfState(m.state))->click();
        if (!m.comment.empty()) {
            pane()->editComment()->setText(qs(m.comment));
            pane()->editComment()->textEdited(qs(m.comment));
        }
        pane()->radio(TfrmEdlInspectStateView::itemOfState(m.state))->click();
    }
    const TInspectJournal journal(JournalFolder(), InspectData().DataInfo().DataPath, "INDEX_C.XML");
    ASSERT_FALSE(journal.ReadRecords().empty()) << "every change journalled at once";
    EXPECT_EQ(journal.ReadRecords().back().Comment, "\"引用\"あり");

    const QString csv = qs(temp.path().string()) + QStringLiteral("/検査履歴.csv");
    answerOutput(csv);
    history()->sbtOutputCSV()->click();
    ASSERT_TRUE(QFileInfo(csv).isFile());
    EXPECT_FALSE(SystemSettings().HistoryModified);
    EXPECT_FALSE(fs::exists(journal.FilePath())) << "a saved CSV clears the journal";
    const std::string text = cp932ToUtf8(readFile(csv.toStdString()));
    EXPECT_NE(text.find("検査担当者,検査 太郎"), std::string::npos) << text;
    EXPECT_NE(text.find("&#x20BB7;"), std::string::npos) << "a character Shift_JIS cannot hold, as a reference";

    // A fresh read (the switch asks nothing: the history is saved) and the import.
    read();
    for (const Mark& m : marks)
        EXPECT_EQ(entityAt(m.path)->InspectState(), isNotInspected);
    driver.only([&](QDialog* d) {
        if (auto* open = qobject_cast<QFileDialog*>(d)) {
            choose(open, csv);
            return true;
        }
        return false;
    });
    history()->sbIntputCSV()->click();
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.path);
        EXPECT_EQ(entityAt(m.path)->InspectState(), m.state);
        EXPECT_EQ(entityAt(m.path)->Comment(), m.back);
    }
    EXPECT_EQ(historyRows().size(), 4);
    EXPECT_TRUE(SystemSettings().HistoryModified);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QStringLiteral(" | "));
}

// Between outputs the dialog keeps the inspector's name and starts each save dialog in the folder of the
// last file of its kind; Enter in the name moves on to OK without pressing it.
TEST_F(InspectionTest, OutputRemembersTheInspectorAndTheLastFoldersEnterMovesToOk) {
    read();
    entityAt("PLAN/品質管理計画書/PLA03_01.PDF")->SetInspectState(isFinding);
    const QString csvFolder = qs(temp.folder("out/csv").string());
    const QString pdfFolder = qs(temp.folder("out/pdf").string());
    struct Seen {
        QString inspector;
        QString startFolder;
        bool enterAccepted = false;
        bool focusOnOk = false;
    };
    auto output = [&](const QString& file, const QString& typed, Seen& seen) {
        driver.only([&, file, typed](QDialog* d) {
            if (auto* dialog = qobject_cast<TfrmSetupOutputInfo*>(d)) {
                seen.inspector = dialog->edtInspector()->text();
                if (!typed.isEmpty())
                    dialog->edtInspector()->setText(typed);
                dialog->edtInspector()->setFocus();
                QTest::keyClick(dialog->edtInspector(), Qt::Key_Return);
                seen.enterAccepted = !dialog->isVisible() || dialog->result() == QDialog::Accepted;
                seen.focusOnOk = dialog->focusWidget() == dialog->bbtOk();
                if (dialog->isVisible())
                    dialog->bbtOk()->click();
                return true;
            }
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(d)) {
                preview->findChild<QAction*>(QStringLiteral("actPrintPdf"))->trigger();
                return true;
            }
            if (auto* save = qobject_cast<QFileDialog*>(d)) {
                seen.startFolder = save->directory().absolutePath();
                choose(save, file);
                return true;
            }
            return false;
        });
    };
    Seen first;
    output(csvFolder + QStringLiteral("/一回目.csv"), QStringLiteral("検査 花子"), first);
    history()->sbtOutputCSV()->click();
    EXPECT_FALSE(first.enterAccepted) << "Enter in 検査担当者 does not press OK";
    EXPECT_TRUE(first.focusOnOk);
    ASSERT_TRUE(QFileInfo::exists(csvFolder + QStringLiteral("/一回目.csv")));

    Seen pdf;
    output(pdfFolder + QStringLiteral("/report.pdf"), QString(), pdf);
    history()->sbtPrint()->click();
    EXPECT_EQ(pdf.inspector, QStringLiteral("検査 花子")) << "the name of the last output";
    EXPECT_NE(pdf.startFolder, csvFolder) << "PDF and CSV keep folders of their own";
    ASSERT_TRUE(QFileInfo::exists(pdfFolder + QStringLiteral("/report.pdf")));

    Seen second;
    output(csvFolder + QStringLiteral("/二回目.csv"), QString(), second);
    history()->sbtOutputCSV()->click();
    EXPECT_EQ(second.inspector, QStringLiteral("検査 花子"));
    EXPECT_EQ(second.startFolder, csvFolder);
    const std::string text = cp932ToUtf8(readFile((csvFolder + QStringLiteral("/二回目.csv")).toStdString()));
    EXPECT_NE(text.find("検査担当者,検査 花子"), std::string::npos) << text;

    Seen again;
    output(pdfFolder + QStringLiteral("/report2.pdf"), QString(), again);
    history()->sbtPrint()->click();
    EXPECT_EQ(again.startFolder, pdfFolder);
}

// The states of the item shown, the history page and the view switch from the keyboard, each with its key
// shown in a menu of the main window.
TEST_F(InspectionTest, KeysForStatesHistoryAndViewSwitchAreInTheMenus) {
    read();
    main->enableCommandsForData();
    struct Key {
        const char* action;
        QKeySequence keys;
    };
    const Key keys[] = {
        {"miSetInspected", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"miSetFinding", QKeySequence(Qt::CTRL | Qt::Key_2)},
        {"miSetNotInspected", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"miHistory", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"miViewSwitch", QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    QList<QAction*> inMenus;
    for (QMenu* menu : main->menuBar()->findChildren<QMenu*>())
        inMenus += menu->actions();
    for (const Key& k : keys) {
        SCOPED_TRACE(k.action);
        QAction* a = main->findChild<QAction*>(QLatin1String(k.action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), k.keys);
        EXPECT_TRUE(inMenus.contains(a)) << "the key is shown beside its menu item";
    }

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    TCustomEntity* plan = entityAt("PLAN/品質管理計画書/PLA03_01.PDF");
    select(plan);
    ASSERT_EQ(pane()->target(), plan);
    main->treeView()->setFocus();
    QTest::keySequence(main.get(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(plan->InspectState(), isFinding);
    EXPECT_TRUE(pane()->radio(1)->isChecked());
    QTest::keySequence(main.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(plan->InspectState(), isInspected);
    QTest::keySequence(main.get(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(plan->InspectState(), isNotInspected);

    const bool thumbs = main->findChild<QAction*>(QStringLiteral("miThumb"))->isChecked();
    QTest::keySequence(main.get(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_NE(main->findChild<QAction*>(QStringLiteral("miThumb"))->isChecked(), thumbs);
    QTest::keySequence(main.get(), QKeySequence(Qt::CTRL | Qt::Key_H));
    processEvents();
    EXPECT_NE(main->findChild<TfrmEdlInspectHistoryView*>(), nullptr);

    // Without the pane (the construction's own information is shown) the state keys change nothing.
    EntityObserver().SelectFolder(&InspectData().ConstructionFolder());
    processEvents();
    ASSERT_FALSE(main->pnlInspectState()->isVisible());
    QTest::keySequence(main.get(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(plan->InspectState(), isNotInspected);
}

TEST_F(InspectionTest, ImportListsTheRowsItCouldNotPlace) {
    read();
    // The identity rows of the loaded construction, then the history.
    const std::vector<std::string> names = OutputElementNames(InspectData().DataInfo());
    const std::vector<std::string> values = ImportReferenceValues(names, InspectData().ConstructionFolder().Node);
    ASSERT_EQ(values.size(), 3u);
    const std::string head = "名称,改定履歴\r\n\r\n" + names[0] + "," + values[0] + "\r\n" + names[1] + "," +
                             values[1] + "\r\n\r\n検査状態,ファイル名,名称,フォルダ名,コメント\r\n";
    const fs::path file = temp.path() / "HAND.CSV";
    ASSERT_TRUE(writeFileAtomically(
        file, utf8ToCp932(head + "検査済,001C0PLZ.P21,位置図,DRAWINGF,\"閉じていない\r\n"
                                 "指摘あり,NONE.PDF,ない書類,PLAN,\r\n"
                                 "検査済,PLA03_01.PDF,品質管理計画書,PLAN,\"a, b\"\r\n") +
                  utf8ToCp932("指摘あり,X") + "\x85\x40" + utf8ToCp932(".PDF,壊れた行,MEET,\r\n")));
    QStringList failures;
    driver.only([&](QDialog* d) {
        if (auto* open = qobject_cast<QFileDialog*>(d)) {
            choose(open, qs(file.string()));
            return true;
        }
        if (auto* fails = qobject_cast<TfrmInputInspectHistroyFailInfo*>(d)) {
            for (int i = 0; i < fails->list()->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = fails->list()->topLevelItem(i);
                failures << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
            }
            QDir().mkpath(kScreens);
            fails->grab().save(kScreens + QStringLiteral("import-failures.png"));
            fails->accept();
            return true;
        }
        return false;
    });
    history()->sbIntputCSV()->click();
    EXPECT_EQ(failures, (QStringList{QStringLiteral("指摘あり|PLAN|ない書類"), QStringLiteral("指摘あり|MEET|壊れた行")}));
    EXPECT_EQ(entityAt("DRAWINGF/位置図/001C0PLZ.P21")->Comment(), "閉じていない");
    EXPECT_EQ(entityAt("PLAN/品質管理計画書/PLA03_01.PDF")->Comment(), "a, b");
}

TEST_F(InspectionTest, UnsavedQuestionAtClosing) {
    struct Case {
        const char* what;
        MsgButton answer;
        QString saveTo; // empty: the save dialog is cancelled
        bool closes;
        bool modifiedAfter;
        bool journalAfter;
    };
    const QString csv = qs((temp.path() / "close.csv").string());
    const Case cases[] = {
        {"yes and saved", MsgButton::Yes, csv, true, false, false},
        {"yes but the save is cancelled", MsgButton::Yes, QString(), false, true, true},
        {"no: closes, the marks are dropped deliberately", MsgButton::No, QString(), true, true, false},
        {"cancel", MsgButton::Cancel, QString(), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main->show();
        driver.only([](QDialog*) { return false; });
        read();
        entityAt("DRAWINGF/位置図/001C0PLZ.P21")->SetInspectState(isFinding);
        const TInspectJournal journal(JournalFolder(), InspectData().DataInfo().DataPath, "INDEX_C.XML");
        ASSERT_TRUE(journal.HasPending());

        messages.clear();
        messages.answer({c.answer});
        answerOutput(c.saveTo);
        main->close();
        processEvents();
        EXPECT_EQ(messages.texts().value(0), QStringLiteral("検査履歴が変更されています。\r\n変更を保存しますか？"));
        EXPECT_EQ(!main->isVisible(), c.closes);
        EXPECT_EQ(SystemSettings().HistoryModified, c.modifiedAfter);
        EXPECT_EQ(journal.HasPending(), c.journalAfter);
        if (!c.saveTo.isEmpty())
            EXPECT_TRUE(QFileInfo(c.saveTo).isFile());
        SystemSettings().HistoryModified = false;
    }
}

// An export of one state saves only that state: the marks of the other state are still asked about at
// closing and still restorable after a crash. An export that happens to hold every entry saves them all.
TEST_F(InspectionTest, AnExportOfOneStateLeavesTheOtherStateUnsaved) {
    struct Case {
        const char* what;
        int filter;
        bool otherState; // a mark of the state the filter hides
        bool savedAll;
    };
    const Case cases[] = {
        {"all entries", 0, true, true},
        {"only 検査済, with a finding beside", 1, true, false},
        {"only 指摘あり, with an inspected mark beside", 2, true, false},
        {"only 指摘あり, and nothing else was marked", 2, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read();
        SystemSettings().HistoryModified = false;
        const std::uint8_t shown = static_cast<std::uint8_t>(c.filter == 1 ? isInspected : isFinding);
        entityAt("DRAWINGF/位置図/001C0PLZ.P21")->SetInspectState(c.filter == 0 ? isInspected : shown);
        if (c.otherState)
            entityAt("PLAN/品質管理計画書/PLA03_01.PDF")
                ->SetInspectState(shown == isInspected ? isFinding : isInspected);
        const TInspectJournal journal(JournalFolder(), InspectData().DataInfo().DataPath, "INDEX_C.XML");
        ASSERT_TRUE(journal.HasPending());
        history()->mode(c.filter)->click();
        processEvents();
        messages.clear();
        messages.answer({MsgButton::Yes}); // the filter's "よろしいですか？"
        const QString csv = qs((temp.path() / ("part" + std::to_string(++n) + ".csv")).string());
        answerOutput(csv);
        history()->sbtOutputCSV()->click();
        processEvents();
        ASSERT_TRUE(QFileInfo(csv).isFile());
        EXPECT_EQ(SystemSettings().HistoryModified, !c.savedAll);
        EXPECT_EQ(journal.HasPending(), !c.savedAll);
        history()->mode(0)->click();
        SystemSettings().HistoryModified = false;
    }
}

// The journal speaks up: a damaged journal is offered with the count of what it lost, and a journal
// that cannot be written is told once, shown in the status bar until it can be written again.
TEST_F(InspectionTest, JournalDamageAndWriteFailuresAreTold) {
    read();
    entityAt("DRAWINGF/位置図/001C0PLZ.P21")->SetInspectState(isFinding);
    entityAt("PLAN/品質管理計画書/PLA03_01.PDF")->SetInspectState(isInspected);
    const TInspectJournal journal(JournalFolder(), InspectData().DataInfo().DataPath, "INDEX_C.XML");
    std::string bytes = readFile(journal.FilePath());
    ASSERT_EQ(journal.ReadRecords().size(), 2u);
    // A crash cut the last record; a power loss left zeros after it.
    bytes.resize(bytes.size() - 5);
    bytes += std::string(30, '\0');
    SystemSettings().HistoryModified = false;
    TAppServices::instance().deliverableClosed(); // as a killed run ends: the journal object goes
    ASSERT_TRUE(writeFileAtomically(journal.FilePath(), bytes));

    messages.clear();
    messages.answer({MsgButton::Yes});
    read();
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("前回保存されていない検査内容があります。復元しますか？\r\n\r\n"
                                                      "1件の記録を読めませんでした。"));
    EXPECT_EQ(entityAt("DRAWINGF/位置図/001C0PLZ.P21")->InspectState(), isFinding);

    // The folder of the journal becomes unwritable (a file stands in its way, as a full disk would
    // refuse it).
    fs::remove_all(JournalFolder());
    ASSERT_TRUE(writeFileAtomically(JournalFolder(), "x"));
    messages.clear();
    entityAt("OTHRS/ORG001/DOC01/FREE0001.PDF")->SetInspectState(isInspected);
    entityAt("MEET/施工計画の変更について/M0003_01.PDF")->SetInspectState(isFinding);
    processEvents();
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(messages.texts().value(0).startsWith(QStringLiteral("検査内容の一時記録を書き込めませんでした。")));
    auto* status = main->statusBar()->findChild<QLabel*>(QStringLiteral("stbJournal"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(status->text().isEmpty());

    fs::remove(JournalFolder());
    entityAt("DRAWINGF/位置図/001C0PLZ.P21")->SetComment("再開後");
    EXPECT_FALSE(status->isVisible());
    const std::vector<TJournalRecord> records = journal.ReadRecords();
    ASSERT_EQ(records.size(), 3u) << "the marks made while it failed were kept";
    EXPECT_EQ(records[0].Comment, "再開後");
    EXPECT_EQ(messages.texts().size(), 1);
    SystemSettings().HistoryModified = false;
}

TEST_F(InspectionTest, ReportPrintsToPdfAsLaidOut) {
    read();
    // Enough entries for two pages: every photograph and every drawing.
    int marked = 0;
    for (const char* folder : {"PHOTO", "DRAWINGF", "PLAN"}) {
        std::vector<TCustomEntity*> stack{InspectData().ConstructionFolder().FindFolder(folder)};
        while (!stack.empty()) {
            TCustomEntity* e = stack.back();
            stack.pop_back();
            if (asFile(e) && asDocument(e->Parent) && asDocument(e->Parent)->Children[0] == e) {
                e->SetInspectState(isInspected);
                ++marked;
            }
            if (TCustomEntityNode* node = asNode(e))
                for (std::size_t i = node->Children.Count(); i-- > 0;)
                    stack.push_back(node->Children[i]);
        }
    }
    TCustomEntity* plan = entityAt("PLAN/品質管理計画書/PLA03_01.PDF");
    plan->SetInspectState(isFinding);
    plan->SetComment("品質管理計画書の押印漏れ");
    ASSERT_GT(marked, 34);

    const QString pdf = qs((temp.path() / "report.pdf").string());
    answerOutput(pdf);
    history()->sbtPrint()->click();
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    EXPECT_TRUE(SystemSettings().HistoryModified) << "printing never counts as saved";

    const TPrintLayout layout = HistoryReportLayout(true, {{"工事番号", ""}, {"工事名称", ""}, {"検査日付", ""},
                                                          {"検査担当者", ""}});
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program;
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(layout.Pages.size()))))
        << info;
    EXPECT_GE(layout.Pages.size(), 2u);
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595")) || info.contains(QStringLiteral("841.89 x 595.276")))
        << "A4 landscape: " << info;
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& expected :
         {QStringLiteral("工事完成図書の電子納品等要領"), QStringLiteral("改定履歴"), QStringLiteral("検査担当者"),
          QStringLiteral("検査 太郎"), QStringLiteral("品質管理計画書"), QStringLiteral("品質管理計画書の押印漏れ"),
          QStringLiteral("指摘あり"), QStringLiteral("フォルダ名"), QStringLiteral("-1-"), QStringLiteral("-2-"),
          // Cells condensed to their boxes keep their text, digits included, so that the PDF can be searched.
          QStringLiteral("PLA03_01.PDF"), QStringLiteral("001C0PLZ.P21")})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text;
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{2F00}-\\x{2FDF}]"))))
        << "kanji read back as kanji, not as radicals\n" << text;
    // The report's face is a Mincho face.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Mincho"))) << fonts;
    // A look at the first page, beside the screenshots.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"),
                                     pdf, kScreens + QStringLiteral("report")});
}

// A real process is killed after marks; the next start offers them and restores them.
TEST(InspectionProcessTest, MarksSurviveAKill) {
    readtest::TempFolder temp;
    auto start = [&](QProcess& p, const QString& marks) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VERITAN_WORK_ROOT"), QString::fromStdString(temp.folder("root").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(temp.folder("config").string()));
        env.insert(QStringLiteral("VERITAN_DRIVE_READ"), QString::fromStdString(kSample.string()));
        env.insert(QStringLiteral("VERITAN_DRIVE_MARKS"), marks);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(VERITAN_BINARY_DIR "/bin/veritan"), {});
        EXPECT_TRUE(p.waitForStarted(10000));
    };
    auto untilReady = [](QProcess& p) {
        QString out;
        while (!out.contains(QStringLiteral("ready\n")) && p.state() == QProcess::Running && p.waitForReadyRead(60000))
            out += QString::fromUtf8(p.readAllStandardOutput());
        return out;
    };

    QProcess first;
    start(first, QStringLiteral("DRAWINGF/位置図/001C0PLZ.P21=1\n"
                                "PLAN/品質管理計画書/PLA03_01.PDF=2:〜と−、髙と𠮷"));
    const QString marked = untilReady(first);
    ASSERT_TRUE(marked.contains(QStringLiteral("ready"))) << marked;
    ASSERT_EQ(marked.count(QStringLiteral("history: ")), 2) << marked;
    first.kill();
    first.waitForFinished(10000);

    QProcess second;
    start(second, QString());
    const QString restored = untilReady(second);
    second.kill();
    second.waitForFinished(10000);
    EXPECT_TRUE(restored.contains(QStringLiteral("message: 前回保存されていない検査内容があります。復元しますか？")))
        << restored;
    EXPECT_TRUE(restored.contains(QStringLiteral("history: 検査済\t位置図\tDRAWINGF\t\n"))) << restored;
    EXPECT_TRUE(restored.contains(QStringLiteral("history: 指摘あり\t品質管理計画書\tPLAN\t〜と−、髙と𠮷\n")))
        << restored;
}

} // namespace
