#pragma once
// What the fuzz targets share: a scratch file per process for readers that only take a path, and
// a small construction tree for the readers that place what they read into one.

#include "base/FileUtil.h"
#include "model/EntityTree.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace veritan::fuzz {

// A file below the temporary folder, named for this process (parallel jobs each get their own),
// with the extension that selects the reader. Removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 ("veritan_fuzz_" + std::to_string(::getpid()) + "_" + name)) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }

    // Replaces the file's content; aborts when the temporary folder cannot be written, since every
    // run after that would test nothing.
    const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) {
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
            std::perror(m_path.c_str());
            std::abort();
        }
        return m_path;
    }

private:
    std::filesystem::path m_path;
};

template <class T>
T& addChild(TCustomEntityNode& parent, const std::string& name, const std::string& jpnName = {}) {
    auto entity = std::make_unique<T>();
    entity->Name = name;
    entity->JPNName = jpnName;
    T& ref = *entity;
    parent.AddChild(std::move(entity));
    return ref;
}

// A construction with the folders and files that the seeds name: documents with files, a folder
// inspected as a whole, a binder, and folders of three levels for folder naming.
struct SmallTree {
    TConstructionFolder root;
    pugi::xml_document records;

    SmallTree() {
        records.load_string("<meet><打合せ簿情報><シリアル番号>S1</シリアル番号>"
                            "<オリジナルファイル情報><ファイル>A.PDF</ファイル></オリジナルファイル情報>"
                            "</打合せ簿情報></meet>");
        const pugi::xml_node record = records.child("meet").child("打合せ簿情報");

        auto& meet = addChild<TEdlFolder>(root, "MEET", "打合せ簿");
        meet.Property.ViewType = vtDocument;
        auto& m1 = addChild<TEdlDocument>(meet, "M0001");
        m1.Node = record;
        addChild<TEdlFile>(m1, "A.PDF").Node = record.child("オリジナルファイル情報");
        addChild<TEdlFile>(m1, "B.PDF");
        addChild<TEdlFile>(meet, "X.PDF");

        auto& photo = addChild<TEdlFolder>(root, "PHOTO");
        auto& pic = addChild<TEdlFolder>(photo, "PIC");
        addChild<TEdlFile>(addChild<TEdlDocument>(pic, "1"), "P0000001.JPG");

        auto& others = addChild<TEdlFolder>(root, "OTHRS");
        auto& org = addChild<TEdlFolder>(others, "ORG001");
        addChild<TEdlFolder>(org, "DOC01");
        addChild<TEdlFile>(addChild<TEdlDocument>(org, "表示資料"), "A.PDF");

        auto& drawings = addChild<TEdlFolder>(root, "DRAWINGS");
        addChild<TEdlFolder>(drawings, "SPEC");

        auto& boringTop = addChild<TEdlJPNFolder>(root, "BORING");
        auto& data = addChild<TEdlFolder>(boringTop, "DATA");
        auto& boring = addChild<TBoringFolder>(data, "B001", "ボーリング1");
        boring.Property.ViewType = vtBoring;

        auto& test = addChild<TEdlFolder>(root, "TEST");
        test.Property.ViewType = vtTest;
        addChild<TEdlBinder>(test, "綴1");
    }
};

} // namespace veritan::fuzz
