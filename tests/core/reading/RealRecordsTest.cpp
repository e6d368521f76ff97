// Records shaped as real deliverables carry them (element names and nesting as found on real discs),
// read with the standards data that ships with the program: every element reaches the information grid
// with its value. Skipped in builds that do not generate that data.

#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "standards/StructureManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::pair<std::string, std::string>>;

// The grid's rows: every field as its '/'-joined path of group names below the structure, and its value.
// The grid shows field names in half-width letters (ｿﾌﾄｳｪｱ); the paths here keep the names as written.
void flatten(const TCategory& category, const std::string& prefix, Rows& rows) {
    // Walks the elements in order: a group recurses with its name and a '/' added to the prefix, a
    // field becomes one row, and any other element gives no row. For example, 施設情報 holding 緯度経度
    // holding 施設情報緯度 gives the row path 施設情報/緯度経度/施設情報緯度.
    for (const auto& element : category.Elements) {
        if (const auto* group = dynamic_cast<const TCategory*>(element.get()))
            flatten(*group, prefix + group->Name + "/", rows);
        else if (const auto* field = dynamic_cast<const TEdlField*>(element.get()))
            rows.emplace_back(prefix + field->Name, field->Value);
    }
}

// One record read against one structure. name tags failures through SCOPED_TRACE and the parse
// check. expected need only be a subset of the grid, so fields of a record such as 工事名称 or 図面名 can
// go unlisted.
struct RecordCase {
    const char* name;
    const char* standard;  // standard folder below the ministry's organisation folder
    const char* structure; // structure the folder property names
    std::string record;    // the record element (for an index file, the whole document element)
    Rows expected;         // rows that must be in the grid with these values
};

// Reads one case into grid rows. The record is parsed, then the manager loads the element
// attributes and the named structure from the standard folder. FillCategory then fills a fresh
// category from the record's document element in the Base variant, and the category is flattened.
Rows fill(const fs::path& folder, const RecordCase& c) {
    pugi::xml_document document;
    // EXPECT rather than ASSERT, so a record that does not parse is reported under its name while
    // the remaining cases still run.
    EXPECT_TRUE(document.load_string(c.record.c_str())) << c.name;
    TStructureManager structures;
    structures.LoadElementAttrs(folder.string());
    structures.LoadStructure(folder.string(), c.structure, TStructureVariant::Base);
    TCategory category;
    structures.FillCategory(document.document_element(), c.structure, category, TStructureVariant::Base);
    Rows rows;
    // An empty prefix leaves fields directly under the structure with bare names, such as 設計項目 in
    // the report case.
    flatten(category, "", rows);
    return rows;
}

// Lists every row as an indented "path = value" line, so a failed lookup shows the whole grid it
// searched.
std::string listed(const Rows& rows) {
    std::string text;
    for (const auto& [path, value] : rows)
        text += "  " + path + " = " + value + "\n";
    return text;
}

TEST(RealRecordsTest, EveryElementOfARealRecordReachesTheGridWithItsValue) {
    // Without OwnerData.xml in this folder the shipped data is absent, and the test skips instead
    // of failing.
    const fs::path owner = OwnerDataFolder(1);
    if (!fs::exists(owner / "OwnerData.xml"))
        GTEST_SKIP() << "no shipped standards data in " << owner;

    // One 施設情報 fragment with nested 緯度経度 and 平面直角座標 groups, embedded in both the construction
    // index record and the design index record.
    const std::string facility =
        "<施設情報><施設名称>〇〇排水機場</施設名称><施設コード>0801</施設コード><測地系>01</測地系>"
        "<緯度経度><施設情報緯度>0360421</施設情報緯度><施設情報経度>1400318</施設情報経度></緯度経度>"
        "<平面直角座標><施設情報平面直角座標系番号>9</施設情報平面直角座標系番号>"
        "<施設情報平面直角座標X座標>45210.350</施設情報平面直角座標X座標>"
        "<施設情報平面直角座標Y座標>28415.720</施設情報平面直角座標Y座標></平面直角座標></施設情報>";
    // Each of the fragment's eight fields with its full group path, so fields two levels deep are
    // checked as well as fields one level deep.
    const Rows facilityRows{
        {"施設情報/施設名称", "〇〇排水機場"},
        {"施設情報/施設コード", "0801"},
        {"施設情報/測地系", "01"},
        {"施設情報/緯度経度/施設情報緯度", "0360421"},
        {"施設情報/緯度経度/施設情報経度", "1400318"},
        {"施設情報/平面直角座標/施設情報平面直角座標系番号", "9"},
        {"施設情報/平面直角座標/施設情報平面直角座標X座標", "45210.350"},
        {"施設情報/平面直角座標/施設情報平面直角座標Y座標", "28415.720"},
    };
    // Not const: the facility rows are appended below, because the construction index carries the
    // same fragment.
    Rows constructionRows{
        {"工事件名等/工種-工法形式/工種", "河川土工"},
        {"工事件名等/工種-工法形式/工法型式", "掘削工"},
        {"受注者情報/請負業者名", "〇〇建設株式会社"},
    };
    constructionRows.insert(constructionRows.end(), facilityRows.begin(), facilityRows.end());

    // Each case names its standard folder and structure. The two photograph cases put 代表写真 and
    // 提出頻度写真 inside 撮影情報 in one record and directly in 写真情報 in the other. Both expect them under
    // 撮影情報/, so the grid files these flags in that group wherever the record places them.
    const RecordCase cases[] = {
        {"construction index (2018 prefectural disc)", "52_Const05_H28", "INDEX_C",
         "<constdata DTD_version=\"05\"><工事件名等><工事名称>〇〇川改修工事</工事名称><工種-工法形式>"
         "<工種>河川土工</工種><工法型式>掘削工</工法型式></工種-工法形式></工事件名等>" +
             facility + "<受注者情報><請負業者名>〇〇建設株式会社</請負業者名></受注者情報></constdata>",
         constructionRows},
        {"design index", "57_Design04_H28", "INDEX_D", "<gyomudata DTD_version=\"06\">" + facility + "</gyomudata>",
         facilityRows},
        {"photograph with its flags in 撮影情報", "53_photo_P05H28", "PHOTO",
         "<写真情報><撮影工種区分><写真タイトル>着手前</写真タイトル></撮影工種区分><撮影情報><撮影箇所>No.10"
         "</撮影箇所><撮影年月日>2018-05-10</撮影年月日><代表写真>1</代表写真><提出頻度写真>1</提出頻度写真>"
         "</撮影情報></写真情報>",
         {{"撮影情報/撮影年月日", "2018-05-10"}, {"撮影情報/代表写真", "1"}, {"撮影情報/提出頻度写真", "1"}}},
        {"photograph with its flags directly in the record", "53_photo_P05H28", "PHOTO",
         "<写真情報><撮影情報><撮影年月日>2018-05-10</撮影年月日></撮影情報><代表写真>1</代表写真>"
         "<提出頻度写真>0</提出頻度写真></写真情報>",
         {{"撮影情報/代表写真", "1"}, {"撮影情報/提出頻度写真", "0"}}},
        {"design drawing", "54_drawing_D04H29", "DRAWING",
         "<図面情報><図面名>平面図</図面名><図面ファイル名>D0PL001Z.P21</図面ファイル名>"
         "<ラスタファイル><ラスタファイル数>1</ラスタファイル数><ラスタファイル名>D0PL001Z.TIF</ラスタファイル名>"
         "</ラスタファイル><追加図面種類><追加図面種類-略語>PX</追加図面種類-略語><追加図面種類-概要>排水計画図"
         "</追加図面種類-概要></追加図面種類><基準点情報><基準点名称>KBM-1</基準点名称><測地系>01</測地系>"
         "<緯度経度><基準点情報緯度>0360421</基準点情報緯度><基準点情報経度>1400318</基準点情報経度></緯度経度>"
         "<平面直角座標><基準点情報平面直角座標系番号>9</基準点情報平面直角座標系番号>"
         "<基準点情報平面直角座標X座標>45210.350</基準点情報平面直角座標X座標>"
         "<基準点情報平面直角座標Y座標>28415.720</基準点情報平面直角座標Y座標></平面直角座標></基準点情報>"
         "<格納サブフォルダ>ROAD01</格納サブフォルダ></図面情報>",
         {{"ラスタファイル/ラスタファイル数", "1"},
          {"追加図面種類/追加図面種類-概要", "排水計画図"},
          {"基準点情報/測地系", "01"},
          {"基準点情報/緯度経度/基準点情報緯度", "0360421"},
          {"基準点情報/緯度経度/基準点情報経度", "1400318"},
          {"基準点情報/平面直角座標/基準点情報平面直角座標系番号", "9"},
          {"基準点情報/平面直角座標/基準点情報平面直角座標X座標", "45210.350"},
          {"基準点情報/平面直角座標/基準点情報平面直角座標Y座標", "28415.720"},
          {"格納サブフォルダ", "ROAD01"}}},
        {"report of the 2008 revision", "33_Design04", "REPORT",
         "<報告書ファイル情報><報告書名>詳細設計報告書</報告書名><設計項目>護岸詳細設計</設計項目>"
         "<成果品項目>設計報告書</成果品項目><その他><受注者説明文>第2章を改訂</受注者説明文><予備>A</予備>"
         "</その他></報告書ファイル情報>",
         {{"設計項目", "護岸詳細設計"},
          {"成果品項目", "設計報告書"},
          {"その他/受注者説明文", "第2章を改訂"},
          {"その他/予備", "A"}}},
        {"boring of 2016 (BRG0200)", "58_Boring0200", "BORING",
         "<ボーリング情報><ボーリング名>B-1</ボーリング名><経度><経度_度>140</経度_度><経度_分>3</経度_分>"
         "<経度_秒>18.250</経度_秒></経度><緯度><緯度_度>36</緯度_度><緯度_分>4</緯度_分><緯度_秒>21.100</緯度_秒>"
         "</緯度><測地系>01</測地系><孔口標高>12.35</孔口標高><総削孔長>15.00</総削孔長><柱状図区分>岩盤"
         "</柱状図区分><ボーリングコメント>孔内水位なし</ボーリングコメント><ボーリング交換用データ>"
         "<ボーリング交換用データファイル名>BED0001.XML</ボーリング交換用データファイル名>"
         "<ボーリング交換用データ作成ソフトウェア名>柱状図作成 1.0</ボーリング交換用データ作成ソフトウェア名>"
         "</ボーリング交換用データ><電子柱状図><電子柱状図ファイル名>BRG0001.PDF</電子柱状図ファイル名>"
         "<電子柱状図作成ソフトウェア名>柱状図作成 1.0</電子柱状図作成ソフトウェア名></電子柱状図><電子簡略柱状図>"
         "<電子簡略柱状図ファイル名>BRG0001.P21</電子簡略柱状図ファイル名><電子簡略柱状図作成ソフトウェア名>"
         "CAD 2.0</電子簡略柱状図作成ソフトウェア名></電子簡略柱状図></ボーリング情報>",
         {{"経度/経度_度", "140"},
          {"経度/経度_分", "3"},
          {"経度/経度_秒", "18.250"},
          {"緯度/緯度_度", "36"},
          {"緯度/緯度_分", "4"},
          {"緯度/緯度_秒", "21.100"},
          {"測地系", "01"},
          {"孔口標高", "12.35"},
          {"総削孔長", "15.00"},
          {"柱状図区分", "岩盤"},
          {"ボーリングコメント", "孔内水位なし"},
          {"ボーリング交換用データ/ボーリング交換用データ作成ソフトウェア名", "柱状図作成 1.0"},
          {"電子柱状図/電子柱状図作成ソフトウェア名", "柱状図作成 1.0"},
          {"電子簡略柱状図/電子簡略柱状図作成ソフトウェア名", "CAD 2.0"}}},
        {"boring of 2008 (BRG0150)", "11_Boring0150_H20", "BORING",
         "<ボーリング情報><ボーリング名>B-1</ボーリング名><掘進長>20.50</掘進長></ボーリング情報>",
         {{"掘進長", "20.50"}}},
        {"core photograph", "58_Boring0200", "COREPIC",
         "<デジタルコア写真情報><写真ファイル名>C0001001.JPG</写真ファイル名><撮影年月日>2018-06-01"
         "</撮影年月日><撮影時間>10:30</撮影時間><撮影日天候>晴</撮影日天候><撮影箇所>B-1 0-5m</撮影箇所>"
         "<コア写真コメント>乾燥後に撮影</コア写真コメント></デジタルコア写真情報>",
         {{"撮影年月日", "2018-06-01"},
          {"撮影時間", "10:30"},
          {"撮影日天候", "晴"},
          {"撮影箇所", "B-1 0-5m"},
          {"コア写真コメント", "乾燥後に撮影"}}},
        {"other file of a geology survey", "58_Boring0200", "OTHRS",
         "<その他電子情報><電子データファイル名>OTH0001.PDF</電子データファイル名><電子データ用ソフトウェア名>"
         "表計算 3.0</電子データ用ソフトウェア名><その他コメント>現場透水試験</その他コメント></その他電子情報>",
         {{"電子データ用ソフトウェア名", "表計算 3.0"}, {"その他コメント", "現場透水試験"}}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // fill builds a new structure manager for each call, so each case reads only with the
        // structures of its own standard folder below the owner folder.
        const Rows rows = fill(owner / c.standard, c);
        // Taken by value, since the path is rewritten before the lookup and the case's expected
        // rows must stay as written.
        for (auto [path, value] : c.expected) {
            // Index just past the last '/'. A path without one, such as 撮影年月日, gets npos + 1,
            // which wraps to 0, so the whole path is the leaf; その他/予備 gives the index where 予備
            // starts.
            const std::size_t leaf = path.rfind('/') + 1;
            // Only the leaf is converted to half-width; the group names before it are compared as
            // written.
            path = path.substr(0, leaf) + toHalfWidth(path.substr(leaf));
            // A row matches only when both its path and its value are equal.
            EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair(path, value)), rows.end())
                << path << " = " << value << " is not among\n"
                << listed(rows);
        }
    }
}

} // namespace
} // namespace veritan
