/*
 * Tests that a history CSV written by TOutputCSV and read back by TInputCSV restores each entity's
 * inspect state and comment, and pins down how the import matches rows to entities, checks the
 * construction identity and reports files it cannot use. Each test builds a Session, which holds a
 * freshly read Deliverable tree, its TInspectHistory and a modified-flag handler registered on
 * every entity. It then writes a CSV, either through exportCsv or by hand with historyFile, and
 * imports it into the same or a second Session. Afterwards it compares states, comments, history
 * order, Failures, Status and Message, with states flattening a whole tree so two trees compare in
 * one EXPECT_EQ.
 */
#include "inspection/InputCSV.h"
#include "inspection/HistoryFixture.h"
#include "inspection/InspectHistory.h"
#include "inspection/OutPutInfo.h"
#include "inspection/OutputCSV.h"
#include "inspection/SystemSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;
using namespace veritan::histtest;

namespace {

// Element names given both to the import through SetConstruction and to the export's
// TConstructionDetails::Read, so both sides work from the same list.
const std::vector<std::string> kElementNames{"工事番号", "工事名称", "対象水系路線名", "工期開始日",
                                             "工期終了日"};
// Identity rows with a number and a name but no route row; FileOfAnotherConstruction shows such a
// file still passes, so the hand-written files below that use it are accepted.
const std::string kIdentity = "工事番号,R05-0123\r\n工事名称,〇〇川護岸補修工事\r\n";

// Every entity below root, depth first, as "path=state:comment".
std::vector<std::string> states(const TCustomEntityNode& node, const std::string& path = {}) {
    std::vector<std::string> out;
    for (const auto& child : node.Children) {
        const std::string p = path + "/" + child->Name;
        out.push_back(p + "=" + std::to_string(child->InspectState()) + ":" + child->Comment());
        // Only nodes recurse; the path prefix keeps equal file names in different folders apart,
        // as with othersA1 and othersA2.
        if (const TCustomEntityNode* sub = asNode(child.get())) {
            auto more = states(*sub, p);
            out.insert(out.end(), more.begin(), more.end());
        }
    }
    return out;
}

std::vector<std::string> names(const TCustomInspectHistory& history) {
    std::vector<std::string> out;
    for (const TCustomEntity* e : history)
        out.push_back(e->Name.empty() ? e->JPNName : e->Name);
    return out;
}

// A freshly read copy of the deliverable with its history and the main window's modified-flag handler.
struct Session {
    // The initializers follow declaration order: settings is built before modified, which takes
    // it, and d before history, which takes d.root. Reordering the fields would pass an
    // unconstructed object.
    Session() : settings(std::make_unique<TMemoryRegistry>()), modified(settings), history(d.root) {
        // The handler on every entity is what sets settings.HistoryModified, which the tests read
        // after an import.
        RegisterOnTree(d.root, &modified);
        // Gives the import the identity read from this tree; a file whose identity rows differ is
        // refused as another construction's.
        input.SetConstruction(kElementNames, d.root.Node);
    }
    // The destructor body runs before the members are destroyed, so d is still alive when the
    // handler is unregistered.
    ~Session() { UnregisterFromTree(d.root, &modified); }

    Deliverable d;
    TSystemSettings settings;
    THistoryModifiedHandler modified;
    TInspectHistory history;
    TInputCSV input;
};

// Writes the history the way the real export does: details from the tree, a two-row heading block,
// OutputEntries(history, true), then header pairs with a fixed date and inspector. Because the
// function returns a value, it uses EXPECT_TRUE, since gtest allows ASSERT_* only in void
// functions.
std::string exportCsv(Session& s, const std::filesystem::path& file) {
    const TConstructionDetails details = TConstructionDetails::Read(kElementNames, s.d.root.Node);
    TOutputCSV csv;
    EXPECT_TRUE(csv.Write(file, {{"名称", "改定履歴"}, {"土木工事", "平成28年3月"}},
                          OutputEntries(s.history, true),
                          BuildHeaderPairs(details, TOutputInfoOptions{}, "2024/05/20", "検査 太郎")))
        << csv.ErrorDetail();
    // The file is read back as Shift_JIS and handed out as UTF-8 so callers can search it with
    // UTF-8 literals.
    return cp932ToUtf8(readFile(file));
}

TEST(InputCsvTest, ExportThenImportOnAFreshCopyReproducesEveryStateAndComment) {
    TempFolder temp;
    Session first;
    Deliverable& d = first.d;
    d.drawing->SetInspectState(isFinding);
    d.drawing->SetComment("寸法\"300\",要確認");
    d.othersA2->SetInspectState(isInspected);    // same file name as othersA1, told apart by the folder
    d.othersA2->SetComment("ソフト表示能力 OK"); // Shift_JIS trail bytes 0x5C
    d.boring->SetInspectState(isFinding);        // a folder inspected as a whole
    d.boring->SetComment("柱状図,コア写真");
    d.meetFile->SetInspectState(isInspected);
    d.photo->SetInspectState(isInspected);
    // Setting photo back to not inspected removes it from the history, so its comment stays on the
    // entity but is not written.
    d.photo->SetInspectState(isNotInspected); // left the history again
    d.photo->SetComment("状態なし");          // a comment without state is not exported
    exportCsv(first, temp / "H.CSV");

    Session second;
    ASSERT_TRUE(second.input.Import(temp / "H.CSV", second.d.root)) << second.input.Message();
    EXPECT_EQ(second.input.Status(), TInputCSV::TStatus::Imported);
    EXPECT_TRUE(second.input.Failures().empty());
    // Restores the unexported comment on the second tree so that the whole trees can be compared.
    second.d.photo->SetComment("状態なし"); // the one thing the file does not carry
    EXPECT_EQ(states(second.d.root), states(first.d.root));
    // The history entries come back in the same order as in the exporting session.
    EXPECT_EQ(names(second.history), names(first.history));
    EXPECT_TRUE(second.settings.HistoryModified);

    // Importing the file just exported changes nothing but the modified flag.
    const auto before = states(first.d.root);
    // Clearing the flag first shows that an import which changes no state still sets it.
    first.settings.HistoryModified = false;
    ASSERT_TRUE(first.input.Import(temp / "H.CSV", first.d.root));
    EXPECT_EQ(states(first.d.root), before);
    EXPECT_TRUE(first.settings.HistoryModified);
}

// Every comment comes back as it was typed, whatever a spreadsheet or a reference reader would make of
// it; what a spreadsheet would compute is written so that it shows as text.
TEST(InputCsvTest, CommentsComeBackAsTypedAndFormulasAreWrittenAsText) {
    struct Case {
        const char* what;
        std::string comment;
        std::string back;
        // An empty written field means the file form is not checked for that case.
        std::string written; // the field as the file holds it (decoded), when it matters
    };
    const Case cases[] = {
        {"JIS forms come back in their Windows forms", "〜と−", "～と－", ""},
        {"an extension kanji and one outside the code page", "髙𠮷", "髙𠮷", "髙&#x20BB7;"},
        {"a reference the user typed to a character the code page holds", "&#x41;", "&#x41;", ""},
        {"a reference the user typed to a character outside it", "&#x1F600;", "&#x1F600;", "&#x26;#x1F600;"},
        {"a typed reference beside a real character outside it", "😀=&#x1F600;", "😀=&#x1F600;", ""},
        {"ampersands that begin no reference", "A&B &#", "A&B &#", ""},
        {"the written form of an ampersand, typed", "&#x26;", "&#x26;", ""},
        {"a formula from a disc", "=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"plus", "+1+1", "+1+1", "'+1+1"},
        {"minus", "-2+3", "-2+3", "'-2+3"},
        {"at", "@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
        {"a tab first", "\t=1", "\t=1", "'\t=1"},
        {"an apostrophe before a formula, typed", "'=1", "'=1", "''=1"},
        {"an apostrophe before text", "'abc", "'abc", "'abc"},
        {"a formula character later on", "a=b", "a=b", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        Session first;
        first.d.drawing->SetInspectState(isFinding);
        first.d.drawing->SetComment(c.comment);
        // A JPNName with a character outside the code page must still let the row find this folder
        // in a tree read the same way.
        first.d.boring->JPNName = "𠮷野1"; // a name from the deliverable, not editable
        first.d.boring->SetInspectState(isInspected);
        exportCsv(first, temp / "H.CSV");
        if (!c.written.empty()) {
            const std::string text = cp932ToUtf8(readFile(temp / "H.CSV"));
            // The comment is the last field, so its written form sits between a comma and the line
            // end.
            EXPECT_NE(text.find("," + c.written + "\r\n"), std::string::npos) << text;
        }

        Session second;
        // The second tree needs the same JPNName, or the boring row would find nothing.
        second.d.boring->JPNName = "𠮷野1";
        ASSERT_TRUE(second.input.Import(temp / "H.CSV", second.d.root)) << second.input.Message();
        EXPECT_TRUE(second.input.Failures().empty());
        EXPECT_EQ(second.d.drawing->Comment(), c.back);
        EXPECT_EQ(second.d.boring->InspectState(), isInspected);
    }
}

// Lays out a file as the export does: the heading row, a blank line, the identity rows, a blank
// line, the column captions, then the history rows.
std::string historyFile(const std::string& identityRows, const std::string& historyRows) {
    return "名称,改定履歴\r\n\r\n" + identityRows + "\r\n検査状態,ファイル名,名称,フォルダ名,コメント\r\n" +
           historyRows;
}

TEST(InputCsvTest, FileOfAnotherConstructionIsRefused) {
    const std::string row = "検査済,D0BZ001Z.P21,D0BZ001Z.P21,DRAWINGF,\r\n";
    const std::string refused =
        "工事番号、工事名称、対象水系路線名が異なるため、検査履歴を取り込むことができませんでした。";
    struct Case {
        const char* what;
        std::string identity;
        bool imported;
    };
    const Case cases[] = {
        {"same construction",
         "工事番号,R05-0123\r\n工事名称,〇〇川護岸補修工事\r\n対象水系路線名,一級〇〇川\r\n", true},
        {"no route row", "工事番号,R05-0123\r\n工事名称,〇〇川護岸補修工事\r\n", true},
        {"name differs though the number matches",
         "工事番号,R05-0123\r\n工事名称,別の工事\r\n対象水系路線名,一級〇〇川\r\n", false},
        {"route differs", "工事番号,R05-0123\r\n工事名称,〇〇川護岸補修工事\r\n対象水系路線名,二級\r\n",
         false},
        {"number row missing", "工事名称,〇〇川護岸補修工事\r\n", false},
        {"number row without a value", "工事番号\r\n工事名称,〇〇川護岸補修工事\r\n", false},
        {"the last row of a name counts",
         "工事番号,X\r\n工事番号,R05-0123\r\n工事名称,〇〇川護岸補修工事\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        Session s;
        const auto file = temp.writeCp932("H.CSV", historyFile(c.identity, row));
        EXPECT_EQ(s.input.Import(file, s.d.root), c.imported);
        // A refused file leaves every entity as it was.
        EXPECT_EQ(s.d.drawing->InspectState(), c.imported ? isInspected : isNotInspected);
        if (!c.imported) {
            EXPECT_EQ(s.input.Status(), TInputCSV::TStatus::OtherConstruction);
            EXPECT_EQ(s.input.Message(), refused);
        }
    }

    // Without reference values (no applicable standard known) every file passes.
    TempFolder temp;
    Session s;
    // With both ReferenceValues and ElementNames cleared there is nothing to compare, so even a
    // differing construction number passes.
    s.input.ReferenceValues.clear();
    s.input.ElementNames.clear();
    EXPECT_TRUE(s.input.Import(temp.writeCp932("H.CSV", historyFile("工事番号,別\r\n", row)), s.d.root));
}

TEST(InputCsvTest, RowsAreFoundByFolderPathFileNameAndName) {
    struct Case {
        const char* what;
        std::string row;
        // A pointer to member picks the expected entity in each session's own Deliverable; nullptr
        // means no entity is checked.
        TEdlFile* Deliverable::*file; // the entity expected to change (null member: none)
        std::uint8_t state;
        std::string comment;
        // A failure records the row's state text, folder path and name, in that order.
        std::vector<std::string> failure; // state text, folder path, name
    };
    const Case cases[] = {
        {"file in a document", "指摘あり,M0001_02.PDF,M0001,MEET,要押印\r\n", &Deliverable::meetFile2,
         isFinding, "要押印"},
        {"folder path tells equal file names apart", "検査済,A.PDF,能力資料,OTHRS\\ORG002,\r\n",
         &Deliverable::othersA2, isInspected, ""},
        {"folder path is a substring of the folder's path", "検査済,A.PDF,能力資料,ORG002,\r\n",
         &Deliverable::othersA2, isInspected, ""},
        {"four fields: no comment", "検査済,P0000001.JPG,1,PHOTO\\PIC\r\n", &Deliverable::photo, isInspected,
         ""},
        {"unknown state text reads as not inspected", "済,P0000001.JPG,1,PHOTO\\PIC,x\r\n",
         &Deliverable::photo, isNotInspected, "x"},
        {"file name letter case is significant",
         "検査済,p0000001.jpg,1,PHOTO\\PIC,\r\n",
         nullptr,
         0,
         "",
         {"検査済", "PHOTO\\PIC", "1"}},
        {"a binder is not searched for",
         "指摘あり,綴1,綴1,TEST,\r\n",
         nullptr,
         0,
         "",
         {"指摘あり", "TEST", "綴1"}},
        {"file not in the deliverable",
         "検査済,NONE.PDF,N,MEET,\r\n",
         nullptr,
         0,
         "",
         {"検査済", "MEET", "N"}},
        {"empty folder path qualifies no folder",
         "検査済,D0BZ001Z.P21,D0BZ001Z.P21,,\r\n",
         nullptr,
         0,
         "",
         {"検査済", "", "D0BZ001Z.P21"}},
        {"short rows are skipped", "検査済,D0BZ001Z.P21,DRAWINGF\r\n,\r\n\r\n", nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        Session s;
        ASSERT_TRUE(s.input.Import(temp.writeCp932("H.CSV", historyFile(kIdentity, c.row)), s.d.root));
        if (c.file) {
            // Applies the pointer to member to this session's Deliverable, so each case checks a
            // fresh tree.
            TEdlFile* file = s.d.*c.file;
            EXPECT_EQ(file->InspectState(), c.state);
            EXPECT_EQ(file->Comment(), c.comment);
        }
        if (c.failure.empty()) {
            EXPECT_TRUE(s.input.Failures().empty());
        } else {
            ASSERT_EQ(s.input.Failures().size(), 1u);
            const TImportFailure& f = s.input.Failures()[0];
            EXPECT_EQ((std::vector<std::string>{f.StateText, f.FolderPath, f.Name}), c.failure);
        }
        // othersA1 shares its file name with othersA2; it must stay untouched in every case, which
        // shows the folder path kept the rows on othersA2.
        EXPECT_EQ(s.d.othersA1->InspectState(), isNotInspected);
    }
}

TEST(InputCsvTest, ManyRowsFindTheSameFilesAsTheLookupOfOneRow) {
    // The import keeps its lookups for all rows; they must pick what the lookup of a single row picks:
    // the last of equal names listed directly, else the first sub-folder in child order that has one.
    TempFolder temp;
    Session s;
    TEdlFolder* drawings = s.d.root.FindFolder("DRAWINGF");
    ASSERT_NE(drawings, nullptr);
    // A second D0BZ001Z.P21 listed directly in DRAWINGF after the existing drawing; by the rule
    // above, this later one is the one found.
    TEdlFile& later = addFile(*drawings, "D0BZ001Z.P21");
    TEdlFolder* others = s.d.root.FindFolder("OTHRS");
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(FindImportCarrier(*drawings, "D0BZ001Z.P21", ""), &later);
    // Neither A.PDF is listed directly in OTHRS, so the first sub-folder in child order that has
    // one wins.
    EXPECT_EQ(FindImportCarrier(*others, "A.PDF", ""), s.d.othersA1);
    const std::string rows = "検査済,D0BZ001Z.P21,図面,DRAWINGF,\r\n"
                             "指摘あり,A.PDF,表示資料,OTHRS,一\r\n"
                             "検査済,A.PDF,能力資料,ORG002,二\r\n"
                             "指摘あり,M0001_02.PDF,M0001,MEET,\r\n"
                             "検査済,M0001_01.PDF,M0001,MEET,\r\n";
    ASSERT_TRUE(s.input.Import(temp.writeCp932("H.CSV", historyFile(kIdentity, rows)), s.d.root));
    EXPECT_TRUE(s.input.Failures().empty());
    EXPECT_EQ(later.InspectState(), isInspected);
    // The earlier file of the same name stays unmarked, so the many-row lookup picked the same
    // file as FindImportCarrier.
    EXPECT_EQ(s.d.drawing->InspectState(), isNotInspected);
    EXPECT_EQ(s.d.othersA1->InspectState(), isFinding);
    EXPECT_EQ(s.d.othersA1->Comment(), "一");
    EXPECT_EQ(s.d.othersA2->InspectState(), isInspected);
    EXPECT_EQ(s.d.othersA2->Comment(), "二");
    EXPECT_EQ(s.d.meetFile2->InspectState(), isFinding);
    EXPECT_EQ(s.d.meetFile->InspectState(), isInspected);
}

TEST(InputCsvTest, HandEditedFileLosesAtMostItsBadRows) {
    TempFolder temp;
    Session s;
    const std::string head = utf8ToCp932(historyFile(kIdentity, ""));
    // The unclosed quote ends at the line end: the comment is the quoted rest and the next row is
    // still read on its own.
    const std::string rows = utf8ToCp932("指摘あり,M0001_01.PDF,M0001,MEET,\"閉じていない\r\n"
                                         "検査済,D0BZ001Z.P21,D0BZ001Z.P21,DRAWINGF,\"a, b\"\r\n") +
                             // not Shift_JIS in a file name: the row finds nothing and is listed
                             utf8ToCp932("検査済,A") + "\x85\x40" + utf8ToCp932(".PDF,表示資料,OTHRS\\ORG001,\r\n") +
                             // not Shift_JIS in a comment: the row still finds its file
                             utf8ToCp932("検査済,P0000001.JPG,1,PHOTO\\PIC,") + "x\x85\x40y\r\n";
    writeFileAtomically(temp / "H.CSV", head + rows);
    ASSERT_TRUE(s.input.Import(temp / "H.CSV", s.d.root)) << s.input.Message() << s.input.ErrorDetail();
    EXPECT_EQ(s.d.meetFile->InspectState(), isFinding);
    EXPECT_EQ(s.d.meetFile->Comment(), "閉じていない");
    EXPECT_EQ(s.d.drawing->InspectState(), isInspected);
    EXPECT_EQ(s.d.drawing->Comment(), "a, b");
    EXPECT_EQ(s.d.photo->Comment(), "x\uFFFDy");
    // Only the row whose file name could not be decoded is listed as a failure; every other row is
    // applied.
    ASSERT_EQ(s.input.Failures().size(), 1u);
    EXPECT_EQ(s.input.Failures()[0].Name, "表示資料");
    EXPECT_EQ(s.input.Failures()[0].FolderPath, "OTHRS\\ORG001");
}

TEST(InputCsvTest, WholeInspectedFolderAndReturnToNotInspected) {
    TempFolder temp;
    Session s;
    // Drawing starts in the history so that the row reading "－" can take it out again.
    s.d.drawing->SetInspectState(isFinding);
    // A row with an empty file name is matched to a folder by its name and folder path.
    const auto file =
        temp.writeCp932("H.CSV", historyFile(kIdentity, "指摘あり,,ボーリング1,BORING\\DATA,柱状図\r\n"
                                                        "－,D0BZ001Z.P21,D0BZ001Z.P21,DRAWINGF,\r\n"
                                                        "検査済,M0001_01.PDF,M0001,MEET,\r\n"));
    ASSERT_TRUE(s.input.Import(file, s.d.root));
    EXPECT_EQ(s.d.boring->InspectState(), isFinding);
    EXPECT_EQ(s.d.boring->Comment(), "柱状図");
    EXPECT_EQ(s.d.drawing->InspectState(), isNotInspected);
    // New entries join in the order of the file; the returned one left the history.
    EXPECT_EQ(names(s.history), (std::vector<std::string>{"B001", "M0001_01.PDF"}));
}

TEST(InputCsvTest, MissingUnreadableAndForeignFiles) {
    TempFolder temp;
    Session s;
    // A missing file yields FileMissing with an empty Message, unlike the files below that exist
    // but are not a history.
    EXPECT_FALSE(s.input.Import(temp / "NONE.CSV", s.d.root));
    EXPECT_EQ(s.input.Status(), TInputCSV::TStatus::FileMissing);
    EXPECT_TRUE(s.input.Message().empty());

    // Files that are no readable history CSV are told so, not taken for another construction's.
    const std::string history = historyFile(kIdentity, "検査済,D0BZ001Z.P21,D0BZ001Z.P21,DRAWINGF,\r\n");
    // A little-endian UTF-16 byte-order mark, then each ASCII character followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("a,b\r\n"))
        utf16 += std::string{c, '\0'};
    const struct {
        const char* what;
        std::string bytes;
    } notHistory[] = {
        {"an empty file", ""},
        {"random bytes", std::string("\x81\x20,\x00\xFF\xFE\x9F\r\n\x01\x02", 12)},
        {"the history in UTF-16", utf16},
        {"history rows without the column captions", utf8ToCp932("検査済,D0BZ001Z.P21,D0BZ001Z.P21,DRAWINGF,\r\n")},
    };
    for (const auto& c : notHistory) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFileAtomically(temp / "BAD.CSV", c.bytes));
        // Each of these files is refused with NotHistory and the fixed message, not with
        // OtherConstruction, and no entity changes.
        EXPECT_FALSE(s.input.Import(temp / "BAD.CSV", s.d.root));
        EXPECT_EQ(s.input.Status(), TInputCSV::TStatus::NotHistory);
        EXPECT_EQ(s.input.Message(), std::string(CsvNotHistoryMessage));
        EXPECT_EQ(s.d.drawing->InspectState(), isNotInspected);
    }
    // The same history in Shift_JIS is taken, and so is it in UTF-8 without a byte-order mark (as an
    // editor or a spreadsheet saves it).
    for (const std::string& bytes : {utf8ToCp932(history), history}) {
        // The same history is read both in Shift_JIS and as UTF-8 without a byte-order mark.
        ASSERT_TRUE(writeFileAtomically(temp / "GOOD.CSV", bytes));
        EXPECT_TRUE(s.input.Import(temp / "GOOD.CSV", s.d.root)) << s.input.Message();
        EXPECT_EQ(s.d.drawing->InspectState(), isInspected);
        // Resetting the drawing lets the second pass prove its own import rather than the first
        // pass's result.
        s.d.drawing->SetInspectState(isNotInspected);
    }
    // Clearing the flag after the imports keeps the destructor and later code from seeing a
    // modified history.
    s.settings.HistoryModified = false;
    EXPECT_FALSE(s.settings.HistoryModified);
}

} // namespace
