// veritan-cli thumbnail: pictures written as PPM files and one JSON line per source file.

#include "CliRunner.h"
#include "thumbnails/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::runCli;
using nlohmann::json;

// Every test gets its own temporary folder, and each command runs with its work root inside it.
class ThumbnailCliTest : public ::testing::Test {
protected:
    CliResult cli(const std::vector<std::string>& args) { return runCli(args, temp / "work"); }

    // Each line of standard output must parse as one JSON document; a line that does not parse
    // throws and fails the test.
    static std::vector<json> lines(const std::string& out) {
        std::vector<json> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            result.push_back(json::parse(line));
        return result;
    }

    testing::TempFolder temp;
};

TEST_F(ThumbnailCliTest, WritesEachPictureAndAnErrorLineForACorruptFile) {
    const fs::path photo = temp / "P0000001.JPG";
    testing::writeJpeg(photo, 400, 300, [](int x, int y) { return testing::photoPixel(x, y); });
    const fs::path broken = temp / "BROKEN.JPG";
    // A few header bytes followed by 200 filler bytes, under a .JPG name, so the file cannot be
    // decoded as a picture.
    testing::writeBytes(broken, std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, '\x5A'));
    const fs::path out = temp / "thumbs";

    CliResult r = cli({"thumbnail", photo.string(), broken.string(), "--out-dir", out.string()});
    // Exit code 1 means some files failed, yet every source still gets its own result line, in
    // argument order.
    EXPECT_EQ(r.exitCode, 1) << "one picture could not be made";
    EXPECT_NE(r.err.find("BROKEN.JPG"), std::string::npos) << r.err;
    const std::vector<json> results = lines(r.out);
    ASSERT_EQ(results.size(), 2u) << r.out;

    const json& made = results[0];
    EXPECT_TRUE(made["ok"].get<bool>());
    EXPECT_EQ(made["width"], 120);
    EXPECT_EQ(made["height"], 85);
    // A 400 by 300 picture fits the 120 by 85 box by height: 85 × 400 / 300 = 113.3, giving 113.
    EXPECT_EQ(made["picture_width"], 113); // 4:3 fitted to the box height
    EXPECT_EQ(made["picture_height"], 85);
    const fs::path ppm = made["output"].get<std::string>();
    EXPECT_EQ(ppm, out / "P0000001.JPG.ppm");
    const std::string header = "P6\n120 85\n255\n";
    const std::string bytes = testing::readBytes(ppm);
    // A binary PPM is its text header followed by three bytes per pixel: 120 × 85 × 3 = 30600
    // bytes.
    ASSERT_EQ(bytes.size(), header.size() + 120 * 85 * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    // The picture is 113 wide inside a 120 wide image, so the first pixel lies in the white fill.
    EXPECT_EQ(bytes.substr(header.size(), 3), "\xFF\xFF\xFF") << "a white bar beside the picture";

    const json& failed = results[1];
    EXPECT_FALSE(failed["ok"].get<bool>());
    EXPECT_FALSE(failed.contains("output"));
    EXPECT_FALSE(failed["error"].get<std::string>().empty());
    // Only the good picture's PPM is in the output folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
        << "nothing is left behind for the corrupt file";

    CliResult sized = cli({"thumbnail", photo.string(), "--out-dir", (temp / "big").string(), "--width",
                           "240", "--height", "170"});
    ASSERT_EQ(sized.exitCode, 0) << sized.err;
    // With a 240 by 170 box, 170 × 400 / 300 = 226.7, which becomes 227, so the width is rounded
    // to nearest.
    EXPECT_EQ(lines(sized.out).at(0)["picture_width"], 227);
}

// Each usage error exits with 2, names the offending option in the error text, prints nothing on
// standard output and creates no output folder.
TEST_F(ThumbnailCliTest, BadUsageIsRefusedBeforeAnythingIsWritten) {
    const fs::path photo = temp / "P.JPG";
    testing::writeJpeg(photo, 40, 30, [](int x, int y) { return testing::photoPixel(x, y); });
    const std::string out = (temp / "thumbs").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no output folder", {"thumbnail", photo.string()}, "--out-dir"},
        {"no file", {"thumbnail", "--out-dir", out}, "at least one"},
        {"empty box", {"thumbnail", photo.string(), "--out-dir", out, "--width", "0"}, "--width"},
        {"huge box", {"thumbnail", photo.string(), "--out-dir", out, "--height", "100000"}, "--height"},
        {"not a number", {"thumbnail", photo.string(), "--out-dir", out, "--width", "wide"}, "--width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
} // namespace veritan
