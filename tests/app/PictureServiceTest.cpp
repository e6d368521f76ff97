// The picture service shared by every view: results of a closed deliverable never reach the next one
// (even under the same file names), results come to the GUI thread in batches, wishes of one turn are
// merged, and the cache stays within its bound.

#include "TestSupport.h"

#include "framework/PartForm.h"
#include "inspection/InspectData.h"
#include "model/EntityTree.h"
#include "pictures/PictureService.h"
#include "thumbs/ThumbViews.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

// A photograph of one colour, written as the camera would.
void writePhoto(const fs::path& path, QColor colour) {
    fs::create_directories(path.parent_path());
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG", 95));
}

// Waits (without letting the GUI thread run) until the workers have finished `n` results.
bool waitUndelivered(const TPictureService& service, std::size_t n) {
    for (int i = 0; i < 2000 && service.undeliveredCount() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return service.undeliveredCount() >= n;
}

bool reddish(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}
bool bluish(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80;
}

class PictureServiceTest : public ::testing::Test {
protected:
    PictureServiceTest() {
        FreeEntityObserver();
        DiscardInspectData();
    }
    ~PictureServiceTest() override {
        ReleasePartForm(view);
        delete host;
        FreeEntityObserver();
        DiscardInspectData();
    }

    // The PHOTO folder of a freshly read deliverable, with the standard names P0000001.JPG, ...
    std::vector<TCustomEntity*> readDeliverable(int photos) {
        TConstructionFolder& root = InspectData().ConstructionFolder();
        auto folder = std::make_unique<TEdlFolder>();
        folder->Name = "PHOTO";
        folder->Property.Name = "PHOTO";
        folder->Property.Attr = "PHOTO";
        TEdlFolder& ref = *folder;
        root.AddChild(std::move(folder));
        std::vector<TCustomEntity*> files;
        for (int i = 1; i <= photos; ++i) {
            auto file = std::make_unique<TEdlFile>();
            file->Name = photoName(i);
            file->DeliveredFile->Path = photoPath(i).string();
            file->DeliveredFile->MediaNo = 1;
            file->DeliveredFile->Found = true;
            files.push_back(file.get());
            ref.AddChild(std::move(file));
        }
        return files;
    }
    static std::string photoName(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%07d.JPG", i);
        return name;
    }
    fs::path photoPath(int i) const { return fs::path(disc.path().toStdString()) / "PHOTO/PIC" / photoName(i); }

    TfrmFilesThumbView* makeView(TPictureService& service) {
        host = new QWidget;
        host->resize(700, 400);
        auto* layout = new QVBoxLayout(host);
        auto* panel = new QWidget(host);
        layout->addWidget(panel);
        view = EmbedPartForm<TfrmFilesThumbView>(panel, nullptr, &service);
        host->show();
        view->show();
        processEvents();
        return view;
    }

    QTemporaryDir disc; // the mount point: every disc has the same names under it
    std::unique_ptr<TPictureService> owned; // outlives the view, which the destructor releases first
    QWidget* host = nullptr;
    TfrmFilesThumbView* view = nullptr;
};

TEST_F(PictureServiceTest, PictureOfAClosedDeliverableNeverShowsInTheNextWithTheSameFileNames) {
    owned = std::make_unique<TPictureService>(1);
    TPictureService& service = *owned;
    makeView(service);
    writePhoto(photoPath(1), Qt::red);
    view->Fill(readDeliverable(1));
    service.schedule();
    // The red photograph is decoded, its result waits for the GUI thread ...
    ASSERT_TRUE(waitUndelivered(service, 1));

    // ... while the inspector discards the deliverable and reads the next disc, whose photograph has the
    // same name and is blue.
    view->Clear();
    DiscardInspectData();
    writePhoto(photoPath(1), Qt::blue);
    view->Fill(readDeliverable(1));

    processEvents(); // the red result arrives now, after the new deliverable was read
    const QImage early = view->GetThumbnail(0);
    EXPECT_TRUE(early.isNull() || !reddish(early.pixel(60, 42))) << "the earlier disc's picture is shown";
    const QImage cachedEarly = service.cached(photoPath(1).string());
    EXPECT_TRUE(cachedEarly.isNull() || !reddish(cachedEarly.pixel(60, 42)));

    QTRY_VERIFY_WITH_TIMEOUT(!view->GetThumbnail(0).isNull(), 20000);
    EXPECT_TRUE(bluish(view->GetThumbnail(0).pixel(60, 42)));
    EXPECT_TRUE(bluish(service.cached(photoPath(1).string()).pixel(60, 42)));
}

TEST_F(PictureServiceTest, ResultsReachTheGuiThreadInBatches) {
    constexpr int kPhotos = 12;
    for (int i = 1; i <= kPhotos; ++i)
        writePhoto(photoPath(i), Qt::darkGreen);
    readDeliverable(0);
    TPictureService service(1);
    std::vector<int> batches;
    QObject::connect(&service, &TPictureService::picturesArrived,
                     [&](const QList<TPictureResult>& results) { batches.push_back(static_cast<int>(results.size())); });
    std::vector<TPictureRequest> requests;
    for (int i = 1; i <= kPhotos; ++i)
        requests.push_back({photoPath(i).string(), true});
    service.want(&batches, std::move(requests));
    service.schedule();
    ASSERT_TRUE(waitUndelivered(service, kPhotos));
    processEvents();
    EXPECT_EQ(batches, std::vector<int>{kPhotos}) << "one delivery carries everything finished before it";
    for (int i = 1; i <= kPhotos; ++i)
        EXPECT_FALSE(service.cached(photoPath(i).string()).isNull());
}

TEST_F(PictureServiceTest, WishesOfOneTurnAreMergedAndTheLatestComesFirst) {
    readDeliverable(0);
    TPictureService service(1);
    service.setPaused(true);
    const int a = 0, b = 0;
    // The same view asks three times in one turn (scrolling): only its last wish counts; another view's
    // wish for the same file is not decoded twice.
    service.want(&a, {{photoPath(1).string(), true}, {photoPath(2).string(), true}});
    service.want(&a, {{photoPath(3).string(), true}});
    service.want(&b, {{photoPath(3).string(), true}, {photoPath(4).string(), true}});
    EXPECT_EQ(service.pendingCount(), 0u) << "nothing is merged before the turn ends";
    processEvents();
    EXPECT_EQ(service.pendingCount(), 2u); // P3 once, P4
    service.forget(&b);
    service.forget(&a);
    processEvents();
    EXPECT_EQ(service.pendingCount(), 0u) << "a file no view wants any more is dropped before its decode";
}

TEST_F(PictureServiceTest, CacheStaysWithinItsBoundAndForgetsAClosedDeliverable) {
    constexpr int kPhotos = 10;
    for (int i = 1; i <= kPhotos; ++i)
        writePhoto(photoPath(i), Qt::darkGreen);
    readDeliverable(0);
    TPictureService service(2);
    const qint64 onePicture = QImage(120, 85, QImage::Format_RGB888).sizeInBytes();
    service.setCacheLimit(3 * onePicture + 1024);
    int arrived = 0;
    QObject::connect(&service, &TPictureService::picturesArrived,
                     [&](const QList<TPictureResult>& results) { arrived += static_cast<int>(results.size()); });
    std::vector<TPictureRequest> requests;
    for (int i = 1; i <= kPhotos; ++i)
        requests.push_back({photoPath(i).string(), true});
    service.want(&arrived, std::move(requests));
    QTRY_COMPARE_WITH_TIMEOUT(arrived, kPhotos, 20000);
    EXPECT_LE(service.cachedBytes(), 3 * onePicture + 1024);
    EXPECT_GT(service.cachedBytes(), 0);

    DiscardInspectData();
    InspectData();
    EXPECT_TRUE(service.cached(photoPath(kPhotos).string()).isNull()) << "the next deliverable starts empty";
    EXPECT_EQ(service.cachedBytes(), 0);
}

} // namespace
