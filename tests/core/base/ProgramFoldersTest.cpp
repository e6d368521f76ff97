/*
 * Tests the functions that place the program's folders: program data beside the executable or in
 * an installed share folder, owner data by kind, the per-user work root, and one numbered InspWork
 * folder per process. The fixture points the executable folder and the work root into a scratch
 * folder and clears both hooks afterwards, so later tests see the normal lookups. Several tests
 * fork child processes to check the instance lock and folder ownership across processes, including
 * a child killed before it can clean up. A last test reads the media number and count from an
 * index document.
 */
#include "base/ProgramFolders.h"

#include "TempDir.h"
#include "base/Xml.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace veritan;
using veritan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Redirects the executable folder and the work root into a scratch folder for one test.
class ProgramFoldersTest : public ::testing::Test {
protected:
    // The bin folder is not created. With neither candidate data folder present, the program
    // folder still names the one beside the executable.
    void SetUp() override {
        setExecutableFolderForTesting(dir.path() / "bin");
        setWorkRootForTesting(dir.path() / "root");
        fs::create_directories(dir.path() / "root");
    }
    void TearDown() override {
        // Empty paths clear the hooks, so the next test in this process gets the normal lookups.
        setExecutableFolderForTesting({});
        setWorkRootForTesting({});
    }
    fs::path workRoot() const { return dir.path() / "root"; }
    TempDir dir;
};

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // Any earlier value is kept so the destructor can restore it, and a null value unsets the
    // variable for the scope. Only the name pointer is stored, so the name must outlive the
    // object; the tests pass string literals.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST_F(ProgramFoldersTest, ProgramFoldersHangBelowTheExecutable) {
    // Removing the environment override leaves the executable-folder hook alone to decide.
    ScopedEnv noProgramFolder("VERITAN_PROGRAM_FOLDER", nullptr);
    fs::path program = dir.path() / "bin" / "Veritan";
    EXPECT_EQ(ProgramFolder(), program);
    EXPECT_EQ(BinFolder(), program / "BIN");
    struct Case {
        uint8_t kind;
        fs::path expected;
    } cases[] = {
        {1, program / "OwnerDat" / "Zarad"},
        {2, program / "OwnerDat" / "Agri"},
        {3, program / "OwnerDat" / "Harbor"},
        {0, program / "OwnerDat"},
        {4, program / "OwnerDat"},
        {255, program / "OwnerDat"},
    };
    // Kinds 1 to 3 each get their own subfolder, and 0, 4 and 255 fall back to OwnerDat itself.
    for (const auto& c : cases)
        EXPECT_EQ(OwnerDataFolder(c.kind), c.expected) << int(c.kind);

    // While the hook is set it beats the variable. The variable takes effect only after the hook
    // is cleared, with BIN below it.
    ScopedEnv programFolder("VERITAN_PROGRAM_FOLDER", "/opt/veritan-data");
    EXPECT_EQ(BinFolder(), program / "BIN"); // the test hook wins
    setExecutableFolderForTesting({});
    EXPECT_EQ(BinFolder(), fs::path("/opt/veritan-data") / "BIN");
}

// A build tree keeps the data beside the executables, an installation in share/veritan of its prefix.
TEST_F(ProgramFoldersTest, ProgramDataOfABuildTreeAndOfAnInstalledPrefix) {
    ScopedEnv noProgramFolder("VERITAN_PROGRAM_FOLDER", nullptr);
    const fs::path bin = dir.path() / "prefix" / "bin";
    const fs::path beside = bin / "Veritan";
    const fs::path installed = dir.path() / "prefix" / "share" / "veritan";
    struct Case {
        const char* name;
        bool besideExists;
        bool installedExists;
        fs::path expected;
    } cases[] = {
        {"build tree", true, false, beside},
        {"installed prefix", false, true, installed},
        {"both: the copy beside the executable wins", true, true, beside},
        {"neither: the folder beside is named", false, false, beside},
    };
    for (const auto& c : cases) {
        // Each case rebuilds the prefix from scratch, so folders left by the previous case cannot
        // affect the choice.
        fs::remove_all(dir.path() / "prefix");
        fs::create_directories(bin);
        if (c.besideExists)
            fs::create_directories(beside);
        if (c.installedExists)
            fs::create_directories(installed / "OwnerDat");
        EXPECT_EQ(ProgramFolderBeside(bin), c.expected) << c.name;
        // Once the hook points at this bin, OwnerDataFolder follows the same choice as
        // ProgramFolderBeside.
        setExecutableFolderForTesting(bin);
        EXPECT_EQ(OwnerDataFolder(1), c.expected / "OwnerDat" / "Zarad") << c.name;
    }
    // A file, not a folder, named like the data folder does not count as the data.
    fs::remove_all(dir.path() / "prefix");
    fs::create_directories(bin);
    // A plain file sits at the beside path while the installed folder exists without OwnerDat. The
    // installed folder is still chosen, so only a folder at the beside path counts.
    std::ofstream(beside).put('x');
    fs::create_directories(installed);
    EXPECT_EQ(ProgramFolderBeside(bin), installed);
}

TEST(WorkRoot, FollowsTheUsersDataFolder) {
    // This is a plain test without the fixture, so it clears the work-root hook itself.
    setWorkRootForTesting({});
    ScopedEnv noOverride("VERITAN_WORK_ROOT", nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/home/inspector/.data");
        // An absolute XDG_DATA_HOME is used as the base, otherwise HOME/.local/share is used. The
        // same two subfolders follow either base.
        EXPECT_EQ(WorkRootFolder(), fs::path("/home/inspector/.data/VARNEL/Veritan"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/inspector");
        EXPECT_EQ(WorkRootFolder(), fs::path("/home/inspector/.local/share/VARNEL/Veritan"));
    }
    {
        // A relative XDG_DATA_HOME is treated as if it were unset.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        ScopedEnv home("HOME", "/home/inspector");
        EXPECT_EQ(WorkRootFolder(), fs::path("/home/inspector/.local/share/VARNEL/Veritan"));
    }
    // VERITAN_WORK_ROOT replaces the whole path, with nothing appended.
    ScopedEnv redirected("VERITAN_WORK_ROOT", "/tmp/veritan-e2e");
    EXPECT_EQ(WorkRootFolder(), fs::path("/tmp/veritan-e2e"));
}

TEST_F(ProgramFoldersTest, WorkFolderNameIsChosenOnceAfterTheExistingOnes) {
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    } cases[] = {
        {{"InspWork", "InspWork (7)"}, "InspWork (8)"},
        {{"InspWork"}, "InspWork (2)"},
        {{}, "InspWork"},
    };
    for (const auto& c : cases) {
        fs::remove_all(workRoot());
        for (const auto& name : c.existing)
            fs::create_directories(workRoot() / name);
        // Forgetting the remembered name makes each case choose again from the folders present.
        // The new number is one past the highest found, not the first gap: InspWork and InspWork
        // (7) give (8), and a bare InspWork gives (2).
        resetWorkFolderForTesting();
        EXPECT_EQ(WorkFolder(), workRoot() / c.expected);
    }
    // Deleting and re-creating keeps the name for the rest of the process.
    fs::path chosen = WorkFolder();
    fs::create_directories(chosen);
    fs::remove_all(chosen);
    fs::create_directories(workRoot() / "InspWork (40)");
    EXPECT_EQ(WorkFolder(), chosen);
}

TEST_F(ProgramFoldersTest, StaleFoldersAreDeletedOnlyByAnInstanceThatIsAlone) {
    auto makeLeftovers = [&] {
        // The leftovers include a lower-case variant, an unrelated folder and a file named like a
        // work folder, so the test shows exactly what the clean-up matches.
        fs::create_directories(workRoot() / "InspWork" / "PHOTO");
        fs::create_directories(workRoot() / "InspWork (2)");
        fs::create_directories(workRoot() / "inspwork (3)");
        fs::create_directories(workRoot() / "Other");
        dir.writeBytes("root/InspWork.txt", "a file, not a folder");
    };
    makeLeftovers();
    // No lock is held yet, so no other instance is seen.
    EXPECT_FALSE(InstanceLock::otherInstanceRunning());
    {
        InstanceLock running; // the first instance, still working in its folders
        ASSERT_TRUE(running.held());
        EXPECT_TRUE(InstanceLock::otherInstanceRunning());

        // A second lock in the same process is held too but is not first. StartInstance on it must
        // leave the leftovers, because the first instance may still be using them.
        InstanceLock second;
        EXPECT_TRUE(second.held());
        EXPECT_FALSE(second.wasFirst());
        StartInstance(second);
        EXPECT_TRUE(fs::exists(workRoot() / "InspWork" / "PHOTO"));
        EXPECT_TRUE(fs::exists(workRoot() / "InspWork (2)"));
    }
    // Both ended: the next start is alone and clears every leftover InspWork folder.
    EXPECT_FALSE(InstanceLock::otherInstanceRunning());
    // With both locks gone the next lock is first. Its StartInstance removes every InspWork folder
    // whatever its case, but keeps Other and the text file.
    InstanceLock next;
    EXPECT_TRUE(next.wasFirst());
    StartInstance(next);
    EXPECT_FALSE(fs::exists(workRoot() / "InspWork"));
    EXPECT_FALSE(fs::exists(workRoot() / "InspWork (2)"));
    EXPECT_FALSE(fs::exists(workRoot() / "inspwork (3)"));
    EXPECT_TRUE(fs::exists(workRoot() / "Other"));
    EXPECT_TRUE(fs::exists(workRoot() / "InspWork.txt"));
}

TEST_F(ProgramFoldersTest, ACrashedInstanceReleasesTheLock) {
    int ready[2];
    // The pipe makes the parent wait until the child holds the lock before checking it from
    // outside.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        char ok = lock.held() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause(); // killed by the parent: no destructor runs
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    // The child's lock is visible from the parent process.
    EXPECT_TRUE(InstanceLock::otherInstanceRunning());
    // SIGKILL ends the child without running destructors. After waitpid the lock is free anyway,
    // which shows the lock ends with the process rather than with any clean-up step.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(InstanceLock::otherInstanceRunning());
    InstanceLock after;
    EXPECT_TRUE(after.wasFirst());
}

TEST_F(ProgramFoldersTest, AWorkFolderIsKeptWhileItsOwnerRunsAndGoesWhenItEnds) {
    // Each child owns a work folder with a file in it and reports its path; `finishing` children end
    // normally when told, the others are killed.
    struct Child {
        pid_t pid = -1;
        int toChild[2]{};
        int fromChild[2]{};
        fs::path folder;
    };
    // Each child creates its work folder, writes one file in it and sends the folder path through
    // a pipe. The parent takes the path from a single read of at most 4096 bytes.
    auto start = [](bool finishing) {
        Child c;
        EXPECT_EQ(pipe(c.toChild), 0);
        EXPECT_EQ(pipe(c.fromChild), 0);
        c.pid = fork();
        if (c.pid == 0) {
            const fs::path folder = WorkFolder();
            fs::create_directories(folder);
            std::ofstream(folder / "INDEX_C.XML") << "<a/>";
            const std::string text = folder.string();
            (void)!write(c.fromChild[1], text.data(), text.size());
            close(c.fromChild[1]);
            char go = 0;
            // A child that is not finishing waits here until it is killed, so it never reaches
            // ReleaseWorkFolder.
            if (!finishing)
                pause();
            (void)!read(c.toChild[0], &go, 1);
            ReleaseWorkFolder();
            _exit(0);
        }
        // The parent closes its copy of the write end, so the read can end at end-of-file instead
        // of waiting for a writer that will never write.
        close(c.fromChild[1]);
        char buffer[4096];
        const ssize_t n = read(c.fromChild[0], buffer, sizeof buffer);
        c.folder = std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        return c;
    };
    auto waitFor = [](Child& c) {
        int status = 0;
        waitpid(c.pid, &status, 0);
        // fromChild[1] was already closed right after the fork, so only the remaining three ends
        // are closed here.
        for (int fd : {c.toChild[0], c.toChild[1], c.fromChild[0]})
            close(fd);
    };

    // A folder with no live owner and a lock file with no folder both count as stale, and both go
    // at the first clean-up.
    fs::create_directories(workRoot() / "InspWork (9)" / "PHOTO"); // left by an earlier crash
    dir.writeBytes("root/InspWork (12).lock", "");

    Child ending = start(true);
    Child crashing = start(false);
    ASSERT_TRUE(fs::exists(ending.folder / "INDEX_C.XML"));
    ASSERT_TRUE(fs::exists(crashing.folder / "INDEX_C.XML"));
    EXPECT_NE(ending.folder, crashing.folder);
    // WorkFolderOwned is true while the process that owns the folder is alive.
    EXPECT_TRUE(WorkFolderOwned(ending.folder));

    // A clean-up while both run, as a window started meanwhile does it, leaves their folders alone.
    DeleteStaleWorkFolders();
    EXPECT_TRUE(fs::exists(ending.folder / "INDEX_C.XML"));
    EXPECT_TRUE(fs::exists(crashing.folder / "INDEX_C.XML"));
    EXPECT_FALSE(fs::exists(workRoot() / "InspWork (9)"));
    EXPECT_FALSE(fs::exists(workRoot() / "InspWork (12).lock"));
    // After the clean-up, this process picks a name of its own, distinct from both children's
    // names.
    const fs::path mine = WorkFolder();
    EXPECT_NE(mine, ending.folder);
    EXPECT_NE(mine, crashing.folder);

    // Ending normally removes the folder; a crashed owner's folder is stale and goes at the next clean-up.
    (void)!write(ending.toChild[1], "x", 1);
    waitFor(ending);
    EXPECT_FALSE(fs::exists(ending.folder));
    EXPECT_FALSE(fs::exists(fs::path(ending.folder.string() + ".lock")));
    // The killed child's folder stays on disc but is no longer owned, so the next clean-up removes
    // it.
    kill(crashing.pid, SIGKILL);
    waitFor(crashing);
    EXPECT_FALSE(WorkFolderOwned(crashing.folder));
    EXPECT_TRUE(fs::exists(crashing.folder));
    DeleteStaleWorkFolders();
    EXPECT_FALSE(fs::exists(crashing.folder));
    // Every entry left must begin with this process's folder name.
    for (const auto& entry : fs::directory_iterator(workRoot()))
        EXPECT_EQ(entry.path().filename().string().rfind(mine.filename().string(), 0), 0u)
            << "only this process's lock is left: " << entry.path();
    ReleaseWorkFolder();
    EXPECT_TRUE(fs::is_empty(workRoot()));
}

TEST(MediaNumbers, ReadFromTheFirstChildOfTheIndexFile) {
    struct Case {
        const char* what;
        const char* xml;
        int count;
        int number;
    } cases[] = {
        {"both present",
         "<constdata><基礎情報><メディア番号>2</メディア番号><メディア総枚数>3</メディア総枚数></基礎情報></"
         "constdata>",
         3, 2},
        {"not integers",
         "<c><基礎情報><メディア番号>二</メディア番号><メディア総枚数>3枚</メディア総枚数></基礎情報></c>",
         -1, -1},
        {"empty elements", "<c><基礎情報><メディア番号/><メディア総枚数></メディア総枚数></基礎情報></c>", -1,
         -1},
        {"only the first child is read",
         "<c><工事件名等/><基礎情報><メディア番号>1</メディア番号><メディア総枚数>1</メディア総枚数></"
         "基礎情報></c>",
         -1, -1},
        {"no child at all", "<c/>", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = loadXmlString(c.xml, "INDEX_C.XML");
        // Both values come only from the first child of the root and its named children. Text that
        // is not a whole integer gives -1, and so does a null node.
        EXPECT_EQ(MediaCountOf(file->documentElement()), c.count);
        EXPECT_EQ(MediaNumberOf(file->documentElement()), c.number);
    }
    EXPECT_EQ(MediaCountOf(pugi::xml_node()), -1);
    EXPECT_EQ(MediaNumberOf(pugi::xml_node()), -1);
}
