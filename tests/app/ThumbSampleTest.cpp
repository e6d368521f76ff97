// The thumbnail views over the bundled construction sample, read with the shipped program data: the
// photographs appear as cards with their pictures, and screenshots of the grid are kept in the build
// tree for a person to look at.

#include "TestSupport.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "parts/ContentsViews.h"
#include "parts/EdlTreeView.h"
#include "reading/ReadSequence.h"
#include "reading/SetUpRules.h"
#include "standards/OwnerData.h"
#include "support/ReadingFixture.h"
#include "thumbs/ThumbViews.h"
#include "views/ListViews.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

class ThumbSampleTest : public ::testing::Test {
protected:
    // The global observer and inspection data are cleared on entry and on exit, so each test
    // starts from an empty model. The folders point at the build's bin and at a temporary work
    // root.
    ThumbSampleTest() {
        FreeEntityObserver();
        DiscardInspectData();
        setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
        setWorkRootForTesting(temp.folder("work"));
        resetWorkFolderForTesting();
    }
    ~ThumbSampleTest() override {
        FreeEntityObserver();
        DiscardInspectData();
        setExecutableFolderForTesting({});
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    // Reads the sample the way the wizard's choices would: the national organisation, the one standard.
    void readSample(const char* name) {
        const fs::path folder = fs::path(VERITAN_SOURCE_DIR) / "samples" / name;
        // This stays 0 when no owner file carries that name, and the assertion below then stops
        // the test before anything is read.
        std::uint8_t ownerType = 0;
        for (const auto& owner : ListOwnerDatas((ProgramFolder() / "OwnerDat").string()))
            if (owner->Name == "国土交通省")
                ownerType = owner->OwnerType;
        ASSERT_NE(ownerType, 0);
        TBooks candidates;
        // Only the first candidate standard is used, both here and when the read asks for a
        // choice.
        FindCandidateStandards(folder, OwnerDataFolder(ownerType), candidates);
        ASSERT_GE(candidates.Count(), 1u);
        TReadRequest request;
        request.DataRoot = folder;
        request.OwnerType = ownerType;
        request.Book = candidates.Items(0);
        TReadCallbacks callbacks;
        callbacks.OnSelectStandard = [](const TBooks& c) { return c.Items(0); };
        // Reads straight into the global inspection data, with no window and no wizard.
        ReadConstruction(InspectData(), request, callbacks);
    }

    static void save(QWidget* widget, const char* name) {
        const QString file = QStringLiteral(VERITAN_BINARY_DIR "/screenshots/") + QString::fromLatin1(name);
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
    }

    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
};

TEST_F(ThumbSampleTest, PhotographsOfTheSampleAppearAsCards) {
    readSample("construction");
    TConstructionFolder& construction = InspectData().ConstructionFolder();
    TEdlFolder* photos = construction.FindFolder("PHOTO");
    ASSERT_NE(photos, nullptr);

    TForm host;
    auto* layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pnlThumb = new QWidget(&host);
    layout->addWidget(pnlThumb);
    auto* view = EmbedPartForm<TfrmDocThumbView>(pnlThumb);
    view->AttachStateHandler(construction);
    host.resize(790, 620);
    host.show();
    view->show();
    // The view is filled through the observer's folder selection, not by a direct Fill.
    EntityObserver().SelectFolder(photos);
    processEvents();
    ASSERT_EQ(view->model()->count(), 30);

    // One photograph inspected, one with a finding, so the strips show all three colours.
    asNode(photos->Children[1])->Children[0]->SetInspectState(isInspected);
    asNode(photos->Children[2])->Children[0]->SetInspectState(isFinding);
    const auto [first, last] = view->ListView()->visibleRows();
    ASSERT_EQ(first, 0);
    // Pictures arrive in the background. The check polls with the event loop running, for up to 30
    // seconds, until every card in view has its picture.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = first; i <= last; ++i)
                if (view->model()->card(i).kind != TThumbCard::Picture)
                    return false;
            return true;
        }(),
        30000);
    processEvents();
    for (int i = first; i <= last; ++i) {
        const QImage picture = view->GetThumbnail(i);
        // Each picture in view is expected to be 85 pixels high.
        EXPECT_EQ(picture.height(), 85) << i;
    }
    // At a host width of 790 the grid is expected to show five columns.
    EXPECT_EQ(view->ListView()->columns(), 5);
    save(&host, "thumbs-photo.png");

    // The documents of a meeting folder: state icons in the corners, captions cut with "…".
    TEdlFolder* meet = construction.FindFolder("MEET");
    ASSERT_NE(meet, nullptr);
    EntityObserver().SelectFolder(meet);
    processEvents();
    EXPECT_GT(view->model()->count(), 0);
    save(&host, "thumbs-meet.png");
    // Detached before release, so the construction folder no longer reports to a freed view.
    view->DetachStateHandler();
    ReleasePartForm(view);
}

// The whole window: the sample through the wizard, thumbnail mode, 写真 selected in the tree.
TEST_F(ThumbSampleTest, MainWindowShowsThePhotographsAsThumbnails) {
    const fs::path disc = fs::path(VERITAN_SOURCE_DIR) / "samples/construction";
    // The same answers as the shared fixture's wizard handler, but the path points at the sample
    // in the source tree, so nothing is copied.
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
    TfrmMain main;
    // The switch that would run at show is suppressed, so the wizard runs through the one explicit
    // switch below.
    main.suppressFirstSwitch();
    main.resize(1100, 760);
    main.show();
    // ASSERT here, because a window that never read leaves nothing to check.
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    processEvents();
    main.setListMode(true);
    TEdlFolder* photos = InspectData().ConstructionFolder().FindFolder("PHOTO");
    ASSERT_NE(photos, nullptr);
    // Selecting the folder's node in the tree, as a user would, makes the document view show the
    // photographs.
    main.treeView()->trlEdl()->setCurrentItem(main.treeView()->FindNode(photos));
    processEvents();

    auto* documents = qobject_cast<TfrmDocumentView*>(main.view(vtDocument));
    ASSERT_TRUE(documents && documents->isVisible());
    TfrmEdlDocumentContentsView* list = documents->contents();
    ASSERT_TRUE(list->pnlThumb()->isVisible());
    ASSERT_NE(list->thumbPart(), nullptr);
    auto* thumbs = qobject_cast<TfrmDocThumbView*>(list->thumbPart()->form());
    ASSERT_NE(thumbs, nullptr);
    ASSERT_EQ(thumbs->model()->count(), 30);
    const auto allInViewPictured = [&] {
        const auto rows = thumbs->ListView()->visibleRows();
        // A first row below 0 means nothing is in view. The i>=0 guard then skips the loop, and
        // the first-row check below fails.
        for (int i = rows.first; i >= 0 && i <= rows.second; ++i)
            if (thumbs->model()->card(i).kind != TThumbCard::Picture)
                return false;
        // The grid must also still be scrolled to the top.
        return rows.first == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allInViewPictured(), 30000);
    EXPECT_EQ(thumbs->GetThumbnail(0).height(), 85);

    // A card clicked selects its photograph in the list behind, and the observer follows.
    const QPoint second = thumbs->ListView()->visualRect(thumbs->model()->index(1)).center();
    // Clicks the centre of the second card. The selection goes through the list behind it to the
    // observer.
    QTest::mouseClick(thumbs->ListView()->viewport(), Qt::LeftButton, {}, second);
    processEvents();
    EXPECT_EQ(EntityObserver().SelectedDocument(), photos->Children[1]);
    processEvents();
    save(&main, "main-window-thumbnails.png");

    main.setListMode(false);
    // Back in list mode, the thumbnail panel is hidden.
    EXPECT_FALSE(list->pnlThumb()->isVisible());
}

} // namespace
