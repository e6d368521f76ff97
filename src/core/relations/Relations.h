#pragma once
// Relations between documents: the drawings and photographs a document's management information points
// at, and the chain of meeting records above and below a meeting record. Pointers are resolved with the
// entity search; a pointer that leads nowhere becomes the shared invalid-document placeholder, whose
// Parent is set to the folder in which the target was looked for.

#include "base/Errors.h"
#include "model/EntityTree.h"

#include <array>
#include <string>
#include <vector>

namespace veritan {

// Relation types as the callers pass them.
enum TRelationType : int { rtMeet = 1, rtDrawing = 2, rtPhoto = 3 };

// Documents, not owned; may hold the placeholder (InvalidDocument()) and the same document twice.
using TRelationList = std::vector<TEdlDocument*>;

// A relation type other than 1, 2 or 3: a programming error.
class ERelationTypeError : public VeritanError {
public:
    explicit ERelationTypeError(int type) : VeritanError("RelationType: " + std::to_string(type)) {}
};

class TCustomRelationMaker {
public:
    virtual ~TCustomRelationMaker() = default;
    // Fills list with the document's relations; this base version only empties it.
    virtual void MakeRelations(TEdlDocument& document, TRelationList& list);
};

// Pointers held as text elements inside the document's "関連資料" element, each searched (whole text of
// the key element) in the target folders and everything below them.
class TRelationMaker : public TCustomRelationMaker {
public:
    static constexpr const char* RelationElementName = "関連資料";

    const std::string& KeyElementName() const { return m_keyElementName; }
    // The target folders that exist in the tree, in the maker's order.
    const std::vector<std::string>& TargetFolderNames() const { return m_targetFolderNames; }

    void MakeRelations(TEdlDocument& document, TRelationList& list) override;

protected:
    // Keeps those of targetNames that name a folder somewhere below root (none without a root).
    TRelationMaker(const TEdlFolder* root, std::string keyElementName,
                   const std::vector<std::string>& targetNames);

private:
    const TEdlFolder* m_root;
    std::string m_keyElementName;
    std::vector<std::string> m_targetFolderNames;
};

// "図面ファイル名" in "DRAWINGS", then "DRAWINGF".
class TDrawingRelationMaker : public TRelationMaker {
public:
    explicit TDrawingRelationMaker(const TEdlFolder* root);
};

// "シリアル番号" in "PHOTO".
class TPhotoRelationMaker : public TRelationMaker {
public:
    explicit TPhotoRelationMaker(const TEdlFolder* root);
};

// The chain of meeting records: the upper records from the farthest to the nearest, the document, then
// the lower records from the nearest to the farthest. A record that comes round again ends the chain with
// the placeholder.
class TMeetRelationMaker : public TCustomRelationMaker {
public:
    static constexpr const char* SerialElementName = "シリアル番号";
    static constexpr std::array<const char*, 2> LinkNames{"上位打合せ簿シリアル番号",
                                                          "下位打合せ簿シリアル番号"};
    static constexpr const char* MeetFolderName = "MEET";

    explicit TMeetRelationMaker(const TEdlFolder* root) : m_root(root) {}
    void MakeRelations(TEdlDocument& document, TRelationList& list) override;

private:
    void follow(std::string serial, std::size_t direction, TRelationList& list) const;

    const TEdlFolder* m_root;
};

// The relations of one type for a document of the tree that root heads (the construction folder). Throws
// ERelationTypeError for a type other than 1, 2 or 3.
void MakeRelations(const TEdlFolder* root, TEdlDocument& document, int relationType, TRelationList& list);
// The same with the root of the tree the document lies in.
void MakeRelations(TEdlDocument& document, int relationType, TRelationList& list);

// Whether the entity's management information carries a relation pointer: a link attribute on its
// "シリアル番号" element, or a "図面ファイル名" or "シリアル番号" text in its "関連資料" element.
bool HasRelations(const TCustomEntity& entity);

} // namespace veritan
