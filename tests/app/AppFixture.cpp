/*
 * Gives each GUI test a clean process and its own program data under a temporary folder. The
 * constructor clears process-wide state, points the executable, work and URL-opening hooks at test
 * values, and writes one ordering organisation under Veritan/OwnerDat; the destructor clears the
 * state again and undoes the hooks. writeDisc and addSecondCandidate then add deliverable media
 * and a second standard on top of that data.
 */
#include "AppFixture.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpMedia.h"
#include "framework/Shell.h"
#include "inspection/InspectData.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "reading/XmlContainer.h"

namespace veritan::test {

namespace fs = std::filesystem;
using readtest::indexXml;
using readtest::photoRecord;

// Run both before and after each test, so neither a leftover from a previous test nor one from
// this test reaches the next.
void resetProcessState() {
    DiscardInspectData();
    DiscardXMLContainer();
    FreeEntityObserver();
    FreeSystemSettings();
}

AppFixture::AppFixture() {
    resetProcessState();
    programFolder = temp.folder("program");
    setExecutableFolderForTesting(programFolder);
    setWorkRootForTesting(temp.folder("work"));
    resetWorkFolderForTesting();
    // The URL opener reports success without opening anything, so no outside program is started
    // during tests.
    setUrlOpener([](const QUrl&) { return true; });
    TfrmSetUpMedia::setCommandLineFolder({});

    const fs::path written = readtest::writeOwnerFixture(temp);
    ownerFolder = programFolder / "Veritan" / "OwnerDat" / "Zarad";
    // rename needs the parent folder to exist; only OwnerDat is created, and the written fixture
    // becomes the Zarad folder itself.
    fs::create_directories(ownerFolder.parent_path());
    fs::rename(written, ownerFolder);
    // The output standard is written in Shift_JIS, with a CRLF line end, beside the moved
    // organisation data.
    readtest::writeSjisXml(ownerFolder / "OutPutInfo.xml",
                           "<OutPutInfo><Standard Attr=\"Const05_H28\"><Number>工事番号</Number>"
                           "<Name>工事件名</Name><LineName>路線名</LineName><StartDate>工期開始日</StartDate>"
                           "<EndDate>工期終了日</EndDate></Standard></OutPutInfo>\r\n");
}

AppFixture::~AppFixture() {
    resetProcessState();
    setUrlOpener({});
    TfrmSetUpMedia::setCommandLineFolder({});
    setExecutableFolderForTesting({});
    setWorkRootForTesting({});
    resetWorkFolderForTesting();
}

fs::path AppFixture::writeDisc(const std::string& name, int number, int count,
                               const std::vector<std::string>& photos) {
    // The management file is written with this medium's number and the medium count.
    temp.xml(name + "/INDEX_C.XML", indexXml(number, count, "県道改良工事"));
    temp.file(name + "/INDE_C05.DTD", "<!-- deliverable type -->");
    temp.xml(name + "/MEET/MEET.XML",
             "<meetdata><打合せ簿情報><シリアル番号>1</シリアル番号><オリジナルファイル情報>"
             "<オリジナルファイル名>M1.PDF</オリジナルファイル名></オリジナルファイル情報></打合せ簿情報>"
             "<打合せ簿情報><シリアル番号>2</シリアル番号><オリジナルファイル情報>"
             "<オリジナルファイル名>M2.PDF</オリジナルファイル名></オリジナルファイル情報></打合せ簿情報>"
             "</meetdata>");
    // Only the first meeting record's original is written; M2.PDF is referenced but absent.
    temp.file(name + "/MEET/ORG/M1.PDF", "%PDF-1.4");
    temp.file(name + "/PHOTO/PHOTO05.DTD", "<!-- photographs -->");
    temp.xml(name + "/PHOTO/PHOTO.XML", "<photodata>" + photoRecord("1", "P1.JPG", number) +
                                            photoRecord("2", "P2.JPG", number) +
                                            photoRecord("3", "P3.JPG", number) + "</photodata>");
    // PHOTO.XML always lists P1 to P3; only the files named in photos are created, so passing
    // fewer leaves referenced pictures missing.
    for (const auto& photo : photos)
        temp.file(name + "/PHOTO/PIC/" + photo, "jpeg");
    temp.xml(
        name + "/OTHRS/OTHRS.XML",
        "<othrsdata><サブフォルダ情報><サブフォルダ名>ORG001</サブフォルダ名>"
        "<サブフォルダ日本語名>品質記録</サブフォルダ日本語名><その他書類情報><シリアル番号>7</シリアル番号>"
        "</その他書類情報></サブフォルダ情報></othrsdata>");
    temp.file(name + "/OTHRS/ORG001/Q.PDF", "%PDF-1.4");
    // The disc folder lies directly under the temporary folder.
    return temp.path() / name;
}

void AppFixture::addSecondCandidate() {
    // CONST2 starts as a full copy of CONST before its folder property is rewritten.
    fs::copy(ownerFolder / "CONST", ownerFolder / "CONST2", fs::copy_options::recursive);
    readtest::writeFolderProperty(ownerFolder / "CONST2", "工事完成図書の電子納品要領（別版）", "平成22年9月",
                                  {{"INDEX_C", 1, 0, 1, "INDEX_C.XML", "INDEX_C", {}, {}, {}}});
    // OwnerData.xml is rewritten so codes 52 and 54 share INDE_C05.DTD and map to CONST and
    // CONST2, while PHOTO stays under 52.
    readtest::writeSjisXml(
        ownerFolder / "OwnerData.xml",
        "<OwnerData><Info><Name>テスト発注機関</Name><OwnerType>1</OwnerType><SortIndex>1</SortIndex></Info>"
        "<DTDList><DTD Attr=\"52\">INDE_C05.DTD</DTD><DTD Attr=\"54\">INDE_C05.DTD</DTD>"
        "<DTD Attr=\"53\" ParentAttrs=\"52\">PHOTO05.DTD</DTD></DTDList>"
        "<STD><Item Attr=\"52\">CONST</Item><Item Attr=\"53\">PHOTO</Item><Item "
        "Attr=\"54\">CONST2</Item></STD>"
        "</OwnerData>\r\n");
}

} // namespace veritan::test
