// The photo strip's model over the picture service: a picture of the album shown before never lands on a
// row of the next album, even when it was decoded before the switch and arrives after it.

#include "TestPictures.h"

#include "PhotoListModel.h"
#include "pictures/PictureService.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace veritan;
using veritan::photoview::PhotoListModel;
namespace fs = std::filesystem;

namespace {

void writeColour(const fs::path& path, QColor colour) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG", 95));
}

PhotoAlbum albumOf(const fs::path& file) {
    PhotoAlbum album;
    PhotoRecord record;
    record.fileName = file.filename().string();
    record.path = file;
    album.records.push_back(record);
    return album;
}

TEST(PhotoListModelTest, APictureOfTheLastAlbumNeverLandsOnTheNext) {
    QTemporaryDir dir;
    const fs::path red = fs::path(dir.path().toStdString()) / "A.JPG";
    const fs::path blue = fs::path(dir.path().toStdString()) / "B.JPG";
    writeColour(red, Qt::red);
    writeColour(blue, Qt::blue);
    const PhotoAlbum first = albumOf(red), second = albumOf(blue);

    PhotoListModel model;
    model.setAlbum(&first);
    model.setVisibleRows(0, 0);
    model.pictures().schedule();
    // The red picture is made; its result waits for the GUI thread while the next album comes.
    for (int i = 0; i < 2000 && model.pictures().undeliveredCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(model.pictures().undeliveredCount(), 1u);
    model.setAlbum(&second);
    model.setVisibleRows(0, 0);
    QCoreApplication::processEvents();
    EXPECT_NE(model.pictureState(0), PhotoListModel::PictureState::Failed);
    const QImage early = model.picture(0).toImage();
    if (!early.isNull()) {
        const QRgb centre = early.pixel(early.width() / 2, early.height() / 2);
        EXPECT_FALSE(qRed(centre) > 200 && qBlue(centre) < 80) << "the last album's picture is shown";
    }
    QTRY_COMPARE_WITH_TIMEOUT(model.pictureState(0), PhotoListModel::PictureState::Ready, 20000);
    const QImage shown = model.picture(0).toImage();
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(qBlue(centre), 200);
    EXPECT_LT(qRed(centre), 80);
}

} // namespace
