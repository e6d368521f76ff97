// The preview pane: a generated PDF, a photograph and a CAD drawing rendered and checked by their
// pixels, encrypted, broken and hostile files answered with a message, decodes left behind dropped,
// and the keyboard left where the user works.

#include "TestSupport.h"

#include "delivgen/Content.h"
#include "preview/Canvases.h"
#include "preview/PdfPageView.h"
#include "preview/PictureDecoder.h"
#include "preview/PreviewPane.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace veritan;
using namespace veritan::preview;

namespace {

// Each test gets a fresh pane at 900 × 700 and a temporary folder; m_dir is declared before
// m_pane, so the pane is destroyed first and the folder is removed after it.
class PreviewPaneTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pane.resize(900, 700);
        m_pane.show();
        // Waiting until the window is exposed lets later grab() calls read painted pixels rather
        // than an unpainted surface.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    }

    // The path is returned even when the file cannot be opened; the failed EXPECT marks the test
    // failed but lets it continue.
    QString write(const QString& name, const std::string& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
    // The bytes go through std::string, which is built from the array's size, so bytes after an
    // embedded zero are kept, as the binary case needs.
    QString write(const QString& name, const QByteArray& bytes) {
        return write(name, bytes.toStdString());
    }

    // Shows the file and waits until it is on screen (or its message is).
    void show(const QString& path) {
        m_pane.setFile(path);
        // settled() is polled for up to 10 s, and the path is printed on failure; an ASSERT in
        // this helper returns from show only, so the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pane.settled(); }, 10000)) << path;
        // One more event pass lets layout and paint events queued by the last step run before
        // pixels or widget state are read.
        QApplication::processEvents();
    }

    QTemporaryDir m_dir;
    TPreviewPane m_pane;
};

// The distance is the sum of the three channel differences; for example, (240, 20, 10) against red
// gives 15 + 20 + 10 = 45, which is within the default 60.
bool nearColour(QColor c, QColor want, int tolerance = 60) {
    return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) <=
           tolerance;
}

// Counts pixels of roughly the given colour in a region.
int countColour(const QImage& image, QRect region, QColor want, int tolerance = 60) {
    int n = 0;
    // Clipping first keeps a 9 × 9 probe that lies partly off the image from reading outside it;
    // bottom() and right() are inclusive, hence the <= bounds.
    region &= image.rect();
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            n += nearColour(image.pixelColor(x, y), want, tolerance);
    return n;
}

// A JPEG with an EXIF block that says the stored rows must be turned 90° clockwise.
QByteArray jpegWithOrientation(const QImage& stored, int orientation) {
    // The image is first encoded as a plain JPEG in memory, and the EXIF segment is then spliced
    // into it.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    const char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,          // header, IFD at 8
                         1, 0,                                 // one entry
                         0x12, 0x01, 3, 0, 1, 0, 0, 0,         // orientation, SHORT, count 1
                         char(orientation), 0, 0, 0,           // value
                         0, 0, 0, 0};                          // no next IFD
    // An EXIF APP1 payload is the identifier "Exif" and two zero bytes, then the TIFF block; the
    // explicit size 6 keeps both zeros.
    QByteArray app1 = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    // A JPEG segment length counts its own two bytes but not the FF E1 marker: 6 identifier bytes
    // plus the 26-byte TIFF block make 32, so 34 is written, high byte first.
    const int length = int(app1.size()) + 2;
    QByteArray segment;
    segment += char(0xFF);
    segment += char(0xE1);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += app1;
    // The segment goes right after the first two bytes, the start-of-image marker, so it is the
    // first segment a reader meets.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

TEST_F(PreviewPaneTest, DrawingShowsItsCircleUntilItsLayerIsHidden) {
    show(write("002C0PFZ.SFC", gen::makeSfc("002C0PFZ.SFC", "平面図")));
    ASSERT_EQ(m_pane.kind(), PreviewKind::Drawing);
    ASSERT_EQ(m_pane.message(), QString());
    TDrawingCanvas* canvas = m_pane.drawingCanvas();
    ASSERT_NE(canvas->drawing(), nullptr);
    // The generated drawing has two layers, and the second is the one hidden below.
    ASSERT_EQ(m_pane.layerList()->count(), 2);
    EXPECT_EQ(m_pane.layerList()->item(1)->text(), QStringLiteral("構造物"));

    // The circle (blue, radius 40 mm at 210, 160 on an A3 sheet) seen at 45°, away from its centre
    // lines; the frame (black) runs 10 mm inside the sheet's left edge.
    auto pointOnScreen = [&](double xMm, double yMm) {
        // Maps sheet millimetres to canvas pixels: the sheet is fitted into contentRect by the
        // smaller ratio and centred, and y is flipped because drawing y grows upward. For a 420 ×
        // 297 sheet in an 840 × 700 area, the scale is min(2, 2.36) = 2.
        const QRectF content = canvas->contentRect();
        const QSizeF sheet(canvas->drawing()->sheet.width, canvas->drawing()->sheet.height);
        const double scale = std::min(content.width() / sheet.width(), content.height() / sheet.height());
        const QPointF paperTopLeft = content.center() - QPointF(sheet.width() * scale / 2, sheet.height() * scale / 2);
        return QPoint(int(paperTopLeft.x() + xMm * scale), int(paperTopLeft.y() + (sheet.height() - yMm) * scale));
    };
    // 40 · √½ ≈ 28.28, so the probe is at about (238.3, 188.3) mm on the circle.
    const QPoint onCircle = pointOnScreen(210 + 40 * M_SQRT1_2, 160 + 40 * M_SQRT1_2);
    const QPoint onFrame = pointOnScreen(10, 150);
    // A 9 × 9 box around the probe tolerates the rounding of the int conversion and the width of
    // the drawn line.
    const QRect around(onCircle - QPoint(4, 4), QSize(9, 9));
    QImage shot = canvas->grab().toImage();
    EXPECT_GT(countColour(shot, around, QColor(0, 0, 255)), 0) << "the circle is drawn";
    EXPECT_GT(countColour(shot, QRect(onFrame - QPoint(4, 4), QSize(9, 9)), Qt::black), 0) << "the frame is drawn";

    // Unchecking the list item alone must hide the layer; the event pass lets the canvas repaint
    // before the second grab.
    m_pane.layerList()->item(1)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    shot = canvas->grab().toImage();
    EXPECT_EQ(countColour(shot, around, QColor(0, 0, 255)), 0) << "a hidden layer is gone";
    EXPECT_GT(countColour(shot, QRect(onFrame - QPoint(4, 4), QSize(9, 9)), Qt::black), 0)
        << "the other layer stays";
}

TEST_F(PreviewPaneTest, ExchangeFilesShowTheirHeaderFacts) {
    show(write("001C0PLZ.P21", gen::makeP21("001C0PLZ.P21", "位置図")));
    EXPECT_EQ(m_pane.kind(), PreviewKind::Exchange);
    QString text;
    bool found = false;
    // Visible labels that lack one of the three expected facts are gathered into text, which is
    // printed if no label matches.
    for (QLabel* label : m_pane.findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(QStringLiteral("ASSOCIATIVE_DRAUGHTING")) &&
            label->text().contains(QStringLiteral("AP202")) && label->text().contains(QStringLiteral("Joso Kensetsu Co.")))
            found = true;
        else if (label->isVisible())
            text += label->text();
    EXPECT_TRUE(found) << text;
}

TEST_F(PreviewPaneTest, PdfPagesRenderAndSearchHitsAreFound) {
    show(write("DOC.PDF", gen::makePdf("DOC.PDF", "Sample document of the generator.\nSecond line")));
    ASSERT_EQ(m_pane.kind(), PreviewKind::Pdf);
    ASSERT_EQ(m_pane.message(), QString());
    EXPECT_EQ(m_pane.pdfDocument()->pageCount(), 1);
    // The page is white paper with dark text on it.
    QImage shot = m_pane.pdfView()->viewport()->grab().toImage();
    // The probe covers the middle half of the width, from 8 px down to a third of the height,
    // where the top of the fitted page lies.
    const QRect paper(shot.width() / 4, 8, shot.width() / 2, shot.height() / 3);
    // A tolerance of 10 means near-pure white, and more than half the probe must be paper.
    EXPECT_GT(countColour(shot, paper, Qt::white, 10), paper.width() * paper.height() / 2);
    // A loose tolerance of 200 also counts grey, antialiased glyph pixels as dark text; at least
    // 20 are needed anywhere in the viewport.
    EXPECT_GT(countColour(shot, QRect(0, 0, shot.width(), shot.height()), Qt::black, 200), 20);

    m_pane.searchField()->setText(QStringLiteral("Second"));
    QTest::keyClick(m_pane.searchField(), Qt::Key_Return);
    // The search model fills after the key press, so its first row is waited for, up to 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pane.pdfSearch()->rowCount({}) > 0; }, 5000));
    EXPECT_EQ(m_pane.pdfSearch()->resultAtIndex(0).page(), 0);
    // The hit is painted over the text in the highlight colour.
    QApplication::processEvents();
    shot = m_pane.pdfView()->viewport()->grab().toImage();
    // More than 10 pixels near the highlight colour, with a wide tolerance of 90, count as the
    // painted hit.
    EXPECT_GT(countColour(shot, shot.rect(), QColor(255, 190, 110), 90), 10);
}

TEST_F(PreviewPaneTest, PdfThatCannotBeShownSaysWhy) {
    const std::string good = gen::makePdf("A.PDF", "text");
    // Encrypted with a user password: the empty password does not open it.
    std::string encrypted = good;
    const std::string trailer = "trailer\n<< ";
    // The encryption dictionary and a file ID are spliced into the trailer dictionary right after
    // its opening brackets, so the objects stay as they were but the file declares standard
    // encryption.
    encrypted.replace(encrypted.find(trailer), trailer.size(),
                      trailer + "/Encrypt << /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, 'A') +
                          "> /U <" + std::string(64, '7') + "> >> /ID [<0123456789ABCDEF0123456789ABCDEF>"
                          "<0123456789ABCDEF0123456789ABCDEF>] ");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Each file must be answered with a message naming its reason: a password for the encrypted
    // file, and broken for a file cut after 40 bytes, for text that is no PDF, and for zero bytes.
    const Case cases[] = {
        {"ENC.PDF", encrypted, "パスワード"},
        {"CUT.PDF", good.substr(0, 40), "壊れている"},
        {"NOT.PDF", "just text, not a PDF", "壊れている"},
        {"EMPTY.PDF", "", "壊れている"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this iteration.
        SCOPED_TRACE(c.name);
        show(write(c.name, c.bytes));
        EXPECT_TRUE(m_pane.message().contains(QString::fromUtf8(c.says))) << m_pane.message();
    }
}

TEST_F(PreviewPaneTest, PhotographsStandUprightAndTiffPagesCanBeChosen) {
    // Stored 200 x 100: left half red, right half blue; orientation 6 turns it upright to 100 x 200
    // with red on top.
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The left 100 columns are painted red over the blue fill, which makes two halves of 100 ×
    // 100.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            stored.setPixelColor(x, y, Qt::red);
    show(write("P0000001.JPG", jpegWithOrientation(stored, 6)));
    ASSERT_EQ(m_pane.kind(), PreviewKind::Picture);
    ASSERT_EQ(m_pane.message(), QString());
    const QImage& image = m_pane.pictureCanvas()->image();
    // Width and height are swapped from the stored 200 × 100, which shows that the orientation was
    // applied.
    ASSERT_EQ(m_pane.pictureCanvas()->sourceSize(), QSize(100, 200));
    // A fifth of the way down lies in the red half of the upright image, and four fifths in the
    // blue half.
    EXPECT_TRUE(nearColour(image.pixelColor(image.width() / 2, image.height() / 5), Qt::red));
    EXPECT_TRUE(nearColour(image.pixelColor(image.width() / 2, image.height() * 4 / 5), Qt::blue));
    // On screen: fitted into the pane, red above blue.
    const QImage shot = m_pane.pictureCanvas()->grab().toImage();
    const QRect r = m_pane.pictureCanvas()->contentRect().toRect();
    // In the 900 × 700 pane the 200-row picture must be enlarged, and more than 400 rows shows it
    // is scaled to fit rather than shown at its own size.
    EXPECT_GT(r.height(), 400);
    EXPECT_TRUE(nearColour(shot.pixelColor(r.center().x(), r.top() + r.height() / 5), Qt::red));
    EXPECT_TRUE(nearColour(shot.pixelColor(r.center().x(), r.bottom() - r.height() / 5), Qt::blue));

    // PNG goes through its own reader (GIF too; Qt writes no GIF to make one here).
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(Qt::green);
    for (const char* format : {"PNG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(green.save(&buffer, format)) << format;
        show(write(QStringLiteral("G.") + QString::fromLatin1(format), bytes));
        EXPECT_EQ(m_pane.pictureCanvas()->sourceSize(), QSize(64, 48)) << format;
        EXPECT_TRUE(nearColour(m_pane.pictureCanvas()->image().pixelColor(10, 10), Qt::green)) << format;
    }
}

TEST_F(PreviewPaneTest, HostileFilesAreRefusedWithoutExhaustingMemory) {
    // A JPEG header that declares 65000 x 65000 pixels (about 12 GB decoded).
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG");
    // FF C0 is the baseline start-of-frame marker; two length bytes and a precision byte follow
    // it, so offsets 5–6 hold the height and 7–8 the width, both big-endian. A missing marker
    // gives −1 and stops the test.
    const int sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // 65000 >> 8 is 253 and 65000 & 0xFF is 232, and 253 · 256 + 232 = 65000.
    jpeg[sof + 5] = char(65000 >> 8);
    jpeg[sof + 6] = char(65000 & 0xFF);
    jpeg[sof + 7] = char(65000 >> 8);
    jpeg[sof + 8] = char(65000 & 0xFF);
    show(write("HUGE.JPG", jpeg));
    EXPECT_TRUE(m_pane.message().contains(QStringLiteral("大きすぎる"))) << m_pane.message();

    // A PDF whose page tree names one page a million times.
    std::string kids;
    // A million six-character references "3 0 R " make exactly 6,000,000 characters, so the string
    // grows once.
    kids.reserve(6'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        kids += "3 0 R ";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count 1000000 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // Each offset is taken before its object is appended, so it is the byte position of its "obj"
    // header that the cross-reference table must give.
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Subsection "0 4" covers the free entry 0 and objects 1 to 3, matching /Size 4.
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, n, a space and the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref gives the byte position of the word xref, which was recorded before the table was
    // appended.
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Loading reads the page tree on a worker: the window's event loop never waits for it.
    const QString million = write("MILLION.PDF", pdf);
    m_pane.setFile(million);
    // The check comes straight after setFile, before any event pass, so a pane that read the page
    // tree inside setFile would already be settled.
    EXPECT_FALSE(m_pane.settled()) << "setFile returns before the page tree is read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pane.settled(); }, 60000));
    // A refusal with a message also passes; the layout checks run only when the pane chose to show
    // the file.
    if (m_pane.message().isEmpty()) {
        // Shown: laid out without touching every page, and the first page is on screen.
        EXPECT_GT(m_pane.pdfDocument()->pageCount(), TPdfPageView::kExactLayoutPages);
        EXPECT_EQ(m_pane.pdfView()->currentPage(), 0);
        // Index 999 999 is the last of the million pages; any current page above 999 000 is
        // accepted rather than the exact one.
        m_pane.pdfView()->goToPage(999'999);
        EXPECT_GT(m_pane.pdfView()->currentPage(), 999'000);
    }
}

TEST_F(PreviewPaneTest, TextFilesInEitherEncodingAndOtherFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* shows;
    };
    const Case cases[] = {
        {"A.TXT", QByteArray("\x8C\x9F\x8D\xB8\x8D\xCF\x82\xDD"), "検査済み"},    // Shift_JIS
        {"B.CSV", QByteArray("\xEF\xBB\xBF検査済み,1"), "検査済み,1"},              // UTF-8 with BOM
        {"C.SAF", QByteArray("属性 表示"), "属性 表示"},                            // UTF-8
        {"D.DAT", QByteArray("plain\r\nlines\r\n"), "plain"},                        // unknown type, text inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(write(c.name, c.bytes));
        EXPECT_EQ(m_pane.kind(), PreviewKind::Text);
        EXPECT_TRUE(m_pane.textView()->toPlainText().startsWith(QString::fromUtf8(c.shows)))
            << m_pane.textView()->toPlainText();
    }
    // The length 11 is given because the bytes begin with a zero, where a plain C-string
    // constructor would stop and give an empty array.
    show(write("E.DAT", QByteArray("\x00\x01\x02\x03 binary", 11)));
    EXPECT_EQ(m_pane.kind(), PreviewKind::Other);
    // This file is never written, so the pane must report it as not found.
    show(m_dir.filePath("GONE.PDF"));
    EXPECT_TRUE(m_pane.message().contains(QStringLiteral("見つかりません")));
}

TEST_F(PreviewPaneTest, DecodesLeftBehindAreDroppedAndOnlyTheLastOneArrives) {
    // Large photographs keep each decode busy while all thirty setFile calls come in, with no
    // event pass between them.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("P%1.JPG").arg(i, 7, 10, QLatin1Char('0')));
        photo.save(path, "JPEG", 90);
        paths << path;
    }
    // The spy counts every decoded signal from here on, including any for files that were already
    // left behind.
    QSignalSpy arrived(m_pane.decoder(), &TPictureDecoder::decoded);
    for (const QString& path : paths)
        m_pane.setFile(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pane.settled(); }, 10000));
    // Waiting for the decoder and running events once more leaves no late result queued when the
    // count is checked.
    m_pane.decoder()->waitForDone();
    QApplication::processEvents();
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(m_pane.file(), paths.last());
    // dropped() above zero shows that earlier requests were discarded.
    EXPECT_GT(m_pane.decoder()->dropped(), 0);
}

TEST_F(PreviewPaneTest, ShowingAFileLeavesTheFocusWhereItWas) {
    // The line edit is its own top-level window, and the pane shows three different kinds of file
    // while it holds focus.
    QLineEdit list; // stands for the file list the user arrows through
    list.show();
    list.activateWindow();
    list.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }, 2000));
    show(write("DOC.PDF", gen::makePdf("DOC.PDF", "text")));
    show(write("002C0PFZ.SFC", gen::makeSfc("002C0PFZ.SFC", "図")));
    show(write("T.TXT", std::string("text")));
    // Focus is checked only after all three kinds have been shown, so any kind that takes focus
    // without giving it back fails.
    EXPECT_TRUE(list.hasFocus());
}
