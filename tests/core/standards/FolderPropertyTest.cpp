/*
 * Checks TFolderProperties, which reads a FolderProperty XML file into a name, a history and one
 * TFolderProperty per "Folder" element. ReadStandardTitle is checked too; it reads only the title
 * data. Loading is checked for how each value is parsed from its text, for replacing earlier
 * entries on reload, and for the state left after a malformed or missing file. Each test writes
 * the sample into its own temporary folder through file().
 */
#include "StandardsFixture.h"

#include "base/Xml.h"
#include "standards/FolderProperty.h"

#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Three Folder entries with values chosen for the parsing rules. PLAN lists its elements in a
// different order from INDEX, has five Visible spellings, a DocKeyInfo with extra elements and an
// empty column. The third entry holds non-numeric and non-text values.
const char* const kProperties = R"(<FolderProperty Name="工事完成図書" History="平成28年3月">
  <Folder NAME="INDEX">
    <XMLName>INDEX_C.XML</XMLName><Attr>CONSTRUCTION</Attr><ViewType>1</ViewType><ReaderType>1</ReaderType>
  </Folder>
  <!-- a comment between entries makes no entry -->
  <Folder NAME="PLAN">
    <FolderKeyInfoList>
      <Info><Key>打合せ簿情報</Key><NameKey>シリアル番号</NameKey><JPNNameKey>打合せ簿名称</JPNNameKey><Visible>TRUE</Visible></Info>
      <Info><Key>K2</Key><Visible> TRUE</Visible></Info>
      <Info><Key>K3</Key><Visible></Visible></Info>
      <Info><Key>K4</Key><Visible>false</Visible></Info>
      <Info><Key>K5</Key><Visible>true</Visible></Info>
    </FolderKeyInfoList>
    <DocKeyInfo><Key>書類情報</Key><NameKey>書類名</NameKey><JPNNameKey>無視</JPNNameKey><Visible>FALSE</Visible></DocKeyInfo>
    <FileKeyInfoList><Info><Key>オリジナルファイル情報</Key><NameKey>オリジナルファイル名</NameKey></Info></FileKeyInfoList>
    <Column><C>書類名</C><C/><C>作成日</C></Column>
    <ViewType>4</ViewType><XMLName>PLAN.XML</XMLName><Attr>PLAN</Attr>
    <ReaderType>131</ReaderType><StructureType>130</StructureType><UseRelation>True</UseRelation>
  </Folder>
  <Folder Name="NOTFOUND"><ViewType>x</ViewType><ReaderType><Sub>3</Sub></ReaderType><UseRelation>yes</UseRelation></Folder>
</FolderProperty>
)";

class FolderPropertiesTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::string file() const { return (temp.path() / "FolderProperty.XML").string(); }
};

TEST_F(FolderPropertiesTest, ReadsEntriesWithTheirValueRules) {
    writeXml(file(), kProperties);
    TFolderProperties props;
    props.LoadFromFile(file());

    EXPECT_EQ(props.Name, "工事完成図書");
    EXPECT_EQ(props.History, "平成28年3月");
    ASSERT_EQ(props.Count(), 3u);

    const TFolderProperty& index = props.Items(0);
    EXPECT_EQ(index.Name, "INDEX");
    EXPECT_EQ(index.XMLName, "INDEX_C.XML");
    EXPECT_EQ(index.ViewType, 1);
    EXPECT_EQ(index.StructureType, 0); // missing
    EXPECT_FALSE(index.UseRelation);   // missing: default false
    EXPECT_TRUE(index.Columns.empty());

    const TFolderProperty* plan = props.FindByName("PLAN");
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->FolderKeyInfos.Count(), 5u);
    EXPECT_EQ(plan->FolderKeyInfos[0].Key, "打合せ簿情報");
    EXPECT_EQ(plan->FolderKeyInfos[0].NameKey, "シリアル番号");
    EXPECT_EQ(plan->FolderKeyInfos[0].JPNNameKey, "打合せ簿名称");
    // Visible: compared untrimmed, an empty value takes the default true.
    const bool visible[] = {true, false, true, false, true};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(plan->FolderKeyInfos[i].Visible, visible[i]) << "key info " << i;
    // DocKeyInfo carries only Key and NameKey.
    EXPECT_EQ(plan->DocKeyInfo.Key, "書類情報");
    EXPECT_EQ(plan->DocKeyInfo.NameKey, "書類名");
    EXPECT_EQ(plan->DocKeyInfo.JPNNameKey, "");
    // Visible keeps its default true even though the XML says FALSE.
    EXPECT_TRUE(plan->DocKeyInfo.Visible);
    ASSERT_EQ(plan->FileKeyInfos.Count(), 1u);
    EXPECT_EQ(plan->FileKeyInfos[0].NameKey, "オリジナルファイル名");
    // An empty <C/> keeps its place as an empty string.
    EXPECT_EQ(plan->Columns, (std::vector<std::string>{"書類名", "", "作成日"}));
    EXPECT_EQ(plan->ViewType, 4);
    EXPECT_EQ(plan->Attr, "PLAN");
    EXPECT_EQ(plan->ReaderType, 131);
    EXPECT_EQ(plan->readerCode(), 3); // only the low seven bits select the reader
    // 131 is 128 + 3 and 130 is 128 + 2, so both codes drop the high bit.
    EXPECT_EQ(plan->structureCode(), 2);
    // "True" counts as true; "yes" on the nameless entry does not.
    EXPECT_TRUE(plan->UseRelation);

    // The entries' attribute is NAME: an entry carrying Name only is nameless and never found.
    const TFolderProperty& nameless = props.Items(2);
    EXPECT_EQ(nameless.Name, "");
    EXPECT_EQ(props.FindByName("NOTFOUND"), nullptr);
    EXPECT_EQ(nameless.ViewType, 0);   // not a number
    EXPECT_EQ(nameless.ReaderType, 0); // not text only
    EXPECT_FALSE(nameless.UseRelation);
}

TEST_F(FolderPropertiesTest, ReloadingReplacesAndBadFilesLeaveTheListEmpty) {
    writeXml(file(), kProperties);
    TFolderProperties props;
    props.LoadFromFile(file());
    // The second load replaces the entries instead of appending to them: three, not six.
    props.LoadFromFile(file());
    EXPECT_EQ(props.Count(), 3u);

    // The first Folder element is never closed, so the file does not parse.
    writeXml(file(), "<FolderProperty Name=\"x\"><Folder NAME=\"A\"></FolderProperty>");
    try {
        props.LoadFromFile(file());
        FAIL() << "a malformed file loaded";
    } catch (const XmlLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("FolderProperty.XML"), std::string::npos) << e.what();
    }
    // The failed load has cleared both the entries and the name loaded before it.
    EXPECT_EQ(props.Count(), 0u);
    EXPECT_EQ(props.Name, "");

    const std::string missing = (temp.path() / "NONE" / "FolderProperty.XML").string();
    try {
        props.LoadFromFile(missing);
        FAIL() << "a missing file loaded";
    } catch (const EFileNotFound& e) {
        // The message is the full path with "が存在しません。" appended directly.
        EXPECT_EQ(std::string(e.what()), missing + "が存在しません。");
    }
}

TEST_F(FolderPropertiesTest, TitleReadsRootAttributesAndFirstXMLName) {
    writeXml(file(), kProperties);
    const TStandardTitle title = ReadStandardTitle(file());
    EXPECT_EQ(title.Name, "工事完成図書");
    EXPECT_EQ(title.History, "平成28年3月");
    // FirstXMLName comes from the first Folder entry, INDEX.
    EXPECT_EQ(title.FirstXMLName, "INDEX_C.XML");
}

} // namespace
