#pragma once
// The photographs of a photo folder as its management file (PHOTO.XML) lists them, for showing them
// one by one: each record's management information, its reference drawings, and where its files lie.
//
// Fields are looked up anywhere inside a record, not only at their prescribed place: the grouping of
// the record changed between the generations of the standard (the medium number moved into
// 写真ファイル情報), and real files put 代表写真 inside 撮影情報 too.

#include "base/Errors.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veritan {

// A reference drawing (参考図) of a photograph.
struct PhotoDrawing {
    std::string fileName;                      // 参考図ファイル名
    std::string jpnName;                       // 参考図ファイル日本語名
    std::string title;                         // 参考図タイトル
    std::optional<std::filesystem::path> path; // in the drawing folder; none when the file is missing
};

struct PhotoRecord {
    std::string serial;         // シリアル番号
    std::string fileName;       // 写真ファイル名
    std::string fileJpnName;    // 写真ファイル日本語名
    std::string mediaNo;        // メディア番号
    std::string major;          // 写真-大分類
    std::string kind;           // 写真区分
    std::string work;           // 工種
    std::string type;           // 種別
    std::string detail;         // 細別
    std::string title;          // 写真タイトル
    std::string place;          // 撮影箇所
    std::string date;           // 撮影年月日
    std::string representative; // 代表写真 ("1" or "0" as written)
    std::string frequency;      // 提出頻度写真
    std::string controlValue;   // 施工管理値
    std::string contractorNote; // 請負者説明文
    std::vector<PhotoDrawing> drawings;
    std::optional<std::filesystem::path> path; // in the photograph folder; none when the file is missing
};

struct PhotoAlbum {
    std::filesystem::path folder;         // the photo folder as given
    std::filesystem::path managementFile; // PHOTO.XML as found on disc
    std::string standard;                 // 適用要領基準 of 基礎情報
    std::vector<PhotoRecord> records;     // in file order
};

// Why a photo folder cannot be shown; what() is the Japanese message for the user.
class EPhotoAlbumError : public VeritanError {
public:
    enum class Kind { NoFolder, NoManagementFile, Unreadable };
    EPhotoAlbumError(Kind kind, const std::string& message) : VeritanError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Reads the photo folder's management file. The folder may also be the deliverable's root when it
// holds a PHOTO folder. Photographs lie in PIC\ and reference drawings in DRA\ of the photo folder;
// names on disc are matched without regard to case, and a name that would leave the folder resolves
// to no file. Throws EPhotoAlbumError when the folder or its management file is missing or the file
// cannot be read.
PhotoAlbum readPhotoAlbum(const std::filesystem::path& folder);

} // namespace veritan
