// The whole road with the program data the build ships and the bundled samples: a construction
// deliverable of the current civil works standard through the wizard and the read, on one medium and on
// two.

#include "AppFixture.h"

#include "base/ProgramFolders.h"
#include "dialogs/AppliedStandardsDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "inspection/InspectData.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "parts/EntityInfoViews.h"
#include "views/BuiltinViews.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

class SampleReadTest : public ::testing::Test {
protected:
    SampleReadTest() {
        resetProcessState();
        setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
        setWorkRootForTesting(temp.folder("work"));
        resetWorkFolderForTesting();
    }
    ~SampleReadTest() override {
        resetProcessState();
        setExecutableFolderForTesting({});
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    // The wizard with the organisation chosen by name; Next until it closes.
    void answerWizard(const fs::path& disc) {
        driver.on([disc](QDialog* d) {
            auto* w = qobject_cast<TfrmSetUpMedia*>(d);
            if (!w)
                return false;
            w->setDataPath(QString::fromStdString(disc.string()));
            w->bbtNext()->click();
            for (int i = 0; i < w->lvwSelOwner()->topLevelItemCount(); ++i)
                if (w->lvwSelOwner()->topLevelItem(i)->text(0) == QStringLiteral("国土交通省"))
                    w->lvwSelOwner()->setCurrentItem(w->lvwSelOwner()->topLevelItem(i));
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                w->bbtNext()->click();
            return true;
        });
    }

    static fs::path sample(const char* name) { return fs::path(VERITAN_SOURCE_DIR) / "samples" / name; }

    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
};

TEST_F(SampleReadTest, ConstructionDeliverableReadsIntoTreeAndIndexView) {
    answerWizard(sample("construction"));
    QStringList standards;
    driver.on([&](QDialog* d) {
        auto* books = qobject_cast<TfrmAppliedStandards*>(d);
        if (!books)
            return false;
        for (int i = 0; i < books->list()->topLevelItemCount(); ++i)
            standards.append(books->list()->topLevelItem(i)->text(0));
        d->accept();
        return true;
    });
    TfrmMain main;
    main.suppressFirstSwitch();
    main.resize(1100, 720);
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QStringLiteral(" | "));

    const TDataInfo& info = InspectData().DataInfo();
    std::vector<int> kinds;
    for (const auto& book : info.Books)
        kinds.push_back(book->Kind);
    EXPECT_EQ(kinds, (std::vector<int>{52, 54, 53}));
    EXPECT_EQ(standards.size(), 3) << "the applied-standards dialog after the read";
    EXPECT_EQ(info.OwnerName, "国土交通省");

    // The tree: the document counts of the sample's folders, PHOTO without counts, binders as nodes.
    const TConstructionFolder& construction = InspectData().ConstructionFolder();
    struct Row {
        const char* folder;
        QString documents;
    };
    const Row rows[] = {
        {"DRAWINGF", QStringLiteral("5")}, {"PLAN", QStringLiteral("4")}, {"PHOTO", QString()}};
    for (const Row& r : rows) {
        QTreeWidgetItem* item = main.treeView()->FindNode(construction.FindFolder(r.folder));
        ASSERT_NE(item, nullptr) << r.folder;
        EXPECT_EQ(item->text(TfrmEdlTreeView::colDocumentCount), r.documents) << r.folder;
        EXPECT_EQ(item->text(TfrmEdlTreeView::colUnSuitCount),
                  r.documents.isEmpty() ? QString() : QStringLiteral("0"));
    }
    QTreeWidgetItem* meet = main.treeView()->FindNode(construction.FindFolder("MEET"));
    ASSERT_NE(meet, nullptr);
    QStringList binders;
    for (int i = 0; i < meet->childCount(); ++i)
        binders.append(meet->child(i)->text(TfrmEdlTreeView::colName));
    EXPECT_TRUE(binders.contains(QStringLiteral("協議関係"))) << binders.join(QLatin1Char(','));
    auto* index = qobject_cast<TfrmIndexView*>(main.view(1));
    ASSERT_TRUE(index && index->isVisible());
    EXPECT_FALSE(index->infoView()->constructionName().isEmpty());
    EXPECT_GT(index->infoView()->VerticalGrid()->topLevelItemCount(), 0);

    const QString file = QStringLiteral(VERITAN_BINARY_DIR "/screenshots/main-window.png");
    QDir().mkpath(QFileInfo(file).path());
    processEvents();
    EXPECT_TRUE(main.grab().save(file));
}

TEST_F(SampleReadTest, TwoMediaAreReadThroughTheNextMediumPrompt) {
    const fs::path first = sample("construction-2media") / "MEDIA1";
    const fs::path second = sample("construction-2media") / "MEDIA2";
    // One drive: medium 1 is in it for the wizard and the first read; while the prompt for medium 2 is
    // up, the disc is changed, and OK reads the same drive again.
    const fs::path drive = temp.path() / "drive";
    fs::copy(first, drive, fs::copy_options::recursive);
    messages.onShow = [&](const QString& text) {
        if (text.contains(QStringLiteral("枚目のメディアをセットしてください。"))) {
            fs::remove_all(drive);
            fs::copy(second, drive, fs::copy_options::recursive);
        }
    };
    messages.answer({MsgButton::Ok});
    answerWizard(drive);
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    EXPECT_EQ(messages.texts().first(), QStringLiteral("2 枚目のメディアをセットしてください。"));
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QStringLiteral(" | "));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：2 / 2      "));
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("miRefresh"))->isEnabled());
}

TEST_F(SampleReadTest, StoppedReadIsCompletedByRefreshFromTheSecondMedium) {
    const fs::path first = sample("construction-2media") / "MEDIA1";
    const fs::path second = sample("construction-2media") / "MEDIA2";
    answerWizard(first);
    messages.answer({MsgButton::Cancel, MsgButton::Yes}); // at the prompt: stop after medium 1
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    EXPECT_TRUE(messages.shown(QStringLiteral("このメディア以降のデータ読み込みを中止しますか？")));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：1 / 2      "));
    auto photoMedia = [] {
        std::vector<int> media;
        for (const auto& record : InspectData().ConstructionFolder().FindFolder("PHOTO")->Children)
            for (const auto& f : asDocument(record.get())->Children)
                media.push_back(asFile(f.get())->DeliveredFile->MediaNo);
        return media;
    };
    ASSERT_FALSE(photoMedia().empty());
    EXPECT_EQ(photoMedia().front(), -1) << "the photographs lie on medium 2";

    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        if (!w)
            return false;
        EXPECT_TRUE(w->fvlSelectFolder()->SetSelectedPath(QString::fromStdString(second.string())));
        w->okClicked();
        return true;
    });
    main.RefreshCommand();
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：2 / 2      "));
    for (int medium : photoMedia())
        EXPECT_EQ(medium, 2);
    EXPECT_TRUE(main.centralWidget()->isEnabled()) << "the window is usable again";
}

} // namespace
