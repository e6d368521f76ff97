#pragma once
// Per-folder readers. Each folder of the tree is filled by the reader that its property's ReaderType
// selects: it turns the folder's management file into folders, documents and files (through the
// makers), creates entities for what it finds on disc, and lets the folder's file-name setter find the
// physical files on the current medium. Parsing happens once per folder (guarded by IsRead); listing
// and file paths happen on every medium. Management files that readers load are handed to the XML
// container, because the entities keep nodes of them.

#include "model/EntityTree.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veritan {

class PathResolver;
class TXMLContainer;
class XmlFile;

class TCustomDataReader {
public:
    explicit TCustomDataReader(TXMLContainer& container) : m_container(container) {}
    virtual ~TCustomDataReader() = default;
    // Reads the folder from the medium below root; true when its management data was read in this call.
    virtual bool Read(const PathResolver& root, TEdlFolder& folder) = 0;

protected:
    // Loads root + treePath when a file exists there and hands it to the container; null otherwise.
    // Parse errors propagate.
    XmlFile* LoadFile(const PathResolver& root, const std::string& treePath);
    TXMLContainer& Container() { return m_container; }

private:
    TXMLContainer& m_container;
};

// 2: a file entity for every file in the folder (every medium).
class TSearchDataReader : public TCustomDataReader {
public:
    using TCustomDataReader::TCustomDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    // Adds the folder's files not yet present by name; true when one was added.
    virtual bool ListFiles(const PathResolver& root, TEdlFolder& folder);
};

// 11: the files, and one invisible free folder per disc folder; a free folder shows once files exist
// in it, and then shows its invisible ancestors too.
class TFreeFolderDataReader : public TSearchDataReader {
public:
    using TSearchDataReader::TSearchDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    bool ListFiles(const PathResolver& root, TEdlFolder& folder) override;
};

// Fallback (the construction folder without a standard): the whole disc tree as folders with files.
class TEtcDataReader : public TSearchDataReader {
public:
    using TSearchDataReader::TSearchDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    bool ListFiles(const PathResolver& root, TEdlFolder& folder) override;
};

// Readers of a management file.
class TXMLDataReader : public TCustomDataReader {
public:
    using TCustomDataReader::TCustomDataReader;
    // Marks the folder read.
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    // The folder's own management file (root + GetPath + XMLName) when it exists.
    XmlFile* LoadManagementFile(const PathResolver& root, const TEdlFolder& folder);
};

// 1: keeps the index file's document element as the folder's Node, on every medium.
class TIndexDataReader : public TXMLDataReader {
public:
    using TXMLDataReader::TXMLDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;
};

// 3: one document per record, with its files.
class TDocumentDataReader : public TXMLDataReader {
public:
    using TXMLDataReader::TXMLDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    virtual void AfterDocument(TEdlDocument& document) {}
    // The records below element (at any depth) become documents.
    virtual void ReadRecords(pugi::xml_node element, TEdlFolder& folder);
    virtual TEdlDocument& MakeDocument(TEdlFolder& folder, const std::string& name, pugi::xml_node record);
};

// 4: sub-folders from the file, documents placed in them.
class TDrawingDataReader : public TDocumentDataReader {
public:
    using TDocumentDataReader::TDocumentDataReader;

protected:
    void ReadRecords(pugi::xml_node element, TEdlFolder& folder) override;
    TEdlDocument& MakeDocument(TEdlFolder& folder, const std::string& name, pugi::xml_node record) override;
    // The element whose children name the record's folder.
    virtual pugi::xml_node FolderNameHolder(pugi::xml_node record) const { return record; }
};

// 5: sub-folders, documents in them, free folders for extra disc folders. The photographs that a
// ledger file names for the whole folder (before and after the works) become files of the folder, which
// then lists them (ViewType 3) instead of asking for a sub-folder.
class TOthrsDataReader : public TDrawingDataReader {
public:
    using TDrawingDataReader::TDrawingDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    void ReadRecords(pugi::xml_node element, TEdlFolder& folder) override;
    pugi::xml_node FolderNameHolder(pugi::xml_node record) const override { return record.parent(); }

private:
    // True when a photograph was made.
    static bool MakeFolderPhotographs(pugi::xml_node documentElement, TEdlFolder& folder);
};

// 6: one folder per boring with its files, and the core photographs.
class TBoringDataReader : public TXMLDataReader {
public:
    using TXMLDataReader::TXMLDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;
};

// The core photographs of a boring folder (run by the boring reader).
class TCorePicDataReader : public TXMLDataReader {
public:
    using TXMLDataReader::TXMLDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;
    // Gives the core photographs their paths (every medium).
    static void SetCorePicFileNames(const PathResolver& root, TEdlFolder& boringFolder);
};

// 7: test sites sorted into three categories, their files and picture folders.
class TTestDataReader : public TXMLDataReader {
public:
    using TXMLDataReader::TXMLDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    virtual void ReadListFile(const PathResolver& root, TEdlFolder& folder);
    virtual void AddListFiles(const PathResolver& root, TEdlFolder& folder);
    virtual void SetViewType(TEdlFolder& folder) { folder.Property.ViewType = 8; }

private:
    void makeTestPictureFolders(const PathResolver& root, TEdlFolder& folder);
};

// 9: as 7, with the result-list documents of "GRNDTST.XML".
class TTestDataReader_H20 : public TTestDataReader {
public:
    using TTestDataReader::TTestDataReader;

protected:
    void ReadListFile(const PathResolver& root, TEdlFolder& folder) override;
    void AddListFiles(const PathResolver& root, TEdlFolder& folder) override;
    void SetViewType(TEdlFolder& folder) override { folder.Property.ViewType = 9; }
};

// 8: documents as 3, placeholders for drawings delivered on paper, layer lists.
class TEzDrawingDataReader : public TDocumentDataReader {
public:
    using TDocumentDataReader::TDocumentDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;

protected:
    TEdlDocument& MakeDocument(TEdlFolder& folder, const std::string& name, pugi::xml_node record) override;
    void AfterDocument(TEdlDocument& document) override;
};

// 10: as 3; a folder that shows makes its parent show.
class TKBookDataReader : public TDocumentDataReader {
public:
    using TDocumentDataReader::TDocumentDataReader;
    bool Read(const PathResolver& root, TEdlFolder& folder) override;
};

// The reader of a ReaderType (only the low seven bits count); TEtcDataReader for 0 and unknown codes.
std::unique_ptr<TCustomDataReader> CreateDataReader(std::uint8_t readerType, TXMLContainer& container);

// Names of the plain list columns of folders found on disc.
inline constexpr const char* kStateColumn = "検査状態";
inline constexpr const char* kFileNameColumn = "ファイル名";

} // namespace veritan
