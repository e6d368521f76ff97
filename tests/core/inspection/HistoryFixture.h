#pragma once
// A small deliverable built in code for the history output and import tests, and temporary folders for
// the files they write (in Shift_JIS, as the program writes them).

#include "base/FileUtil.h"
#include "base/Text.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <random>
#include <string>

namespace veritan::histtest {

using namespace veritan::test; // the tree builders

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("veritan_hist_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { removeTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / pathFromUtf8(name); }

    // Writes UTF-8 text as Shift_JIS.
    std::filesystem::path writeCp932(const std::string& name, const std::string& utf8) const {
        const auto file = *this / name;
        EXPECT_TRUE(writeFileAtomically(file, utf8ToCp932(utf8)));
        return file;
    }

private:
    std::filesystem::path m_path;
};

// The construction's management information: number, name, route and term below nested records.
inline constexpr const char* kIndexXml = R"(<constdata>
  <基礎情報><メディア番号>1</メディア番号></基礎情報>
  <工事件名等>
    <工事番号>R05-0123</工事番号>
    <工事名称>〇〇川護岸補修工事</工事名称>
    <場所情報><水系-路線情報><対象水系路線名>一級〇〇川</対象水系路線名></水系-路線情報></場所情報>
    <工期開始日>2023-04-01</工期開始日>
    <工期終了日>2024-03-15</工期終了日>
  </工事件名等>
</constdata>)";

// Entities of the small deliverable that the tests use by name.
struct Deliverable {
    TConstructionFolder root;
    pugi::xml_document index;
    TEdlFile* meetFile = nullptr;    // MEET: document "M0001" with file "M0001_01.PDF"
    TEdlFile* meetFile2 = nullptr;   // second file of "M0001"
    TEdlFile* photo = nullptr;       // PHOTO\PIC: document "1" with "P0000001.JPG"
    TEdlFile* drawing = nullptr;     // DRAWINGF: "D0BZ001Z.P21" directly in the folder
    TEdlFile* othersA1 = nullptr;    // OTHRS\ORG001\A.PDF
    TEdlFile* othersA2 = nullptr;    // OTHRS\ORG002\A.PDF (same file name, other folder)
    TBoringFolder* boring = nullptr; // BORING\DATA\B001 "ボーリング1", inspected as a whole
    TEdlBinder* binder = nullptr;    // TEST (a test folder): binder "綴1", inspected as a whole

    Deliverable() {
        index.load_string(kIndexXml);
        root.Node = index.document_element();

        auto& meet = addFolder(root, "MEET", vtDocument);
        meet.JPNName = "打合せ簿";
        auto& m1 = add<TEdlDocument>(meet, "M0001");
        meetFile = &addFile(m1, "M0001_01.PDF");
        meetFile2 = &addFile(m1, "M0001_02.PDF");

        auto& photoFolder = addFolder(root, "PHOTO", vtIndex);
        auto& pic = addFolder(photoFolder, "PIC", vtFiles);
        auto& p1 = add<TEdlDocument>(pic, "1");
        photo = &addFile(p1, "P0000001.JPG");

        auto& drawings = addFolder(root, "DRAWINGF", vtDrawing);
        drawing = &addFile(drawings, "D0BZ001Z.P21");

        auto& others = addFolder(root, "OTHRS", vtFiles);
        auto& org1 = addFolder(others, "ORG001", vtFiles);
        othersA1 = &addFile(add<TEdlDocument>(org1, "表示資料"), "A.PDF");
        auto& org2 = addFolder(others, "ORG002", vtFiles);
        othersA2 = &addFile(add<TEdlDocument>(org2, "能力資料"), "A.PDF");

        auto& boringTop = addFolder<TEdlJPNFolder>(root, "BORING", vtIndex);
        auto& data = addFolder(boringTop, "DATA", vtFiles);
        boring = &addFolder<TBoringFolder>(data, "B001", vtBoring);
        boring->JPNName = "ボーリング1";

        auto& test = addFolder(root, "TEST", vtTest);
        binder = &add<TEdlBinder>(test, "綴1");
    }
};

} // namespace veritan::histtest
