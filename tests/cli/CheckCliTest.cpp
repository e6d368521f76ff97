// veritan-cli check as a script uses it: the bundled sample read with the shipped program data, its
// findings as JSON or text, and the exit code that tells whether any finding is an error.

#include "CliRunner.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::runCli;
using nlohmann::json;

const fs::path kSample = fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction";

class CheckCliTest : public ::testing::Test {
protected:
    CliResult cli(std::vector<std::string> args) {
        args.push_back("--program-folder");
        args.push_back(VERITAN_PROGRAM_DATA);
        return runCli(args, temp.path() / "work");
    }
    // The sample copied, so that a fault can be planted in it.
    fs::path sampleCopy() {
        const fs::path copy = temp.path() / "disc";
        fs::copy(kSample, copy, fs::copy_options::recursive);
        return copy;
    }
    readtest::TempFolder temp;
};

TEST_F(CheckCliTest, CleanSampleExitsZeroWithFindingsOfTheAgreedShape) {
    CliResult result = cli({"check", kSample.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json out = result.json();
    EXPECT_EQ(out["standard"], 52);
    EXPECT_EQ(out["counts"]["error"], 0);
    EXPECT_EQ(out["counts"]["warning"], 0);
    ASSERT_FALSE(out["findings"].empty()); // the photographs' pixel counts, as information
    for (const auto& f : out["findings"]) {
        EXPECT_EQ(f["level"], "info");
        EXPECT_EQ(f["rule"], "photo-picture");
        EXPECT_TRUE(f["file"].is_string());
        EXPECT_TRUE(f["element"].is_null());
        EXPECT_FALSE(f["message"].get<std::string>().empty());
    }
    EXPECT_EQ(out["counts"]["info"], out["findings"].size());

    CliResult fast = cli({"check", kSample.string(), "--no-pictures"});
    ASSERT_EQ(fast.exitCode, 0) << fast.err;
    EXPECT_TRUE(fast.json()["findings"].empty());
}

TEST_F(CheckCliTest, AnErrorExitsThreeAndNamesTheEntity) {
    const fs::path disc = sampleCopy();
    fs::remove(disc / "MEET" / "ORG" / "M0002_01.PDF");
    fs::copy_file(kSample / "PHOTO" / "PIC" / "P0000001.JPG", disc / "PHOTO" / "PIC" / "COPY.JPG");

    CliResult result = cli({"check", disc.string(), "--no-pictures"});
    ASSERT_EQ(result.exitCode, 3) << result.err;
    const json out = result.json();
    EXPECT_EQ(out["counts"]["error"], 1) << result.out; // the missing original
    // The file no management file names, once: not also for a name the photographs' rule refuses.
    EXPECT_EQ(out["counts"]["warning"], 1) << result.out;
    bool missing = false, unreferenced = false;
    for (const auto& f : out["findings"]) {
        if (f["rule"] == "file-missing") {
            missing = true;
            EXPECT_EQ(f["level"], "error");
            const std::string path = f["path"];
            EXPECT_EQ(path.substr(path.rfind('/') + 1), "M0002_01.PDF");
            EXPECT_EQ(path.substr(0, 5), "MEET/");
        }
        if (f["rule"] == "file-unreferenced") {
            unreferenced = true;
            EXPECT_TRUE(f["path"].is_null());
            EXPECT_EQ(f["file"], "PHOTO/PIC/COPY.JPG");
        }
    }
    EXPECT_TRUE(missing && unreferenced) << result.out;

    CliResult text = cli({"check", disc.string(), "--no-pictures", "--text"});
    EXPECT_EQ(text.exitCode, 3);
    EXPECT_NE(text.out.find("エラー\tfile-missing\tMEET/"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("警告\tfile-unreferenced\t[PHOTO/PIC/COPY.JPG]"), std::string::npos) << text.out;
}

TEST_F(CheckCliTest, UsageAndFailuresKeepTheCommonExitCodes) {
    EXPECT_EQ(cli({"check"}).exitCode, 2);
    EXPECT_EQ(cli({"check", kSample.string(), "--txt"}).exitCode, 2);
    EXPECT_EQ(cli({"check", kSample.string(), "--threads", "x"}).exitCode, 2);
    EXPECT_EQ(cli({"check", (temp.path() / "nothing").string()}).exitCode, 1);
}

} // namespace
} // namespace veritan
