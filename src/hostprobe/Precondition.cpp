/*
 * Evaluates condition codes against the survey held in T_Precondition_Info. isMet sends Windows
 * codes to windowsTest, program codes to a named-mutex check, and the rest to Excel, .NET, speech
 * and OpenGL tests. failedCodes runs isMet over the canonical order and then applies the dropping
 * rules. finding and remedy give the text of a failed code's dialog row. failedCodes clears
 * versionErrorShown_, so a failed Windows version read calls onWindowsVersionError at most once
 * per evaluation.
 */
#include "Precondition.h"

#include "Text.h"

#include <bit>

namespace hostprobe {

namespace {
// Read both by the registry version fallback and by the ProductName lookup for code J.
const char* const kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char* const kExcelList = "Excel 2010 / Excel 2013 / Excel 2016 / Excel 2019";

// Holds up to two mutex names per program; an unused slot is nullptr, and isMet skips it.
struct ProgramCode {
    char code;
    const char* mutexes[2];
    const char* name;
};
// Programs of the suite that must not be running, told by their named mutexes.
const ProgramCode kPrograms[] = {
    {'6', {"POLKA::POLKASingleLaunch", "POLKA::POLKA_Execute"}, "ポルカ"},
    {'7', {"Bernas_NetLicense", nullptr}, "ルミナ"},
    {'8', {"Varnel_Bernas_OrdoW", nullptr}, "ベルナス"},
    {'9', {"mw_orca_client_mutex", nullptr}, "オルカ"},
    {'B', {"MwPDFEditor", nullptr}, "ネビュラ"},
    {'D', {"Mw3DView_RunMutex", nullptr}, "タリス"},
    {'G', {"MwCfmtool_RunMutex", nullptr}, "セラフ"},
};

// A nullptr result means the code is not a program code, so isMet, finding and remedy go on to
// their switch.
const ProgramCode* programOf(char code) {
    for (const auto& p : kPrograms)
        if (p.code == code)
            return &p;
    return nullptr;
}

// These five codes are the ones windowsTest answers; each fails whenever the version record is not
// ok.
bool isWindowsCode(char code) {
    return std::string_view("0HCIJ").find(code) != std::string_view::npos;
}

// Each matching subfolder has its first skip characters cut and the rest compared with "11". For
// F, skip 20 is the length of "TTS_MS_ja-JP_Haruka_", so "TTS_MS_ja-JP_Haruka_11.0" compares
// "11.0". One older match fails the test; no matches pass it.
bool speechVersionsAtLeast11(Workstation& ws, const std::string& folder, std::string_view pattern,
                             size_t skip) {
    for (const auto& name : ws.subFolders(folder)) {
        if (!wildcardMatch(pattern, name))
            continue;
        if (!versionAtLeast(name.size() > skip ? name.substr(skip) : std::string(), "11"))
            return false;
    }
    return true;
}
} // namespace

// Walks the canonical order rather than the input, so duplicates and unknown characters vanish:
// "H0H?" gives "0H".
std::string normaliseConditions(std::string_view conditions) {
    std::string out;
    for (char code : kConditionOrder)
        if (conditions.find(code) != std::string_view::npos)
            out += code;
    return out;
}

// For example, 'H' sits at index 1 and gives "02"; a code outside the order gives "00".
std::string conditionNumber(char code) {
    const auto pos = kConditionOrder.find(code);
    return format("%.2d", pos == std::string_view::npos ? 0 : int(pos) + 1);
}

bool isWarning(char code) {
    return code == 'E' || code == 'F' || code == 'M' || code == 'N';
}

bool allWarnings(std::string_view codes) {
    for (char c : codes)
        if (!isWarning(c))
            return false;
    return true;
}

// Trimming only decides whether a part is dropped, and kept parts stay untrimmed: "a; b" yields
// "a" and " b".
std::vector<std::string> productNameList(std::string_view names) {
    std::vector<std::string> out;
    for (const auto& n : split(names, ';'))
        if (!trim(n).empty())
            out.push_back(n);
    return out;
}

T_Precondition::T_Precondition(Workstation& ws) : info_(std::make_unique<T_Precondition_Info>(ws)) {}

void T_Precondition::refresh() {
    info_->refresh();
}

// Prefers the two DWORD values. Otherwise the CurrentVersion string is parsed, so "6.3" gives (6,
// 3). It is nullopt when that string is absent or unparseable.
std::optional<std::pair<unsigned, unsigned>> T_Precondition::registryWindowsVersion() const {
    auto& ws = info_->workstation();
    const auto major =
        ws.regInt(Hive::Machine, RegView::Default, kCurrentVersionKey, "CurrentMajorVersionNumber");
    const auto minor =
        ws.regInt(Hive::Machine, RegView::Default, kCurrentVersionKey, "CurrentMinorVersionNumber");
    if (major && minor)
        return std::make_pair(unsigned(*major), unsigned(*minor));
    const auto text = ws.regString(Hive::Machine, RegView::Default, kCurrentVersionKey, "CurrentVersion");
    if (!text || !parseFileVersion(*text))
        return std::nullopt;
    const auto v = versionNumbers(*text);
    return std::make_pair(v[0], v[1]);
}

bool T_Precondition::windowsTest(char code) {
    const auto& in = *info_;
    // The message goes out only on the first failing Windows code of an evaluation; every later
    // Windows code still fails.
    if (!in.windows.record.ok) {
        if (!versionErrorShown_ && onWindowsVersionError)
            onWindowsVersionError(format("Windowsバージョンの取得に失敗しました。\r\nErrCode:%d",
                                         int(in.windows.record.errorCode)));
        versionErrorShown_ = true;
        return false;
    }
    switch (code) {
    case '0':
        return in.atLeastWorkstation(6, 0);
    case 'H':
        return in.atLeastWorkstation(6, 1);
    case 'C':
        return in.atLeastWorkstation(6, 0) || in.atLeastServer(5, 2);
    case 'I':
        return in.atLeastWorkstation(6, 1) || in.atLeastServer(5, 2);
    // Servers from 5.2 pass. A workstation is then judged by the registry version when it can be
    // read, so registry 10.0 passes even if the survey record says 6.2. Without a registry
    // version, the surveyed version must be at least 6.1.
    case 'J': {
        if (in.atLeastServer(5, 2))
            return true;
        const auto v = registryWindowsVersion();
        if (!v)
            return in.atLeastWorkstation(6, 1);
        return !in.windows.server && (v->first > 6 || (v->first == 6 && v->second >= 1));
    }
    default:
        return false;
    }
}

// Windows codes are checked first, then program codes, then the switch. A code that none of them
// knows counts as met.
bool T_Precondition::isMet(char code) {
    auto& in = *info_;
    auto& ws = in.workstation();
    if (isWindowsCode(code))
        return windowsTest(code);
    if (const auto* p = programOf(code)) {
        for (const auto* m : p->mutexes)
            if (m && ws.mutexExists(m))
                return false;
        return true;
    }
    switch (code) {
    case '2':
        return in.excel.code > 0;
    case '3':
        // Met only when some version was found and at most one bit among bits 0 to 8 is set.
        return in.excel.mask != 0 && std::popcount(in.excel.mask & 0x1FFu) <= 1;
    case '4':
        // Codes take the form major × 1000 plus 32 or 64, so this range admits Excel 14 to 16 of
        // either bitness.
        return in.excel.code >= 14032 && in.excel.code <= 16064;
    case '5':
        return !ws.windowExists("XLMAIN", "", false);
    case 'K':
    // Outside 6.1 up to below 10.0, the test needs no .NET entry. It passes on a Windows 10 or
    // later workstation, any server, or Vista, and fails on XP. Inside that range, the 4.x entry
    // must be installed at 4.6 or above: 4.5 fails and 4.7 passes. K reads the framework entry and
    // L the language pack.
    case 'L': {
        // Windows 10 and later ship .NET 4.6; Vista and the servers are not asked for it.
        if (in.versionBelow(6, 1) || !in.versionBelow(10, 0))
            return in.atLeastWorkstation(10, 0) || (in.windows.record.ok && in.windows.server) ||
                   (in.atLeastWorkstation(6, 0) && in.windows.record.major == 6 &&
                    in.windows.record.minor == 0);
        const auto& entry = code == 'K' ? in.dnfw.framework4 : in.dnfw.framework4LanguagePack;
        return entry.installed && (entry.version[0] > 4 || (entry.version[0] == 4 && entry.version[1] >= 6));
    }
    // Needs an ok NT-platform record of at least 5.1. Only workstations from 6.2 also need the
    // framework entry to be exactly 3.5. surveyDotNet keeps the first installed of 3.5, 3.0 and
    // 2.0.
    case 'A': {
        const auto& r = in.windows.record;
        if (!r.ok || r.platformId != 2 || in.versionBelow(5, 1))
            return false;
        if (in.atLeastWorkstation(6, 2))
            return in.dnfw.framework.installed && in.dnfw.framework.version[0] == 3 &&
                   in.dnfw.framework.version[1] == 5;
        return true;
    }
    case 'E':
        return speechVersionsAtLeast11(
            ws, pathJoin(in.os.programFilesFolder, "Common Files\\Microsoft Shared\\Speech\\Platform"), "*",
            1);
    case 'F':
        return speechVersionsAtLeast11(
            ws, pathJoin(in.os.programFilesFolder, "Common Files\\Microsoft Shared\\Speech\\Tokens"),
            "TTS_MS_ja-JP_Haruka_*", 20);
    case 'M':
        // The OpenGL parse gives (0, 0) when the version is unreadable, so M fails only then; N
        // needs at least 3.2.
        return in.glMajor > 0 || in.glMinor > 0;
    case 'N':
        return in.glMajor > 3 || (in.glMajor == 3 && in.glMinor >= 2);
    default:
        return true;
    }
}

std::string T_Precondition::failedCodes(std::string_view conditions) {
    // Cleared so that each evaluation may report a version-read failure again.
    versionErrorShown_ = false;
    std::string failed;
    for (char code : normaliseConditions(conditions))
        if (!isMet(code))
            failed += code;
    const auto has = [&](char c) { return failed.find(c) != std::string::npos; };
    const auto drop = [&](char c) { std::erase(failed, c); };
    // With both 2 and 3 failed, 3 and 4 are dropped as well. A failed M likewise drops N.
    if (has('2') && has('3')) {
        drop('3');
        drop('4');
    }
    if (has('M'))
        drop('N');
    return failed;
}

std::vector<std::string> T_Precondition::finding(char code) const {
    const auto& in = *info_;
    if (isWindowsCode(code)) {
        // For J, the registry ProductName replaces the surveyed name when it exists.
        auto name = in.windows.name;
        if (code == 'J')
            if (const auto product = in.workstation().regString(Hive::Machine, RegView::Default,
                                                                kCurrentVersionKey, "ProductName"))
                name = *product;
        return {"動作環境外の「OS」", "現在のOS：" + name};
    }
    if (const auto* p = programOf(code))
        return {std::string("「") + p->name + "」が起動している"};
    switch (code) {
    case '2':
        return {"「Excel」がインストールされていない"};
    case '3':
        return {"複数の「Excel」がインストールされている"};
    case '4':
        return {"動作環境外の「Excel」", "現在のExcel：" + in.excel.name};
    case '5':
        return {"「Excel」が起動している"};
    case 'A':
        return {"「.NET Framework3.5」が有効でない"};
    case 'E':
        // E and F split their finding over two entries, which the saved text puts on separate
        // lines.
        return {"古いバージョンの「Speech Platform", " Runtime」がインストールされている"};
    case 'F':
        return {"古いバージョンの「Speech Text to", " Speech Voice」がインストールされている"};
    case 'M':
        return {"OpenGLのバージョン取得に失敗しました。"};
    case 'N':
        return {format("このPCのOpenGLのVersionは %d.%d です。", in.glMajor, in.glMinor)};
    default:
        return {};
    }
}

std::vector<std::string> T_Precondition::remedy(char code, std::string_view productNames) const {
    switch (code) {
    case '0':
    case 'H':
        return {"以下の「OS」でご使用ください。", "Windows 7 / Windows 8.1 / Windows 10"};
    case 'C':
    case 'I':
    case 'J':
        return {"以下の「OS」でご使用ください。", "Windows 7 / Windows 8.1 / Windows 10",
                "Windows Server 2008 / 2012 / 2016 / 2019"};
    case '2':
        return {"以下の内１つをインストールしてください。", kExcelList};
    case '3':
        return {"全ての「Excel」をアンインストールし、以下の内１つをインストールしてください。", kExcelList};
    case '4':
        return {"「Excel」をアンインストールし、以下の内１つをインストールしてください。", kExcelList};
    case '5':
        return {"「Excel」を終了してください。"};
    case 'A':
        return {"「.NET Framework3.5(.NET2.0および3.0を含む)」を有効にする必要があります。",
                "「OK」ボタンをクリックし、画面の指示に従い操作を行ってください。"};
    case 'E':
        return {"音声読み上げの機能を利用するには「Speech Platform Runtime」をアンインストー",
                "ルしてください。"};
    case 'F':
        return {"音声読み上げの機能を利用するには「Speech Text to Speech Voice」をアンインス",
                "トールしてください。"};
    case 'M':
    // Only "タリス" and "ベガ" are named, and only when they appear among the given names, compared
    // exactly. With neither given, the line starts with the bare suffix.
    case 'N': {
        const auto names = productNameList(productNames);
        const auto given = [&](const char* n) {
            return std::find(names.begin(), names.end(), n) != names.end();
        };
        std::string affected;
        if (given("タリス"))
            affected = "タリス";
        if (given("ベガ"))
            affected += affected.empty() ? "ベガ" : "・ベガ";
        return {affected + "は動作基準を満たしていないため、インストールされません。"};
    }
    default:
        // Program codes get a request to close the program; any other unknown code gets no remedy
        // lines.
        if (const auto* p = programOf(code))
            return {std::string("「") + p->name + "」を終了してください。"};
        return {};
    }
}

} // namespace hostprobe
