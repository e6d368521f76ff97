#include "inspection/InspectJournal.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "inspection/InputCSV.h"
#include "inspection/OutputCSV.h"

#include <cstdio>
#include <list>
#include <map>
#include <optional>
#include <tuple>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace veritan {

namespace {

// First line of every journal; the key follows it on the same line. Version 1 wrote records without a
// check value ("M" lines); they are still read.
constexpr std::string_view Signature = "VERITAN-JOURNAL 2";
constexpr std::string_view OldSignature = "VERITAN-JOURNAL 1";

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

// 32-bit FNV-1a of a record's text: a line that a crash or a power loss damaged is told from a record.
std::uint32_t checkValue(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string checkText(std::string_view text) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(checkValue(text)));
    return buf;
}

std::string recordLine(const TJournalRecord& r) {
    const std::string body = "R\t" + std::to_string(r.State) + "\t" + escape(r.FileName) + "\t" + escape(r.Name) +
                             "\t" + escape(r.FolderPath) + "\t" + escape(r.Comment);
    return body + "\t" + checkText(body) + "\n";
}

// One line without its end: a record, or nothing when the line is not one.
std::optional<TJournalRecord> parseRecord(std::string_view line) {
    std::vector<std::string_view> f = splitTabs(line);
    if (f.size() == 7 && f[0] == "R") {
        const std::string_view body = line.substr(0, line.size() - f[6].size() - 1);
        if (f[6] != checkText(body))
            return std::nullopt;
        f.pop_back();
    } else if (f.size() != 6 || f[0] != "M") {
        return std::nullopt;
    }
    if (f[1].size() != 1 || f[1][0] < '0' || f[1][0] > '2')
        return std::nullopt;
    return TJournalRecord{static_cast<std::uint8_t>(f[1][0] - '0'), unescape(f[2]), unescape(f[3]),
                          unescape(f[4]), unescape(f[5])};
}

bool syncFile(std::FILE* file) {
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(fileno(file)) == 0;
#endif
}

// A rename is only durable once the folder holding it is.
void syncFolder(const std::filesystem::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)folder;
#endif
}

// 64-bit FNV-1a: a stable file name for a key of any length and characters.
std::string hashName(std::string_view key) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return std::string("journal_") + buf + ".txt";
}

// The data root without trailing separators (the same folder is the same deliverable, written with or
// without them) and the management file's name in capitals (discs and copies differ in case).
std::string makeKey(std::string dataRoot, const std::string& indexFile) {
    while (dataRoot.size() > 1 && (dataRoot.back() == '/' || dataRoot.back() == '\\'))
        dataRoot.pop_back();
    std::string index;
    for (char c : indexFile)
        index += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return escape(dataRoot) + "\t" + escape(index);
}

TCustomEntity* findBinder(TCustomEntityNode& node, const std::string& name) {
    for (const auto& child : node.Children) {
        if (asBinder(child.get()) && child->Name == name)
            return child.get();
        if (TCustomEntityNode* sub = asNode(child.get()))
            if (TCustomEntity* found = findBinder(*sub, name))
                return found;
    }
    return nullptr;
}

// The carrier a record names, found as the CSV import finds it; a binder in a survey folder (which the
// import does not look for) by its name below the folder.
TCustomEntity* findCarrier(TConstructionFolder& root, const TJournalRecord& r) {
    TEdlFolder* folder = FindImportFolder(root, r.FolderPath, r.FileName, r.Name);
    if (!folder)
        return nullptr;
    if (TCustomEntity* carrier = FindImportCarrier(*folder, r.FileName, r.Name))
        return carrier;
    return r.FileName.empty() ? nullptr : findBinder(*folder, r.FileName);
}

} // namespace

std::filesystem::path JournalFolder() {
    return WorkRootFolder() / "Journal";
}

TJournalRecord JournalRecordOf(const TCustomEntity& carrier) {
    const THistoryRow row = HistoryRowOf(carrier);
    return {carrier.InspectState(), row.FileName, row.Name, row.FolderPath, row.Comment};
}

// What the file must hold: the last record of every carrier, in an order whose replay gives the same
// history (carriers in the order they last entered it; carriers back at "－" with a comment before
// them, since they are in no history). Superseded records are what compaction drops.
struct TInspectJournal::Live {
    using Id = std::tuple<std::string, std::string, std::string>;
    std::list<TJournalRecord> history;
    std::list<TJournalRecord> others;
    std::map<Id, std::pair<bool, std::list<TJournalRecord>::iterator>> where;

    void apply(const TJournalRecord& r) {
        const Id id{r.FolderPath, r.FileName, r.Name};
        auto it = where.find(id);
        if (it != where.end()) {
            if (it->second.first && r.State != isNotInspected) { // stays in its place of the history
                *it->second.second = r;
                return;
            }
            (it->second.first ? history : others).erase(it->second.second);
            where.erase(it);
        }
        if (r.State != isNotInspected) {
            history.push_back(r);
            where.emplace(id, std::make_pair(true, std::prev(history.end())));
        } else if (!r.Comment.empty()) {
            others.push_back(r);
            where.emplace(id, std::make_pair(false, std::prev(others.end())));
        }
    }
    std::size_t size() const { return history.size() + others.size(); }
    std::vector<TJournalRecord> records() const {
        std::vector<TJournalRecord> out(others.begin(), others.end());
        out.insert(out.end(), history.begin(), history.end());
        return out;
    }
    void clear() {
        history.clear();
        others.clear();
        where.clear();
    }
};

TInspectJournal::TInspectJournal(std::filesystem::path folder, std::string dataRoot, std::string indexFile)
    : m_key(makeKey(std::move(dataRoot), indexFile)), m_live(std::make_unique<Live>()) {
    m_path = folder / hashName(m_key);
}

TInspectJournal::~TInspectJournal() {
    close();
}

TJournalContents TInspectJournal::ReadContents() const {
    TJournalContents contents;
    std::string text;
    try {
        if (!fileExists(m_path))
            return contents;
        text = readFile(m_path);
    } catch (const std::exception&) {
        return contents;
    }
    const std::string header = std::string(Signature) + "\t" + m_key;
    const std::string oldHeader = std::string(OldSignature) + "\t" + m_key;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) // the last line, cut short
            end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line == header || line == oldHeader)
                continue;
            contents.HeaderDamaged = true;
            // The header of another deliverable (a hash collision): none of its records are ours.
            const bool signed_ = line.rfind(std::string(Signature) + "\t", 0) == 0 ||
                                 line.rfind(std::string(OldSignature) + "\t", 0) == 0;
            if (signed_ && end != text.size())
                return TJournalContents{{}, 0, true};
            // A header cut short held no record; anything else in its place may have.
            if (!line.empty() && header.rfind(line, 0) == 0)
                continue;
        }
        if (line.empty())
            continue;
        if (auto record = parseRecord(line); record && end != text.size())
            contents.Records.push_back(std::move(*record));
        else
            ++contents.Unreadable;
    }
    return contents;
}

void TInspectJournal::keepAside() {
    close();
    std::filesystem::path aside = m_path;
    aside += ".damaged";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = m_path;
        aside += ".damaged-" + std::to_string(n);
    }
    std::filesystem::rename(m_path, aside, ec);
}

const TJournalContents& TInspectJournal::Load() {
    if (m_loaded)
        return m_loadedContents;
    m_loaded = true;
    TJournalContents contents = ReadContents();
    m_live->clear();
    for (const TJournalRecord& r : contents.Records)
        m_live->apply(r);
    m_fileRecords = contents.Records.size();
    if (contents.HeaderDamaged || contents.Unreadable > 0) {
        // Never append to a file that does not read back whole: keep it for whoever looks into it and
        // start a new one with what could be read.
        keepAside();
        m_fileRecords = 0;
        if (m_live->size() > 0)
            rewrite();
    } else if (m_live->size() < contents.Records.size()) {
        rewrite();
    }
    m_loadedContents.Records = m_live->records();
    m_loadedContents.Unreadable = contents.Unreadable;
    m_loadedContents.HeaderDamaged = contents.HeaderDamaged;
    return m_loadedContents;
}

bool TInspectJournal::open() {
    if (m_file)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(m_path.parent_path(), ec);
    m_file = std::fopen(m_path.c_str(), "a+b");
    if (!m_file)
        return false;
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    bool ok = true;
    if (size <= 0) {
        // A new file (or one emptied by a crash before its first line) starts with its signature and key.
        const std::string header = std::string(Signature) + "\t" + m_key + "\n";
        ok = std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
    } else {
        // A record always starts on a line of its own, whatever the last write left.
        std::fseek(m_file, size - 1, SEEK_SET);
        const int last = std::fgetc(m_file);
        std::fseek(m_file, 0, SEEK_END);
        if (last != '\n')
            ok = std::fputc('\n', m_file) == '\n';
    }
    if (!ok) {
        close();
        return false;
    }
    return true;
}

void TInspectJournal::close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool TInspectJournal::appendLine(const std::string& line) {
    if (!open())
        return false;
    const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
    if (written && syncFile(m_file))
        return true;
    // Whatever part reached the file is a damaged line now; the next write rewrites the file.
    close();
    return false;
}

bool TInspectJournal::rewrite() {
    close();
    std::error_code ec;
    std::filesystem::create_directories(m_path.parent_path(), ec);
    std::filesystem::path temp = m_path;
    temp += ".new";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return false;
    std::string text = std::string(Signature) + "\t" + m_key + "\n";
    const std::vector<TJournalRecord> records = m_live->records();
    for (const TJournalRecord& r : records)
        text += recordLine(r);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && syncFile(out);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, m_path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    syncFolder(m_path.parent_path());
    m_fileRecords = records.size();
    m_needRewrite = false;
    return true;
}

bool TInspectJournal::setWritten(bool ok) {
    if (!ok) {
        m_needRewrite = true;
        if (!m_failing) {
            m_failing = true;
            if (OnWriteFailed)
                OnWriteFailed();
        }
    } else if (m_failing) {
        m_failing = false;
        if (OnWriteRecovered)
            OnWriteRecovered();
    }
    return ok;
}

bool TInspectJournal::Append(const TCustomEntity& carrier) {
    if (m_replaying)
        return true;
    Load();
    const TJournalRecord record = JournalRecordOf(carrier);
    m_live->apply(record);
    // A comment typed key by key leaves a record per key: compact once the file holds mostly those.
    if (m_needRewrite || m_fileRecords + 1 > 2 * m_live->size() + 256)
        return setWritten(rewrite());
    if (appendLine(recordLine(record))) {
        ++m_fileRecords;
        return setWritten(true);
    }
    return setWritten(rewrite());
}

bool TInspectJournal::Retry() {
    if (!m_needRewrite)
        return setWritten(true);
    return setWritten(rewrite());
}

std::vector<TJournalRecord> TInspectJournal::Replay(TConstructionFolder& constructionFolder) {
    std::vector<TJournalRecord> missing;
    struct Flag {
        bool& f;
        explicit Flag(bool& flag) : f(flag) { f = true; }
        ~Flag() { f = false; }
    } replaying(m_replaying);
    // A carrier is looked up once, however many records name it.
    std::map<std::tuple<std::string, std::string, std::string>, TCustomEntity*> carriers;
    for (const TJournalRecord& r : Load().Records) {
        const auto id = std::make_tuple(r.FolderPath, r.FileName, r.Name);
        auto it = carriers.find(id);
        if (it == carriers.end())
            it = carriers.emplace(id, findCarrier(constructionFolder, r)).first;
        if (!it->second) {
            missing.push_back(r);
            continue;
        }
        it->second->SetInspectState(r.State);
        it->second->SetComment(r.Comment);
    }
    return missing;
}

void TInspectJournal::Clear() {
    close();
    m_loaded = true;
    m_loadedContents = {};
    m_live->clear();
    m_fileRecords = 0;
    m_needRewrite = false;
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    setWritten(true);
}

void TJournalChangeEventHandler::Changed(TModelObject* object) {
    if (auto* entity = dynamic_cast<TCustomEntity*>(object))
        m_journal.Append(*entity);
}

} // namespace veritan
