// The viewer's window on the offscreen platform: the sample's photographs, their information, stepping by
// keys, missing files, upright pictures, the remembered geometry, and the program's command line.

#include "TestPictures.h"

#include "PhotoCanvas.h"
#include "PhotoListModel.h"
#include "PhotoViewApp.h"
#include "PhotoViewWindow.h"
#include "base/FileUtil.h"
#include "base/SettingsStore.h"
#include "base/Text.h"
#include "support/ReadingFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

// Lets GoogleTest print Qt strings in its messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace veritan {
namespace {

namespace fs = std::filesystem;
using photoview::PhotoListModel;
using photoview::PhotoViewWindow;

const fs::path kSamplePhoto = fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction" / "PHOTO";

QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Each test gets its own settings store in memory.
class PhotoViewTest : public ::testing::Test {
protected:
    PhotoViewTest() : m_hive(std::make_shared<TMemoryHive>()) {
        auto hive = m_hive;
        SetExtRegistryFactory([hive](const std::string& section) -> std::unique_ptr<TExtRegistry> {
            return std::make_unique<TMemoryRegistry>(section, hive);
        });
    }
    ~PhotoViewTest() override { SetExtRegistryFactory({}); }

    // A window on `folder`, shown, with its first screen up.
    std::unique_ptr<PhotoViewWindow> openShown(const fs::path& folder) {
        auto window = std::make_unique<PhotoViewWindow>();
        window->open(folder);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->firstScreenReady(); }, 10000));
        return window;
    }

    static bool waitForPicture(PhotoViewWindow& w) {
        return QTest::qWaitFor([&] { return w.canvas()->hasPicture() || !w.canvas()->message().isEmpty(); },
                               10000) &&
               QTest::qWaitFor(
                   [&] { return !w.canvas()->isStandIn() && w.canvas()->message() != "読み込み中…"; }, 10000);
    }

    std::shared_ptr<TMemoryHive> m_hive;
};

TEST_F(PhotoViewTest, ShowsTheSamplePhotographsWithTheirInformation) {
    auto w = openShown(kSamplePhoto);
    EXPECT_TRUE(w->windowTitle().startsWith("Veritan 写真ビューア - ")) << w->windowTitle();
    EXPECT_TRUE(w->windowTitle().endsWith(QDir::toNativeSeparators(qs(kSamplePhoto)))) << w->windowTitle();
    EXPECT_EQ(w->model()->rowCount(), 30);
    EXPECT_EQ(w->currentRow(), 0);

    const std::pair<const char*, const char*> expected[] = {
        {"写真-大分類", "工事"},        {"写真区分", "着手前及び完成写真"}, {"工種", "護岸工"},
        {"種別", "護岸基礎工"},         {"細別", "基礎コンクリート"},       {"写真タイトル", "着手前 全景"},
        {"撮影箇所", "No.12+5.0 付近"}, {"撮影年月日", "2023-04-18"},       {"請負者説明文", ""},
        {"代表写真", "該当"},           {"提出頻度写真", "該当"},
    };
    for (const auto& [item, value] : expected)
        EXPECT_EQ(w->infoValue(QString::fromUtf8(item)), QString::fromUtf8(value)) << item;

    ASSERT_EQ(w->drawingList()->count(), 1);
    EXPECT_TRUE(w->drawingList()->item(0)->text().contains("位置図"));

    // The photograph itself is shown, decoded for the view, and the cards on screen have their pictures.
    ASSERT_TRUE(waitForPicture(*w));
    EXPECT_TRUE(w->canvas()->hasPicture());
    EXPECT_EQ(w->canvas()->sourceSize(), QSize(1024, 768));
    EXPECT_EQ(w->model()->visibleWaiting(), 0);
    EXPECT_EQ(w->model()->pictureState(0), PhotoListModel::PictureState::Ready);

    // A reference drawing is shown in the photograph's place until Escape.
    w->showDrawing(0);
    ASSERT_TRUE(waitForPicture(*w));
    EXPECT_EQ(w->shownDrawing(), 0);
    EXPECT_TRUE(w->canvas()->hasPicture());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(w->shownDrawing(), -1);

    const fs::path screens = fs::path(VERITAN_BINARY_DIR) / "test-screens";
    fs::create_directories(screens);
    w->next();
    w->next();
    w->previous();
    ASSERT_TRUE(waitForPicture(*w));
    QTest::qWait(100);
    EXPECT_TRUE(w->grab().save(qs(screens / "photoview-sample.png")));
}

TEST_F(PhotoViewTest, KeysStepThroughThePhotographs) {
    auto w = openShown(kSamplePhoto);
    struct Step {
        Qt::Key key;
        QWidget* target;
        int row;
        const char* title;
    };
    const Step steps[] = {
        {Qt::Key_Right, w.get(), 1, "床掘り状況"},
        {Qt::Key_Right, w->strip(), 2, "基礎コンクリート打設状況"},
        {Qt::Key_Left, w->canvas(), 1, "床掘り状況"},
        {Qt::Key_End, w->strip(), 29, nullptr},
        {Qt::Key_Right, w.get(), 29, nullptr}, // stays on the last
        {Qt::Key_Home, w.get(), 0, "着手前 全景"},
        {Qt::Key_Left, w.get(), 0, "着手前 全景"}, // stays on the first
        {Qt::Key_PageDown, w->canvas(), 1, "床掘り状況"},
        {Qt::Key_PageUp, w->canvas(), 0, "着手前 全景"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        s.target->setFocus();
        QTest::keyClick(s.target, s.key);
        EXPECT_EQ(w->currentRow(), s.row);
        EXPECT_EQ(w->strip()->currentIndex().row(), s.row);
        if (s.title) {
            EXPECT_EQ(w->infoValue("写真タイトル"), QString::fromUtf8(s.title));
        }
    }
    // The strip follows: the last card was scrolled into view.
    QTest::keyClick(w.get(), Qt::Key_End);
    EXPECT_TRUE(w->strip()->viewport()->rect().intersects(w->strip()->visualRect(w->model()->index(29))));
}

// A deliverable of 20,000 photographs: the last one is in the strip as soon as it is chosen, not only
// after the strip has laid out its cards batch by batch.
TEST_F(PhotoViewTest, StripShowsTheLastOfTwentyThousandAtOnce) {
    readtest::TempFolder temp;
    const std::string xml = cp932ToUtf8(readFile(kSamplePhoto / "PHOTO.XML"));
    const std::string open = "<写真情報>";
    const std::string close = "</写真情報>";
    const std::size_t from = xml.find(open);
    const std::size_t to = xml.rfind(close) + close.size();
    ASSERT_NE(from, std::string::npos);
    const std::size_t firstEnd = xml.find(close, from) + close.size();
    std::string records;
    records.reserve((firstEnd - from) * 20000);
    for (int i = 0; i < 20000; ++i)
        records += xml.substr(from, firstEnd - from);
    const fs::path folder = temp.folder("PHOTO");
    readtest::writeBytes(folder / "PHOTO.XML", utf8ToCp932(xml.substr(0, from) + records + xml.substr(to)));
    for (const auto& entry : fs::directory_iterator(kSamplePhoto))
        if (entry.path().extension() == ".DTD" || entry.path().extension() == ".dtd")
            fs::copy_file(entry.path(), folder / entry.path().filename());

    auto w = openShown(folder);
    ASSERT_EQ(w->model()->rowCount(), 20000);
    w->strip()->setFocus();
    QTest::keyClick(w->strip(), Qt::Key_End);
    EXPECT_EQ(w->currentRow(), 19999);
    const QRect card = w->strip()->visualRect(w->model()->index(19999));
    EXPECT_TRUE(w->strip()->viewport()->rect().intersects(card))
        << "card at " << card.x() << ", viewport " << w->strip()->viewport()->width();
    QTest::keyClick(w->strip(), Qt::Key_Home);
    EXPECT_TRUE(w->strip()->viewport()->rect().intersects(w->strip()->visualRect(w->model()->index(0))));
}

TEST_F(PhotoViewTest, MissingFilesAreShownAsSuch) {
    readtest::TempFolder temp;
    const fs::path folder = temp.path() / "PHOTO";
    fs::copy(kSamplePhoto, folder, fs::copy_options::recursive);
    fs::remove(folder / "PIC" / "P0000003.JPG");
    fs::remove(folder / "DRA" / "D0000001.JPG");

    auto w = openShown(folder);
    // The first card has its reference drawing listed as missing.
    ASSERT_EQ(w->drawingList()->count(), 1);
    EXPECT_TRUE(w->drawingList()->item(0)->text().contains("ファイルが見つかりません"));
    w->showDrawing(0);
    EXPECT_EQ(w->canvas()->message(), "ファイルが見つかりません。");
    w->showDrawing(-1);

    w->setCurrentRow(2);
    ASSERT_TRUE(waitForPicture(*w));
    EXPECT_FALSE(w->canvas()->hasPicture());
    EXPECT_EQ(w->canvas()->message(), "ファイルが見つかりません。");
    EXPECT_TRUE(w->infoValue("写真ファイル名").contains("P0000003.JPG（ファイルが見つかりません）"));
    EXPECT_EQ(w->infoValue("写真タイトル"), "基礎コンクリート打設状況");
    EXPECT_EQ(w->model()->pictureState(2), PhotoListModel::PictureState::Missing);
    // The card carries the placeholder picture: white with dark text in its middle.
    const QImage card = w->model()->picture(2).toImage();
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card.pixelColor(2, 2), QColor(Qt::white));
    int dark = 0;
    for (int x = 0; x < card.width(); ++x)
        dark += qGray(card.pixel(x, card.height() / 2 - 4)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 0);
    // Stepping on past it works as before.
    QTest::keyClick(w.get(), Qt::Key_Right);
    ASSERT_TRUE(waitForPicture(*w));
    EXPECT_TRUE(w->canvas()->hasPicture());
}

TEST_F(PhotoViewTest, PhotographsAreShownUpright) {
    readtest::TempFolder temp;
    readtest::writeSjisXml(temp.path() / "PHOTO.XML",
                           "<photodata><写真情報><写真ファイル名>P0000001.JPG</写真ファイル名>"
                           "<写真タイトル>縦位置で撮影</写真タイトル></写真情報></photodata>");
    phototest::writeFile(temp.path() / "PIC" / "P0000001.JPG", phototest::quarterJpeg(400, 200, 6));
    auto w = openShown(temp.path());
    ASSERT_TRUE(waitForPicture(*w));
    EXPECT_EQ(w->canvas()->sourceSize(), QSize(200, 400));
    const QImage shown = w->canvas()->picture().toImage();
    ASSERT_EQ(shown.size(), QSize(200, 400));
    // Turned a quarter clockwise: the stored bottom-left (green) is now at the top left.
    const QColor topLeft = shown.pixelColor(50, 100);
    EXPECT_GT(topLeft.green(), 120);
    EXPECT_LT(topLeft.red(), 100);
}

TEST_F(PhotoViewTest, ZoomAndPanKeepThePictureInView) {
    auto w = openShown(kSamplePhoto);
    ASSERT_TRUE(waitForPicture(*w));
    photoview::PhotoCanvas* c = w->canvas();
    EXPECT_TRUE(c->isFitted());
    const double fit = c->scale();
    QTest::keyClick(w.get(), Qt::Key_1);
    EXPECT_DOUBLE_EQ(c->scale(), 1.0);
    // Zooming beyond the decoded picture asks for a sharper one, which replaces it in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->picture().width() == 1024; }, 10000));
    EXPECT_DOUBLE_EQ(c->scale(), 1.0);
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(c, QPoint(5000, 5000));
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(5000, 5000));
    const QRectF r = c->pictureRect();
    EXPECT_TRUE(r.intersects(QRectF(c->rect()))) << "dragged out of sight";
    QTest::keyClick(w.get(), Qt::Key_F);
    EXPECT_TRUE(c->isFitted());
    EXPECT_DOUBLE_EQ(c->scale(), fit);
}

TEST_F(PhotoViewTest, WindowGeometryIsRestoredExactly) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect placed;
        bool exact; // restored where it was; otherwise moved back onto the screen
    };
    const Case cases[] = {
        {"on screen", QRect(120, 90, 640, 480), true},
        {"above and right of the screen", QRect(screen.right() + 500, -300, 600, 450), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Where the window was when it last closed.
            auto store = CreateExtRegistry("WinPos\\frmPhotoView");
            store->WriteInteger("Left", c.placed.left());
            store->WriteInteger("Top", c.placed.top());
            store->WriteInteger("Width", c.placed.width());
            store->WriteInteger("Height", c.placed.height());
            store->WriteInteger("WindowState", 0);
        }
        QRect first;
        for (int round = 0; round < 3; ++round) { // no creeping from one start to the next
            PhotoViewWindow w;
            w.open(kSamplePhoto);
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            if (round == 0)
                first = w.geometry();
            EXPECT_EQ(w.geometry(), first) << round;
            EXPECT_EQ(w.size(), c.placed.size());
            if (c.exact) {
                EXPECT_EQ(w.geometry(), c.placed);
            } else {
                // The title bar is within reach: the frame's top on the screen, its right part too.
                EXPECT_EQ(w.frameGeometry().top(), screen.top());
                EXPECT_LE(w.frameGeometry().left(), screen.right() - 40);
            }
            w.close();
        }
    }
}

// The program itself: wrong command lines end with a Japanese message and a non-zero code.
TEST_F(PhotoViewTest, BadArgumentsAreToldAndEndTheProgram) {
    readtest::TempFolder temp;
    fs::create_directories(temp.path() / "EMPTY");
    readtest::writeSjisXml(temp.path() / "BROKEN" / "PHOTO.XML", "<photodata><写真情報>");
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no argument", {}, photoview::kExitUsage, "写真フォルダが指定されていません。"},
        {"two folders",
         {qs(kSamplePhoto), qs(kSamplePhoto)},
         photoview::kExitUsage,
         "一つだけ指定してください"},
        {"no such folder", {qs(temp.path() / "NOWHERE")}, photoview::kExitCannotShow, "が見つかりません。"},
        {"no management file",
         {qs(temp.path() / "EMPTY")},
         photoview::kExitCannotShow,
         "PHOTO.XML がありません。"},
        {"unreadable file",
         {qs(temp.path() / "BROKEN")},
         photoview::kExitCannotShow,
         "を読み込めませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", qs(temp.path() / "config"));
        p.setProcessEnvironment(env);
        p.start(VERITAN_PHOTOVIEW_EXE, c.arguments);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8(c.message)));
    }
}

// The workstation ends the viewer it started by its process handle; the viewer closes as the user would
// close it, and remembers where its window was.
TEST_F(PhotoViewTest, EndingTheProcessClosesTheWindowNormally) {
    readtest::TempFolder temp;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", qs(temp.path() / "config"));
    p.setProcessEnvironment(env);
    p.start(VERITAN_PHOTOVIEW_EXE, {qs(kSamplePhoto)});
    ASSERT_TRUE(p.waitForStarted(10000));
    EXPECT_FALSE(p.waitForFinished(2000)) << "the viewer ended by itself";
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const fs::path ini = temp.path() / "config" / "Varnel" / "Veritan.ini";
    ASSERT_TRUE(fs::exists(ini));
    std::ifstream in(ini);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("frmPhotoView"), std::string::npos) << text;
}

// Ended while it still reads its album (a large one, a slow disc): the viewer is not killed but ends
// normally without a window. The album's file is a pipe here, so the read lasts until the test has sent
// the termination.
TEST_F(PhotoViewTest, EndingTheProcessWhileTheAlbumIsReadEndsItNormally) {
    readtest::TempFolder temp;
    const fs::path folder = temp.path() / "PHOTO";
    fs::copy(kSamplePhoto, folder, fs::copy_options::recursive);
    const std::string album = readFile(folder / "PHOTO.XML");
    fs::remove(folder / "PHOTO.XML");
    ASSERT_EQ(::mkfifo((folder / "PHOTO.XML").c_str(), 0600), 0);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", qs(temp.path() / "config"));
    p.setProcessEnvironment(env);
    p.start(VERITAN_PHOTOVIEW_EXE, {qs(folder)});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Opening the pipe for writing succeeds once the viewer has opened it for reading.
    int fd = -1;
    for (int i = 0; i < 1000 && fd < 0 && p.state() == QProcess::Running; ++i) {
        fd = ::open((folder / "PHOTO.XML").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            QThread::msleep(10);
    }
    ASSERT_GE(fd, 0) << "the viewer never read its album";
    p.terminate();
    QThread::msleep(200); // the signal is delivered while the read waits
    ::fcntl(fd, F_SETFL, 0);
    // A viewer that was killed has closed the pipe: the write then fails instead of ending this process.
    struct IgnorePipe {
        void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { std::signal(SIGPIPE, old); }
    } ignorePipe;
    for (std::size_t done = 0; done < album.size();) {
        const ssize_t n = ::write(fd, album.data() + done, album.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
} // namespace veritan
