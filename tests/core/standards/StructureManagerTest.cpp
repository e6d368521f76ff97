#include "StandardsFixture.h"

#include "base/Xml.h"
#include "standards/StructureManager.h"

#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// "name=value" for fields, "name[...]" for categories: the shape and values of a filled copy.
std::string dump(const TCategory& k) {
    std::string out = k.Name + "[";
    bool first = true;
    for (const auto& element : k.Elements) {
        if (!first)
            out += ",";
        first = false;
        if (const auto* field = dynamic_cast<const TEdlField*>(element.get()))
            out += field->Name + "=" + field->Value;
        else
            out += dump(static_cast<const TCategory&>(*element));
    }
    return out + "]";
}

// The photo structure: a variant element with one child (a named structure), the Org variant with
// two children (the structure takes the variant element's name).
const char* const kPhotoStructure = R"(<Structures>
  <Variant Attr="Org"><オリジナルファイル名/><作成日/></Variant>
  <Variant Attr="Base">
    <写真情報>
      <写真ファイル情報>
        <シリアル番号/>
        <写真ファイル名/>
        <撮影箇所><キーワード/></撮影箇所>
      </写真ファイル情報>
      <ＡＢＣ/>
      <ABC/>
      <工種/>
    </写真情報>
  </Variant>
</Structures>
)";

class StructureManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temp.folder("PHOTO_STD");
        writeXml(temp.path() / "PHOTO_STD" / "PHOTO.XML", kPhotoStructure);
        writeElmtProp(folder, {
                                  {"写真ファイル名", "PHOTO", 1, 12, 2},
                                  {"キーワード", "PHOTO", 1, 127, 3},
                                  {"写真ファイル名", "PHOTO", 9, 9, 9}, // a later duplicate is never used
                                  {"作成日", "PHOTOORG", 2, 8, 5},
                              });
    }

    TempFolder temp;
    std::string folder;
    TInfoManager info;
};

TEST_F(StructureManagerTest, VariantsBuildTheirTreesAndLinkAttributes) {
    info.LoadElementAttrs(folder);
    info.LoadStructure(folder, "PHOTO", TStructureVariant::Base);
    info.LoadStructure(folder, "PHOTO", TStructureVariant::Org);
    EXPECT_TRUE(info.HasStructure("PHOTO"));
    EXPECT_TRUE(info.HasStructure("PHOTOORG"));
    EXPECT_FALSE(info.HasStructure("PHOTOTITLE"));

    const TEdlInfo& base = info.FindStructure("PHOTO", TStructureVariant::Base);
    EXPECT_EQ(base.StructureName, "PHOTO");
    EXPECT_EQ(
        dump(base),
        "写真情報[写真ファイル情報[シリアル番号=,写真ファイル名=,撮影箇所[キーワード=]],ＡＢＣ=,ABC=,工種=]");
    const auto& photoFile = static_cast<const TCategory&>(base.Elements.Items(0));
    const auto& fileName = static_cast<const TEdlField&>(photoFile.Elements.Items(1));
    EXPECT_EQ(fileName.Attr.Need, 2);
    EXPECT_EQ(fileName.Attr.Length, 12);
    const auto& serial = static_cast<const TEdlField&>(photoFile.Elements.Items(0));
    EXPECT_EQ(serial.Attr.Need, 0); // no row: an empty attribute

    const TEdlInfo& org = info.FindStructure("PHOTO", TStructureVariant::Org);
    EXPECT_EQ(dump(org), "Variant[オリジナルファイル名=,作成日=]");
    EXPECT_EQ(static_cast<const TEdlField&>(org.Elements.Items(1)).Attr.Need, 5);
}

TEST_F(StructureManagerTest, LoadFailuresNameTheCauseAndKeepNothing) {
    try {
        info.LoadStructure(folder, "PHOTO", TStructureVariant::STListBasic);
        FAIL() << "a missing variant loaded";
    } catch (const EStructureErrorException& e) {
        EXPECT_STREQ(e.what(), "XMLNodeの取得ができませんでした。");
    }
    EXPECT_FALSE(info.HasStructure("PHOTOBASIC")); // a failed load can be retried

    EXPECT_THROW(info.LoadStructure(folder, "NOSUCH", TStructureVariant::Base), EFileNotFound);
    EXPECT_THROW(info.LoadStructure(folder, "../PHOTO_STD/PHOTO", TStructureVariant::Base), EFileNotFound);
    writeXml(temp.path() / "PHOTO_STD" / "BROKEN.XML", "<Structures><Variant Attr=\"Base\"></Structures>");
    EXPECT_THROW(info.LoadStructure(folder, "BROKEN", TStructureVariant::Base), XmlLoadError);
    EXPECT_EQ(info.StructureManager().Count(), 0u);

    try {
        info.FindStructure("PHOTO", TStructureVariant::Base);
        FAIL() << "an unloaded structure was found";
    } catch (const EStructureErrorException& e) {
        EXPECT_STREQ(e.what(), "StructureNotExists");
    }
}

TEST_F(StructureManagerTest, ElmtPropRowsAreAppendedOnEveryRead) {
    info.LoadElementAttrs(folder);
    info.LoadElementAttrs(folder);
    const TAttrManager& attrs = info.StructureManager().AttrManager();
    ASSERT_EQ(attrs.Count(), 2u); // groups in order of first appearance
    EXPECT_EQ(attrs.Items(0).FolderName, "PHOTO");
    EXPECT_EQ(attrs.Items(0).Count(), 6u);
    EXPECT_EQ(attrs.Items(1).FolderName, "PHOTOORG");
    EXPECT_TRUE(info.HasElementAttrs("PHOTOORG"));
    EXPECT_FALSE(info.HasElementAttrs("photo"));
    EXPECT_EQ(attrs.Items(0).FindByName("写真ファイル名")->Need, 2); // lookups still give the first row
}

TEST_F(StructureManagerTest, WrittenTablesReadBackInOrder) {
    const std::string other = temp.folder("WRITTEN_STD");
    const std::string file = other + "/ElmtProp.db";
    writeBytes(file, "an older table");
    std::vector<TElementAttr> rows(3);
    rows[0] = {127, 1, 2, "写真", "写真ファイル名"};
    rows[1] = {8, 4, 255, "写真ORG", "作成日"};
    rows[2] = {0, 0, 0, "写真", "O'Brien\\"}; // quotes and backslashes are values, never SQL
    WriteElmtPropFile(file, rows);
    info.LoadElementAttrs(other);

    const TAttrManager& attrs = info.StructureManager().AttrManager();
    ASSERT_EQ(attrs.Count(), 2u);
    ASSERT_EQ(attrs.Items(0).Count(), 2u);
    const TElementAttr& first = attrs.Items(0).Items(0);
    EXPECT_EQ(first.Name, "写真ファイル名");
    EXPECT_EQ(first.Length, 127);
    EXPECT_EQ(first.DataType, 1);
    EXPECT_EQ(first.Need, 2);
    EXPECT_EQ(attrs.Items(0).Items(1).Name, "O'Brien\\");
    EXPECT_EQ(attrs.Items(1).Items(0).Need, 255);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(StructureManagerTest, MissingOrUnreadableElmtPropIsReported) {
    const std::string empty = temp.folder("EMPTY_STD");
    try {
        info.LoadElementAttrs(empty);
        FAIL() << "a missing table was read";
    } catch (const EElmtPropMissing& e) {
        EXPECT_EQ(std::string(e.what()), "\" " + empty + "/ \"にElmtPropが存在しません。");
    }

    // An empty database has no table: missing. A file that is no database names the file.
    const std::string other = temp.folder("OTHER_STD");
    writeBytes(std::filesystem::path(other) / "ElmtProp.db", "");
    EXPECT_THROW(info.LoadElementAttrs(other), EElmtPropMissing);

    writeBytes(std::filesystem::path(other) / "ElmtProp.db", std::string(2048, 'x'));
    try {
        info.LoadElementAttrs(other);
        FAIL() << "garbage was read as a table";
    } catch (const EElmtPropUnreadable& e) {
        EXPECT_NE(std::string(e.what()).find("ElmtProp.db"), std::string::npos) << e.what();
    }
    EXPECT_EQ(info.StructureManager().AttrManager().Count(), 0u);
}

struct FillCase {
    const char* label;
    const char* record;
    const char* expected;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.label;
}

class FillCategoryTest : public StructureManagerTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillCategoryTest, FillsACopyFromTheRecord) {
    info.LoadElementAttrs(folder);
    info.LoadStructure(folder, "PHOTO", TStructureVariant::Base);
    auto record = loadXmlString(GetParam().record, "record");
    TCategory target;
    target.Name = "old";
    info.FillCategory(record->documentElement(), "PHOTO", target, TStructureVariant::Base);
    EXPECT_EQ(dump(target), GetParam().expected);
    // The structure itself keeps no values.
    EXPECT_EQ(
        dump(info.FindStructure("PHOTO", TStructureVariant::Base)),
        "写真情報[写真ファイル情報[シリアル番号=,写真ファイル名=,撮影箇所[キーワード=]],ＡＢＣ=,ABC=,工種=]");
}

INSTANTIATE_TEST_SUITE_P(
    Records, FillCategoryTest,
    ::testing::Values(
        FillCase{
            "ThreeRepeatedGroupsInDocumentOrder",
            "<写真情報><写真ファイル情報><シリアル番号>1</シリアル番号></写真ファイル情報>"
            "<写真ファイル情報><シリアル番号>2</シリアル番号><写真ファイル名>P2.JPG</写真ファイル名></"
            "写真ファイル情報>"
            "<写真ファイル情報><シリアル番号>3</シリアル番号></写真ファイル情報><工種>土工</工種></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=1,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],"
            "写真ファイル情報[ｼﾘｱﾙ番号=2,写真ﾌｧｲﾙ名=P2.JPG,撮影箇所[ｷｰﾜｰﾄﾞ=]],"
            "写真ファイル情報[ｼﾘｱﾙ番号=3,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=土工]"},
        FillCase{
            "RepeatedValuesAndAValueFoundDeeper",
            // キーワード is not a direct element of 写真ファイル情報 at first sight: found depth first.
            "<写真情報><写真ファイル情報><キーワード>橋</キーワード></写真ファイル情報>"
            "<写真ファイル情報><撮影箇所><キーワード>桁</キーワード><キーワード>支承</キーワード></撮影箇所>"
            "</写真ファイル情報></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=橋]],"
            "写真ファイル情報[ｼﾘｱﾙ番号=,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=桁,ｷｰﾜｰﾄﾞ=支承]],ABC=,ABC=,工種=]"},
        FillCase{"RepeatedGroupCloneLosesEarlierRepeats",
                 // The second record's copy starts from the first, whose repeated keyword is collapsed.
                 "<写真情報><写真ファイル情報><撮影箇所><キーワード>a</キーワード><キーワード>b</"
                 "キーワード></撮影箇所>"
                 "</写真ファイル情報><写真ファイル情報><シリアル番号>2</シリアル番号></写真ファイル情報></"
                 "写真情報>",
                 "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=a,ｷｰﾜｰﾄﾞ=b]],"
                 "写真ファイル情報[ｼﾘｱﾙ番号=2,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=]"},
        FillCase{
            "ARepeatApartFromItsFirstIsACopyToo",
            // The second 工種 and 写真ファイル情報 follow other elements: copies, not the first overwritten.
            "<写真情報><工種>土工</工種><写真ファイル情報><シリアル番号>1</シリアル番号></写真ファイル情報>"
            "<工種>舗装</工種><写真ファイル情報><シリアル番号>2</シリアル番号></写真ファイル情報></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=1,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],"
            "写真ファイル情報[ｼﾘｱﾙ番号=2,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=土工,工種=舗装]"},
        FillCase{
            "FullAndHalfWidthNamesDifferWhileFillingOnly",
            // ＡＢＣ and ABC are two fields; after filling both show half-width names.
            "<写真情報><ＡＢＣ>全角</ＡＢＣ><ABC>半角</ABC></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=全角,ABC=半角,工種=]"},
        FillCase{"UnknownNamesFollowUnderTheirOwnHeading",
                 "<写真情報><不明>x</不明><不明群><a>1</a></不明群></写真情報>",
                 "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=,"
                 "定義外の要素[不明=x,不明群/a=1]]"},
        FillCase{
            "UnknownElementsKeepTheirPathBelowTheRecordAndTheirOrder",
            // Inside a known group, empty, a value where the structure has a group, repeated; names as
            // written (not made half-width).
            "<写真情報><写真ファイル情報><シリアル番号>1</シリアル番号><撮影箇所><キーワード>橋</キーワード>"
            "<方位>北</方位></撮影箇所><予備/></写真ファイル情報><撮影箇所>川</撮影箇所><工種>土工</工種>"
            "<補足>ａ</補足><補足>b</補足></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=1,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=橋]],ABC=,ABC=,工種=土工,"
            "定義外の要素[写真ファイル情報/撮影箇所/方位=北,写真ファイル情報/予備=,撮影箇所=川,補足=ａ,補足=b]]"},
        FillCase{"ExtraElementsOfARepeatedGroupAreKept",
                 "<写真情報><写真ファイル情報><シリアル番号>1</シリアル番号></写真ファイル情報><写真ファイル情報>"
                 "<シリアル番号>2</シリアル番号><版>2</版></写真ファイル情報></写真情報>",
                 "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=1,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],"
                 "写真ファイル情報[ｼﾘｱﾙ番号=2,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=,"
                 "定義外の要素[写真ファイル情報/版=2]]"},
        FillCase{
            "AGroupOfTheRecordMeetingAFieldIsShownAsUnknownAndTheFillGoesOn",
            // ABC is a value in the structure and a group here: the group and its values are shown with
            // their paths, and what follows it is filled all the same.
            "<写真情報><工種>土工</工種><ABC><x>1</x><y>2</y></ABC><写真ファイル情報><シリアル番号>9</シリアル番号>"
            "</写真ファイル情報></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=9,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=土工,"
            "定義外の要素[ABC/x=1,ABC/y=2]]"},
        FillCase{
            "NestingThatDiffersInARepeatedRunLeavesNoEmptyCopies",
            // The second 写真ファイル情報 is a value where the structure has a group, the second 工種 a group
            // where it has a value: both are shown as unknown, and neither adds an empty copy.
            "<写真情報><写真ファイル情報><シリアル番号>1</シリアル番号></写真ファイル情報>"
            "<写真ファイル情報>P9.JPG</写真ファイル情報><写真ファイル情報><シリアル番号>3</シリアル番号>"
            "</写真ファイル情報><工種>土工</工種><工種><種別>掘削</種別></工種></写真情報>",
            "写真情報[写真ファイル情報[ｼﾘｱﾙ番号=1,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],"
            "写真ファイル情報[ｼﾘｱﾙ番号=3,写真ﾌｧｲﾙ名=,撮影箇所[ｷｰﾜｰﾄﾞ=]],ABC=,ABC=,工種=土工,"
            "定義外の要素[写真ファイル情報=P9.JPG,工種/種別=掘削]]"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StructureManagerTest, AFileNamedByOneElementShowsThatElementUnderItsHolder) {
    // The photographs a ledger file names for its folder: the file's node is the element itself.
    info.LoadElementAttrs(folder);
    info.LoadStructure(folder, "PHOTO", TStructureVariant::Base);
    info.LoadStructure(folder, "PHOTO", TStructureVariant::Org);
    auto file = loadXmlString("<registerdata><着手前写真ファイル名>PRE-PIC.JPG</着手前写真ファイル名>"
                              "<台帳><写真ファイル名>P1.JPG</写真ファイル名><作成日>20230401</作成日></台帳>"
                              "<完成写真ファイル名/></registerdata>",
                              "REGISTER.XML");
    const pugi::xml_node root = file->documentElement();
    TCategory target;
    target.NewField().Name = "old";
    info.FillCategory(root.child("着手前写真ファイル名"), "PHOTO", target, TStructureVariant::Org);
    EXPECT_EQ(dump(target), "registerdata[着手前写真ﾌｧｲﾙ名=PRE-PIC.JPG]");
    info.FillCategory(root.child("完成写真ファイル名"), "PHOTO", target, TStructureVariant::Org);
    EXPECT_EQ(dump(target), "registerdata[完成写真ﾌｧｲﾙ名=]");
    // An element the structure knows keeps its attributes: of the variant asked for, else of the record.
    info.FillCategory(root.child("台帳").child("作成日"), "PHOTO", target, TStructureVariant::Org);
    EXPECT_EQ(dump(target), "台帳[作成日=20230401]");
    EXPECT_EQ(dynamic_cast<const TEdlField&>(target.Elements.Items(0)).Attr.Need, 5);
    info.FillCategory(root.child("台帳").child("写真ファイル名"), "PHOTO", target, TStructureVariant::Org);
    EXPECT_EQ(dynamic_cast<const TEdlField&>(target.Elements.Items(0)).Attr.Need, 2);
}

TEST_F(StructureManagerTest, FillingAnUnloadedStructureLeavesTheTargetAsItWas) {
    auto record = loadXmlString("<写真情報><工種>土工</工種></写真情報>", "record");
    TCategory target;
    target.Name = "old";
    info.FillCategory(record->documentElement(), "PHOTO", target, TStructureVariant::Base);
    EXPECT_EQ(dump(target), "old[]");
}

} // namespace
