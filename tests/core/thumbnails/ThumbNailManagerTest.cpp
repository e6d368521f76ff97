// The thumbnail cache: when pictures are made, reused or replaced by placeholders, and who is told.

#include "ImageFixtures.h"

#include "thumbnails/ThumbNailManager.h"

#include <gtest/gtest.h>

#include <optional>

namespace veritan {
namespace {

using testing::TempFolder;

// Measures every text as (characters x size) wide and 2 x size high, and records what is drawn.
class RecordingText : public TextRenderer {
public:
    struct Call {
        std::string text;
        int x, y, size;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;

    int textHeight(int size) override { return 2 * size; }
    int textWidth(std::string_view utf8, int size) override {
        int chars = 0;
        for (unsigned char c : utf8)
            chars += (c & 0xC0) != 0x80;
        return chars * size;
    }
    void drawText(Bitmap&, int x, int y, std::string_view utf8, int size) override {
        calls.push_back({std::string(utf8), x, y, size});
    }
};

struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1; // bounds of the dark pixels, -1 when none
};
Ink inkIn(const Bitmap& b, int fromRow, int toRow) {
    Ink ink;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y).r < 128) {
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

class ThumbNailCache : public ::testing::Test {
protected:
    ThumbNailCache() : manager(std::make_unique<RecordingText>()) {
        manager.AddListener<&ThumbNailCache::pictureRequested>(this);
    }
    void pictureRequested() { ++requests; }
    std::filesystem::path photo(const std::string& name) {
        const auto path = dir / name;
        testing::writeJpeg(path, 320, 240, [](int x, int y) { return testing::photoPixel(x, y); });
        return path;
    }

    TempFolder dir;
    TThumbNailManager manager;
    int requests = 0;
};

TEST_F(ThumbNailCache, PicturesMadeElsewhereAreSharedWithoutDecodingAgain) {
    const auto path = photo("P0000003.JPG");
    const Bitmap* stored = manager.StorePicture(path, Bitmap(120, 85, Rgb{1, 2, 3}));
    EXPECT_EQ(requests, 1); // told once the picture is there
    EXPECT_EQ(manager.Cached(path), stored);
    // The key is the path exactly as given: another spelling is another entry.
    EXPECT_EQ(manager.Cached(dir / "p0000003.JPG"), nullptr);
    // A second background result for the same file keeps the first.
    EXPECT_EQ(manager.StorePicture(path, Bitmap(120, 85)), stored);
    EXPECT_EQ(stored->pixel(0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(manager.Cached(dir / "OTHER.JPG"), nullptr);
    // One placeholder per disc (and one for an unknown disc), made once.
    const Bitmap* placeholder = manager.Placeholder(4, 85, 120);
    ASSERT_NE(manager.Placeholders().Find(4), nullptr);
    EXPECT_EQ(placeholder, &manager.Placeholders().Find(4)->Picture);
    EXPECT_EQ(manager.Placeholder(4, 85, 120), placeholder);
    EXPECT_NE(manager.Placeholder(-1, 85, 120), placeholder);
    EXPECT_EQ(manager.Placeholders().Count(), 2u);
    EXPECT_EQ(manager.Thumbnails().Count(), 1u);
}

TEST(ThumbNailListeners, ToldLastFirstOnceEachAndNeverAfterRemoval) {
    std::vector<std::string> told;
    struct View {
        std::vector<std::string>* told;
        std::string name;
        TThumbNailManager* manager = nullptr;
        View* removes = nullptr;
        void requested() {
            told->push_back(name);
            if (removes)
                manager->RemoveView(removes);
        }
        void other() { told->push_back(name + " other"); }
    };
    TempFolder dir;
    TThumbNailManager manager(std::make_unique<RecordingText>());
    View a{&told, "a"}, b{&told, "b"}, c{&told, "c"};
    manager.AddListener<&View::requested>(&a);
    manager.AddListener<&View::requested>(&b);
    manager.AddListener<&View::requested>(&b); // already there
    manager.AddListener<&View::other>(&b);
    manager.AddListener<&View::requested>(&c);
    c.manager = &manager;
    c.removes = &a; // c, told first, removes a before its turn
    manager.StorePicture(dir / "A.JPG", Bitmap(120, 85));
    EXPECT_EQ(told, (std::vector<std::string>{"c", "b other", "b"}));

    told.clear();
    manager.RemoveListener<&View::other>(&b);
    manager.StorePicture(dir / "B.JPG", Bitmap(120, 85));
    EXPECT_EQ(told, (std::vector<std::string>{"c", "b"}));
}

TEST(ThumbNailPlaceholders, LinesCentredAboveAndBelowTheMiddle) {
    const struct {
        int mediaNo;
        std::vector<RecordingText::Call> expected;
    } cases[] = {
        {-1, {{"ファイルが", 35, 22, 10}, {"見つかりません。", 20, 42, 10}}},
        {2, {{"メディア番号", 30, 22, 10}, {"2", 50, 42, 20}}},
        {12, {{"メディア番号", 30, 22, 10}, {"12", 40, 42, 20}}},
    };
    for (const auto& c : cases) {
        RecordingText text;
        const Bitmap b = makePlaceholder(c.mediaNo, 120, 85, &text);
        EXPECT_EQ(b.size(), (Size{120, 85}));
        EXPECT_EQ(text.calls, c.expected) << c.mediaNo;
    }
}

TEST(ThumbNailPlaceholders, DrawnWithARealJapaneseFont) {
    FreeTypeTextRenderer text;
    ASSERT_TRUE(text.available()) << "no Japanese font found (install fonts-noto-cjk)";
    for (int mediaNo : {-1, 2}) {
        SCOPED_TRACE(mediaNo);
        const Bitmap b = makePlaceholder(mediaNo, 120, 85, &text);
        const Ink above = inkIn(b, 0, 42), below = inkIn(b, 42, 85);
        ASSERT_GE(above.top, 0);
        ASSERT_GE(below.top, 0);
        EXPECT_GT(above.bottom, 30); // ends near the middle
        EXPECT_LT(below.top, 58);    // starts near the middle (below the large line gap of the font)
        // Centred by advance width: a full-width "。" leaves blank space at the end of its line.
        EXPECT_NEAR((above.left + above.right) / 2.0, 60, 6);
        EXPECT_NEAR((below.left + below.right) / 2.0, 60, 6);
    }
    // The number is drawn twice as large as the caption.
    const Bitmap two = makePlaceholder(2, 120, 85, &text);
    const Ink caption = inkIn(two, 0, 42), number = inkIn(two, 42, 85);
    EXPECT_GT(number.bottom - number.top, 1.5 * (caption.bottom - caption.top));
}

} // namespace
} // namespace veritan
