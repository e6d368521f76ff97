#include "inspection/InspectJournal.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "inspection/InputCSV.h"
#include "inspection/OutputCSV.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace veritan {

namespace {

// First line of every journal; the key follows it on the same line.
constexpr std::string_view Signature = "VERITAN-JOURNAL 1";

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

TInspectJournal::TInspectJournal(std::filesystem::path folder, std::string dataRoot, std::string indexFile)
    : m_key(makeKey(std::move(dataRoot), indexFile)) {
    m_path = folder / hashName(m_key);
}

TInspectJournal::~TInspectJournal() {
    close();
}

std::vector<TJournalRecord> TInspectJournal::ReadRecords() const {
    std::vector<TJournalRecord> records;
    std::string text;
    try {
        if (!fileExists(m_path))
            return records;
        text = readFile(m_path);
    } catch (const std::exception&) {
        return records;
    }
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) // cut short by a crash while it was written
            break;
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line != std::string(Signature) + "\t" + m_key)
                return {};
            continue;
        }
        const std::vector<std::string_view> f = splitTabs(line);
        if (f.size() != 6 || f[0] != "M" || f[1].size() != 1 || f[1][0] < '0' || f[1][0] > '2')
            continue;
        records.push_back({static_cast<std::uint8_t>(f[1][0] - '0'), unescape(f[2]), unescape(f[3]),
                           unescape(f[4]), unescape(f[5])});
    }
    return records;
}

bool TInspectJournal::open() {
    if (m_file)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(m_path.parent_path(), ec);
    m_file = std::fopen(m_path.c_str(), "ab");
    if (!m_file)
        return false;
    // A new file (or one emptied by a crash before its first line) starts with its signature and key.
    if (std::ftell(m_file) == 0) {
        const std::string header = std::string(Signature) + "\t" + m_key + "\n";
        if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size()) {
            close();
            return false;
        }
    }
    return true;
}

void TInspectJournal::close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool TInspectJournal::Append(const TCustomEntity& carrier) {
    if (m_replaying)
        return true;
    if (!open())
        return false;
    const TJournalRecord r = JournalRecordOf(carrier);
    const std::string line = "M\t" + std::to_string(r.State) + "\t" + escape(r.FileName) + "\t" + escape(r.Name) +
                             "\t" + escape(r.FolderPath) + "\t" + escape(r.Comment) + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
    return std::fflush(m_file) == 0 && written;
}

std::vector<TJournalRecord> TInspectJournal::Replay(TConstructionFolder& constructionFolder) {
    std::vector<TJournalRecord> missing;
    struct Flag {
        bool& f;
        explicit Flag(bool& flag) : f(flag) { f = true; }
        ~Flag() { f = false; }
    } replaying(m_replaying);
    // A carrier is looked up once, however many records name it (a comment typed key by key).
    std::map<std::tuple<std::string, std::string, std::string>, TCustomEntity*> carriers;
    for (const TJournalRecord& r : ReadRecords()) {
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
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
}

void TJournalChangeEventHandler::Changed(TModelObject* object) {
    if (auto* entity = dynamic_cast<TCustomEntity*>(object))
        m_journal.Append(*entity);
}

} // namespace veritan
