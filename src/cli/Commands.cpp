/*
 * Dispatches veritan-cli's subcommands and turns their outcomes into exit codes. runCommandLine
 * sets up interrupt handling and runs runCommand. runCommand parses the line, answers version and
 * help itself, applies --program-folder and hands off to one cmd function; it then maps each kind
 * of exception to a message and an exit code. The commands defined here read a deliverable through
 * the session helpers into the shared InspectData and print owners, standards, the entity tree,
 * the folder tree or one entity's management information, or merge its media into a dated folder.
 * During a merge, ScriptedMergeUI answers the merge's questions, and a registered interrupt action
 * deletes what the merge created.
 */
#include "Commands.h"

#include "CheckCommand.h"
#include "CliOptions.h"
#include "EntityJson.h"
#include "HistoryCommands.h"
#include "SearchCommands.h"
#include "ThumbnailCommand.h"

#include "Progress.h"
#include "Session.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "inspection/InspectData.h"
#include "reading/MediaMerge.h"
#include "reading/SetUpRules.h"
#include "standards/Elements.h"
#include "standards/OwnerData.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <set>

namespace veritan::cli {

namespace fs = std::filesystem;

namespace {

constexpr int kExitInterrupted = 130; // as a shell reports a command ended by Ctrl+C

const char* const kUsage =
    "usage: veritan-cli COMMAND [ARGS] [OPTIONS]\n"
    "commands:\n"
    "  owners                      list the ordering organisations\n"
    "  standards DIR               the top management file and candidate standards of a deliverable\n"
    "  read DIR                    read a deliverable and print its entity tree as JSON\n"
    "  tree DIR                    the folder tree as indented text\n"
    "  info DIR --entity PATH      the management information of one entity\n"
    "  merge DIR --into PARENT     merge all media into one dated folder\n"
    "  search DIR [--keyword K] [--file-name F] [--match-case] [--scope PATH | --all]\n"
    "                              files found by management information and file name\n"
    "  relations DIR --entity PATH --type meet|drawing|photo\n"
    "                              the related documents of a document (--has-relations: only whether\n"
    "                              it has any)\n"
    "  history DIR [--import CSV]... [--set PATH=STATE[:COMMENT]]... [--filter 0|1|2] [--export CSV]\n"
    "          [--inspector NAME] [--date YYYY/MM/DD] [--no-line-name] [--no-term] [--no-date]\n"
    "          [--no-inspector]\n"
    "                              imports and settings in the order given, then the inspection\n"
    "                              history (STATE: 0 －, 1 検査済, 2 指摘あり)\n"
    "  report DIR [history options] --layout\n"
    "                              the printed history report's layout as JSON pages\n"
    "  thumbnail FILE... --out-dir DIR [--width 120] [--height 85]\n"
    "                              thumbnails as PPM files, one JSON line per file\n"
    "  check DIR [--text] [--no-pictures] [--threads N]\n"
    "                              the deliverable check: findings as JSON (--text: one a line)\n"
    "common options: --owner N, --standard CODE, --medium DIR (repeatable), --program-folder DIR\n"
    "  --help, help                this text          --version, version   the version\n"
    "exit codes: 0 success, 1 failure (message on stderr), 2 usage or choice error, 130 interrupted;\n"
    "check: 3 when a finding is an error\n";

// The folder is handed on through VERITAN_PROGRAM_FOLDER, made absolute and overwriting any value
// already set. runCommand calls this before dispatch, so every command sees it.
void applyCommonOptions(const CliOptions& options) {
    if (auto folder = options.value("program-folder")) {
        if (!std::filesystem::is_directory(*folder))
            throw UsageError("--program-folder: '" + *folder + "' is not a folder");
        ::setenv("VERITAN_PROGRAM_FOLDER", std::filesystem::absolute(*folder).c_str(), 1);
    }
}

int cmdOwners(const CliOptions&) {
    Json list = Json::array();
    // Each owner entry becomes one object with name, owner type and sort index, in the order the
    // listing returns them.
    for (const auto& owner : ListOwnerDatas(ProgramFolder() / "OwnerDat"))
        list.push_back(
            {{"name", owner->Name}, {"owner_type", owner->OwnerType}, {"sort_index", owner->SortIndex}});
    std::cout << list.dump(2) << "\n";
    return 0;
}

int cmdStandards(const CliOptions& options) {
    Organisation owner = chooseOrganisation(options);
    fs::path folder = deliverableFolder(options);
    TBooks candidates;
    // The candidates are looked up in the owner data folder that belongs to the chosen
    // organisation's type.
    FindCandidateStandards(folder, OwnerDataFolder(owner.ownerType), candidates);
    Json result;
    result["top_management_file"] = TopManagementFileName(folder);
    result["candidates"] = candidatesToJson(candidates);
    std::cout << result.dump(2) << "\n";
    return 0;
}

int cmdRead(const CliOptions& options) {
    // The read data lands in the shared InspectData; the returned media roots are what file paths
    // are made relative to.
    std::vector<fs::path> roots = readDeliverable(options);
    TInspectData& data = InspectData();
    const TDataInfo& info = data.DataInfo();
    const TConstructionFolder& root = data.ConstructionFolder();
    // Streamed as the tree is walked: a deliverable of tens of thousands of files makes megabytes.
    std::cout.flush();
    // The writer goes straight to C stdout, so std::cout was flushed just before to keep any text
    // it buffered ahead of the tree.
    JsonWriter out(stdout);
    out.beginObject();
    out.key("owner_name");
    out.value(info.OwnerName);
    out.key("books");
    out.beginArray();
    for (const auto& book : info.Books) {
        out.beginObject();
        out.key("kind");
        out.value(static_cast<int>(book->Kind));
        out.key("name");
        out.value(book->Name);
        out.key("history");
        out.value(book->History);
        out.endObject();
    }
    out.endArray();
    out.key("photo_media");
    out.beginArray();
    for (int medium : info.PhotoMedia)
        out.value(medium);
    out.endArray();
    out.key("media_number");
    out.value(MediaNumberOf(root.Node));
    out.key("media_count");
    out.value(MediaCountOf(root.Node));
    out.key("tree");
    writeEntityJson(out, root, roots);
    out.endObject();
    out.raw("\n");
    // A failed flush becomes a CommandError, so the run exits 1 instead of reporting success for a
    // cut-off tree.
    if (!out.flush())
        throw CommandError("the entity tree could not be written out");
    return 0;
}

int cmdTree(const CliOptions& options) {
    readDeliverable(options);
    std::cout << folderTreeText(InspectData().ConstructionFolder());
    return 0;
}

// Sub-categories become nested objects and fields become name, value and need objects; elements of
// any other type are left out.
Json categoryToJson(const TCategory& category) {
    // Categories nest only as deep as a structure file does; recursion is bounded by our own data.
    Json j;
    j["name"] = category.Name;
    Json elements = Json::array();
    for (std::size_t i = 0; i < category.Elements.Count(); ++i) {
        const TCustomElement& element = category.Elements.Items(i);
        if (auto sub = dynamic_cast<const TCategory*>(&element)) {
            elements.push_back(categoryToJson(*sub));
        } else if (auto field = dynamic_cast<const TEdlField*>(&element)) {
            elements.push_back({{"name", field->Name}, {"value", field->Value}, {"need", field->Attr.Need}});
        }
    }
    j["elements"] = elements;
    return j;
}

// The category the information views show for an entity.
int cmdInfo(const CliOptions& options) {
    // An empty path is accepted here, because it names the construction folder.
    auto path = options.value("entity");
    if (!path)
        throw UsageError("info needs --entity PATH (the empty path is the construction folder)");
    readDeliverable(options);
    TInspectData& data = InspectData();
    const TCustomEntity* entity = findEntityByPath(data.ConstructionFolder(), *path);
    if (!entity)
        throw CommandError("no entity at '" + *path + "'");
    TCategory category;
    // The structure string comes from the entity itself if it is a folder, else from the folder
    // that holds it, else it is empty. Files ask for the Org variant and everything else for Base.
    // An entity without a node has nothing to fill, so its category carries only a message as its
    // name, with a prefix for a layer list.
    if (entity->Node) {
        const TEdlFolder* folder = asFolder(entity);
        if (!folder)
            folder = FolderOf(entity);
        std::string structure = folder ? folder->Property.Attr : std::string();
        auto variant = asFile(entity) ? TStructureVariant::Org : TStructureVariant::Base;
        data.InfoManager().FillCategory(entity->Node, structure, category, variant);
    } else {
        category.Name = std::string(dynamic_cast<const TLayerList*>(entity) ? "レイヤリストには" : "") +
                        "管理情報がありません。";
    }
    std::cout << categoryToJson(category).dump(2) << "\n";
    return 0;
}

// The merge's questions answered from the command line: each medium request takes the next --medium
// folder; when they run out the merge is stopped, as Cancel and Yes at the prompt would.
class ScriptedMergeUI : public TMediaMergeUI {
public:
    // m_next indexes the next unused --medium folder. AskForMedium only checks it and SelectFolder
    // consumes it. With two folders, the first two requests get SelectFolder and those folders,
    // and the third gets Cancel.
    explicit ScriptedMergeUI(std::vector<std::string> media) : m_media(std::move(media)) {}

    void ShowMessage(TMessageKind, const std::string& text) override {
        if (interruptRequested())
            return; // the interrupt is told once, at the end
        // Finishing the progress line first keeps the message from landing in the middle of it.
        progress().finish();
        std::cerr << terminalText(text) << "\n";
    }
    bool Confirm(const std::string& text) override {
        progress().finish();
        std::cerr << terminalText(text) << " -> はい\n";
        // Every confirmation is answered yes, and the answer is echoed after the question on
        // stderr.
        return true;
    }
    bool RetryOrCancel(const std::string& text) override {
        progress().finish();
        std::cerr << terminalText(text) << " -> キャンセル\n";
        // Retry is always declined, so a failing step is cancelled instead of repeated.
        return false;
    }
    TMediumAnswer AskForMedium(const std::string& text) override {
        progress().finish();
        std::cerr << terminalText(text) << "\n";
        return m_next < m_media.size() ? TMediumAnswer::SelectFolder : TMediumAnswer::Cancel;
    }
    std::optional<fs::path> SelectFolder(const fs::path&) override {
        if (m_next >= m_media.size())
            return std::nullopt;
        std::error_code ec;
        return fs::absolute(m_media[m_next++], ec);
    }
    void ShowProgress(const TCopyProgress& state) override {
        // The label shows the current medium's position out of the medium count, and the bar runs
        // over that medium's file count.
        progress().start("結合中 " + std::to_string(state.MediaPosition) + "/" +
                             std::to_string(state.MediaMax),
                         state.FileMax);
    }
    void UpdateProgress(const TCopyProgress& state) override {
        progress().update(state.FilePosition, state.FileName);
    }
    void HideProgress() override { progress().finish(); }
    void CloseProgress() override { progress().finish(); }

private:
    // Carriage returns are dropped, so texts with "\r\n" line ends print as plain lines on a
    // terminal.
    static std::string terminalText(const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != '\r')
                out += c;
        return out;
    }
    std::vector<std::string> m_media;
    std::size_t m_next = 0;
};

// Today's local date: tm_year counts from 1900 and tm_mon from 0, hence the corrections.
std::chrono::year_month_day today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

int cmdMerge(const CliOptions& options) {
    auto into = options.value("into");
    if (!into)
        throw UsageError("merge needs --into PARENT (the folder below which the merged copy is made)");
    fs::path folder = deliverableFolder(options);
    std::error_code ec;
    fs::path parent = fs::absolute(*into, ec);
    ScriptedMergeUI ui(options.values("medium"));
    // After an interrupt nothing of the merge stays: neither the dated folder nor the copy being made
    // under a name of its own beside it. Both are new entries of the parent that carry the dated name.
    const std::string datedName = pathToUtf8(MergedFolderName(parent, today()).filename());
    // The parent's entries before the merge. Cleanup deletes only entries missing from this set,
    // so folders already there are never touched, even if their names contain the dated name.
    std::set<fs::path> before;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
        before.insert(it->path());
    // The lambda captures copies, so the stored interrupt action does not refer to locals of this
    // function.
    const auto removeCopies = [parent, datedName, before] {
        std::error_code listing;
        std::vector<fs::path> made;
        // Any new entry whose name contains the dated name counts, covering both the dated folder
        // itself and a copy named after it.
        for (fs::directory_iterator it(parent, listing), end; !listing && it != end; it.increment(listing))
            if (!before.count(it->path()) &&
                pathToUtf8(it->path().filename()).find(datedName) != std::string::npos)
                made.push_back(it->path());
        for (const fs::path& copy : made)
            removeTree(copy);
    };
    // The action is registered only for the length of the merge and cleared right after, so an
    // interrupt at any other time removes nothing.
    onInterrupt(removeCopies);
    auto merged = MergeIntoDatedFolder(folder, parent, today(), ui, SystemDrives());
    onInterrupt({});
    // The merge may return normally even though an interrupt arrived while it ran. The cleanup
    // therefore runs again here, and the run ends as interrupted with exit code 130.
    if (interruptRequested()) {
        removeCopies();
        throw Interrupted();
    }
    // A merge that gives no folder has already reported through the UI, so it exits 1 with nothing
    // on stdout.
    if (!merged)
        return 1;
    std::cout << merged->string() << "\n";
    return 0;
}

int runCommand(int argc, char** argv) {
    try {
        // Only these names take a value and every other "--name" becomes a flag. A new valued
        // option must be listed here, or its value would end up as a positional argument.
        CliOptions options =
            parseCommandLine(argc, argv,
                             {"owner", "standard", "medium", "program-folder", "entity", "into", "keyword",
                              "file-name", "scope", "type", "import", "set", "filter", "export", "inspector",
                              "date", "out-dir", "width", "height", "threads"});
        // Version and help are answered before the common options are applied, so they work even
        // with a bad --program-folder.
        if (options.hasFlag("version") || options.command == "version") {
            std::cout << "veritan-cli " << VERITAN_VERSION << "\n";
            return 0;
        }
        if (options.command.empty() || options.command == "help" || options.hasFlag("help")) {
            std::cout << kUsage;
            // With no command and no --help, the usage is printed with exit code 2; "help" or
            // "--help" prints it with 0.
            return options.command.empty() && !options.hasFlag("help") ? 2 : 0;
        }
        applyCommonOptions(options);
        if (options.command == "owners")
            return cmdOwners(options);
        if (options.command == "standards")
            return cmdStandards(options);
        if (options.command == "read")
            return cmdRead(options);
        if (options.command == "tree")
            return cmdTree(options);
        if (options.command == "info")
            return cmdInfo(options);
        if (options.command == "merge")
            return cmdMerge(options);
        if (options.command == "search")
            return cmdSearch(options);
        if (options.command == "relations")
            return cmdRelations(options);
        if (options.command == "history")
            return cmdHistory(options);
        if (options.command == "report")
            return cmdReport(options);
        if (options.command == "thumbnail")
            return cmdThumbnail(options);
        if (options.command == "check")
            return cmdCheck(options);
        throw UsageError("unknown command '" + options.command + "'");
    } catch (const Interrupted& e) {
        progress().finish();
        std::cerr << e.what() << "\n";
        return kExitInterrupted;
    } catch (const UsageError& e) {
        std::cerr << "veritan-cli: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const ChoiceError& e) {
        // A choice error prints its details as JSON first and then its message.
        std::cerr << e.details.dump(2) << "\n" << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        // The progress line is finished first so the message starts on a line of its own.
        progress().finish();
        // A failure that an interrupt caused (a step that gave up when told to stop) is the interrupt.
        if (interruptRequested()) {
            std::cerr << Interrupted().what() << "\n";
            return kExitInterrupted;
        }
        std::cerr << e.what() << "\n";
        return 1;
    }
}

} // namespace

int runCommandLine(int argc, char** argv) {
    installInterruptHandling();
    // runCommand catches every std::exception and returns a code, so the cleanup below follows
    // each of those outcomes.
    const int code = runCommand(argc, argv);
    // Every run removes the work folder it owned, whether it ended well, failed or was interrupted.
    ReleaseWorkFolder();
    // Clearing the interrupt action means nothing a command registered outlives the run.
    onInterrupt({});
    commandEnded();
    return code;
}

} // namespace veritan::cli
