// The thumbnail views over the bundled construction sample, read with the shipped program data: the
// photographs appear as cards with their pictures, and screenshots of the grid are kept in the build
// tree for a person to look at.

#include "TestSupport.h"

#include "base/ProgramFolders.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "reading/ReadSequence.h"
#include "reading/SetUpRules.h"
#include "standards/OwnerData.h"
#include "support/ReadingFixture.h"
#include "thumbs/ThumbViews.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

class ThumbSampleTest : public ::testing::Test {
protected:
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
        std::uint8_t ownerType = 0;
        for (const auto& owner : ListOwnerDatas((ProgramFolder() / "OwnerDat").string()))
            if (owner->Name == "国土交通省")
                ownerType = owner->OwnerType;
        ASSERT_NE(ownerType, 0);
        TBooks candidates;
        FindCandidateStandards(folder, OwnerDataFolder(ownerType), candidates);
        ASSERT_GE(candidates.Count(), 1u);
        TReadRequest request;
        request.DataRoot = folder;
        request.OwnerType = ownerType;
        request.Book = candidates.Items(0);
        TReadCallbacks callbacks;
        callbacks.OnSelectStandard = [](const TBooks& c) { return c.Items(0); };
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
    EntityObserver().SelectFolder(photos);
    processEvents();
    ASSERT_EQ(view->model()->count(), 30);

    // One photograph inspected, one with a finding, so the strips show all three colours.
    asNode(photos->Children[1])->Children[0]->SetInspectState(isInspected);
    asNode(photos->Children[2])->Children[0]->SetInspectState(isFinding);
    const auto [first, last] = view->ListView()->visibleRows();
    ASSERT_EQ(first, 0);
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
        EXPECT_EQ(picture.height(), 85) << i;
    }
    EXPECT_EQ(view->ListView()->columns(), 5);
    save(&host, "thumbs-photo.png");

    // The documents of a meeting folder: state icons in the corners, captions cut with "…".
    TEdlFolder* meet = construction.FindFolder("MEET");
    ASSERT_NE(meet, nullptr);
    EntityObserver().SelectFolder(meet);
    processEvents();
    EXPECT_GT(view->model()->count(), 0);
    save(&host, "thumbs-meet.png");
    view->DetachStateHandler();
    ReleasePartForm(view);
}

} // namespace
