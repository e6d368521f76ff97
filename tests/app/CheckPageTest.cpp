// The check page on a copy of the bundled construction sample with faults planted in it: a run in the
// background, the findings listed with their levels, filters by level and rule, a jump to a finding's
// entity, the CSV of the shown rows, and a run stopped when the tree is about to change.

#include "SampleWindowFixture.h"

#include "framework/Services.h"
#include "inspection/CsvList.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/CheckDeliverable.h"
#include "parts/EdlTreeView.h"
#include "dialogs/SelectFolderDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

class CheckPageTest : public ::testing::Test, public SampleWindowFixture {
protected:
    // The sample with a missing meeting original, a leftover file and a machine-dependent character.
    void readFaultySample() {
        readSample([](const fs::path& disc) {
            fs::remove(disc / "MEET" / "ORG" / "M0002_01.PDF");
            std::ofstream(disc / "Thumbs.db") << "x";
            replaceInSjisFile(disc / "PHOTO" / "PHOTO.XML", "<撮影箇所>", "<撮影箇所>①");
        });
    }
    TfrmCheckDeliverable* checkPage() {
        QAction* command = main->findChild<QAction*>(QStringLiteral("miDeliverableCheck"));
        EXPECT_TRUE(command && command->isEnabled());
        if (command)
            command->trigger();
        processEvents();
        return main->findChild<TfrmCheckDeliverable*>();
    }
    // Runs the check and waits for its end while the event loop turns (the run is in the background).
    static bool runAndWait(TfrmCheckDeliverable* page) {
        QSignalSpy finished(page, &TfrmCheckDeliverable::checkFinished);
        page->btnRun()->click();
        return finished.count() > 0 || finished.wait(60000);
    }
    static QStringList column(const QAbstractItemModel* model, int column) {
        QStringList texts;
        for (int r = 0; r < model->rowCount(); ++r)
            texts.append(model->index(r, column).data(Qt::ToolTipRole).toString());
        return texts;
    }
};

TEST_F(CheckPageTest, FindingsAreListedFilteredAndJumpToTheirEntity) {
    readFaultySample();
    TfrmCheckDeliverable* page = checkPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(main->pnlBottom()->isVisible());
    EXPECT_FALSE(page->btnCsv()->isEnabled());

    page->chkPictures()->setChecked(false);
    ASSERT_TRUE(runAndWait(page));
    EXPECT_FALSE(page->running());
    TCheckFindingModel* model = page->findings();
    EXPECT_EQ(column(model, TCheckFindingModel::colRule),
              QStringList({QStringLiteral("file-missing"), QStringLiteral("file-unreferenced"),
                           QStringLiteral("character-set")}));
    EXPECT_EQ(page->lblSummary()->text(), QStringLiteral("エラー 2 件　警告 1 件　情報 0 件"));
    EXPECT_TRUE(page->btnCsv()->isEnabled());

    // Only the warnings; then only one rule of all levels.
    page->chkLevel(0)->setChecked(false);
    EXPECT_EQ(column(model, TCheckFindingModel::colRule), QStringList{QStringLiteral("file-unreferenced")});
    page->chkLevel(0)->setChecked(true);
    page->cbxRule()->setCurrentIndex(page->cbxRule()->findData(QStringLiteral("character-set")));
    EXPECT_EQ(column(model, TCheckFindingModel::colRule), QStringList{QStringLiteral("character-set")});
    page->cbxRule()->setCurrentIndex(0);
    ASSERT_EQ(model->rowCount(), 3);

    main->splBottom()->setSizes({420, 260}); // as a user drags the panel up to read the findings
    processEvents();
    EXPECT_TRUE(page->grab().save(screenshotPath(QStringLiteral("check-page.png"))));

    // The missing original: its meeting record and the file are selected, the tree shows its binder.
    const TCheckFinding* missing = model->findingAt(0);
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(missing->Entity, nullptr);
    EXPECT_EQ(missing->Entity->Name, "M0002_01.PDF");
    page->JumpToRow(0);
    processEvents();
    EXPECT_EQ(EntityObserver().SelectedFile(), missing->Entity);
    EXPECT_EQ(EntityObserver().SelectedDocument(), missing->Entity->Parent);
    EXPECT_EQ(main->treeView()->trlEdl()->currentItem(), main->treeView()->FindNode(ContainerOf(missing->Entity)));
    // A leftover file has no entity: the jump does nothing.
    const TCustomEntity* before = EntityObserver().SelectedFile();
    page->JumpToRow(1);
    processEvents();
    EXPECT_EQ(EntityObserver().SelectedFile(), before);

    // The CSV holds the rows shown, in Shift_JIS, after the standards block.
    page->chkLevel(1)->setChecked(false);
    const fs::path csv = temp.path() / "findings.csv";
    const fs::path pdf = temp.path() / "findings.pdf";
    driver.only([&](QDialog* d) {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(d)) {
            preview->findChild<QAction*>(QStringLiteral("actPrintPdf"))->trigger();
            return true;
        }
        if (auto* save = qobject_cast<QFileDialog*>(d)) {
            const bool wantsPdf = save->defaultSuffix() == QStringLiteral("pdf");
            save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromStdString((wantsPdf ? pdf : csv).string()));
            static_cast<QDialog*>(save)->QDialog::done(QDialog::Accepted);
            return true;
        }
        return false;
    });
    page->btnCsv()->click();
    processEvents();
    TCsvList list;
    list.LoadFromFile(csv);
    ASSERT_GE(list.Count(), 3u);
    EXPECT_EQ(list[list.Count() - 3], (TCsvRow{"区分", "ルール", "対象", "ファイル", "項目", "内容"}));
    EXPECT_EQ(list[list.Count() - 2][1], "file-missing");
    EXPECT_EQ(list[list.Count() - 1][1], "character-set");
    EXPECT_EQ(list[list.Count() - 1][4], "撮影箇所");

    // Printing goes through the history's report path; the preview's PDF holds the shown rows.
    page->btnPrint()->click();
    processEvents();
    EXPECT_GT(fs::file_size(pdf), 1000u);
}

TEST_F(CheckPageTest, ATreeChangeStopsTheRunAndEmptiesTheList) {
    readFaultySample();
    TfrmCheckDeliverable* page = checkPage();
    ASSERT_NE(page, nullptr);
    page->chkPictures()->setChecked(false);
    ASSERT_TRUE(runAndWait(page));
    ASSERT_GT(page->findings()->rowCount(), 0);

    // With pictures the run takes a while; the notice that the tree changes stops it at once.
    page->chkPictures()->setChecked(true);
    page->btnRun()->click();
    ASSERT_TRUE(page->running());
    EXPECT_EQ(page->btnRun()->text(), QStringLiteral("中止"));
    TAppServices::instance().treeChanging();
    EXPECT_FALSE(page->running());
    EXPECT_EQ(page->findings()->rowCount(), 0);
    EXPECT_EQ(page->btnRun()->text(), QStringLiteral("チェック実行"));
    processEvents(); // a result still queued from the stopped run is dropped
    EXPECT_EQ(page->findings()->rowCount(), 0);

    // Closing the page while a run goes on waits for it and loses nothing else.
    page->btnRun()->click();
    ASSERT_TRUE(page->running());
    Q_EMIT page->closeRequested(page);
    processEvents();
    EXPECT_EQ(main->findChild<TfrmCheckDeliverable*>(), nullptr);
}

// A deliverable of two media, with a leftover file on the first: read from two folders, both are checked
// and the file is found; read one disc after the other in one drive, only the second is there to check,
// and the page says that the first was not looked at.
TEST_F(CheckPageTest, EveryMediumReadThatIsAtHandIsChecked) {
    const fs::path sample = fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction-2media";
    struct Case {
        const char* name;
        bool oneDrive;
        const char* summary;
    } const cases[] = {
        {"two folders", false, "エラー 0 件　警告 1 件　情報 0 件"},
        {"one drive", true,
         "エラー 0 件　警告 0 件　情報 0 件　（1 枚目のメディアは手元にないため、そのファイルはチェックしていません）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.reset();
        resetProcessState(); // the entity tree of the earlier round goes with its XML, as at a fresh start
        messages.clear();
        fs::remove_all(disc);
        const fs::path second = temp.path() / "second";
        fs::remove_all(second);
        fs::copy(sample / "MEDIA1", disc, fs::copy_options::recursive);
        fs::copy(sample / "MEDIA2", second, fs::copy_options::recursive);
        std::ofstream(disc / "Thumbs.db") << "x";
        if (c.oneDrive) {
            // While the prompt for medium 2 is up, the disc in the drive is changed; OK reads it.
            messages.onShow = [&](const QString& text) {
                if (text.contains(QStringLiteral("枚目のメディアをセットしてください。"))) {
                    fs::remove_all(disc);
                    fs::copy(second, disc, fs::copy_options::recursive);
                }
            };
            messages.answer({MsgButton::Ok});
        } else {
            messages.onShow = {};
            messages.answer({MsgButton::Custom}); // "フォルダ選択"
            driver.only([&](QDialog* d) {
                auto* w = qobject_cast<TfrmSelectFolder*>(d);
                if (!w)
                    return false;
                EXPECT_TRUE(w->fvlSelectFolder()->SetSelectedPath(QString::fromStdString(second.string())));
                w->okClicked();
                return true;
            });
        }
        readSample();
        TfrmCheckDeliverable* page = checkPage();
        ASSERT_NE(page, nullptr);
        page->chkPictures()->setChecked(false);
        ASSERT_TRUE(runAndWait(page));
        EXPECT_EQ(page->lblSummary()->text(), QString::fromUtf8(c.summary));
    }
}

} // namespace
