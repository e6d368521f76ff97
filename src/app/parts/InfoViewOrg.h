#pragma once
// Management information as a vertical grid: category rows as headings and one labelled row per element,
// each element row marked with the element's necessity class. The grid content is a category filled by
// the information manager; this form only displays it.

#include "base/Errors.h"
#include "framework/PartForm.h"

#include <QColor>
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QStyledItemDelegate;
class QVBoxLayout;

namespace veritan {

class TCategory;

// The look of a necessity mark.
struct THituyoInfo {
    QColor MarkColor;
    QColor MarkTextColor;
    QString Mark;
};
// The seven marks, indexed by the necessity value.
const THituyoInfo& HituyoInfo(int necessity);
// The necessity value of an element row from its attribute's Need: 2 gives 3 ("○"), 3 gives 4 ("△"),
// 5 gives 5 ("☆"), anything else 0 ("◎").
std::uint8_t NecessityOfNeed(std::uint8_t need);

// ---- rows ----------------------------------------------------------------------------------------

// The grid's rows are tree items; a row of an element has a caption and a value, a category row only a
// caption spanning the grid.
using TGridRow = QTreeWidgetItem;

// One kind of row: it makes and initialises rows of its class.
class TRowType {
public:
    explicit TRowType(int tag = 0) : Tag(tag) {}
    virtual ~TRowType() = default;
    int Tag;
    // Initialises a new row.
    virtual void InitRow(TGridRow* row) const;
    // Whether rows of this kind span the grid (category rows).
    virtual bool IsCategoryRow() const { return false; }
    // Adds a row under parent (top level when null) and initialises it.
    TGridRow* CreateRow(QTreeWidget* grid, TGridRow* parent) const;
};

class TEdlRowType : public TRowType {
public:
    using TRowType::TRowType;
    virtual QString Description() const = 0;
    void InitRow(TGridRow* row) const override;
};

class TCategoryRowType : public TEdlRowType {
public:
    using TEdlRowType::TEdlRowType;
    QString Description() const override { return QStringLiteral("カテゴリ"); }
    bool IsCategoryRow() const override { return true; }
};

class TEditorRowType : public TEdlRowType {
public:
    using TEdlRowType::TEdlRowType;
    virtual bool ReadOnly() const { return false; }
};

class TLabelRowType : public TEditorRowType {
public:
    using TEditorRowType::TEditorRowType;
    QString Description() const override { return QStringLiteral("文字列表示"); }
    bool ReadOnly() const override { return true; }
    void InitRow(TGridRow* row) const override;
};

// Per-row state kept by the row maker.
class TCustomRowState {
public:
    virtual ~TCustomRowState() = default;
};

class TEdlRowState : public TCustomRowState {
public:
    std::uint8_t Necessity = 0; // 0 to 6, or NoNecessity
    // An element the standard does not define: it has no requirement class and shows no mark.
    static constexpr std::uint8_t NoNecessity = 0xFF;
    std::uint8_t Label = 0;     // used as a boolean
};

// Rows (not owned) and their states (owned), side by side.
class TEdlRowStateList {
public:
    void Add(TGridRow* row, std::unique_ptr<TEdlRowState> state);
    // The state of a row this maker made; VeritanError "指定されたRowが見つかりません。" otherwise.
    TEdlRowState& StateOf(const TGridRow* row) const;
    const TEdlRowState* FindState(const TGridRow* row) const;
    void Clear();
    std::size_t Count() const { return m_rows.size(); }

private:
    std::vector<const TGridRow*> m_rows;
    std::vector<std::unique_ptr<TEdlRowState>> m_states;
};

class TEdlRowMaker {
public:
    explicit TEdlRowMaker(QTreeWidget* grid) : m_grid(grid) {}
    // Makes a row of that kind under parent and records it with a fresh state.
    TGridRow* MakeRow(const TRowType& type, TGridRow* parent);
    TEdlRowState& StateOf(const TGridRow* row) const { return m_states.StateOf(row); }
    const TEdlRowState* FindState(const TGridRow* row) const { return m_states.FindState(row); }
    // Removes every row from the grid and forgets every state.
    void Reset();

private:
    QTreeWidget* m_grid;
    TEdlRowStateList m_states;
};

// ---- the form ------------------------------------------------------------------------------------

class TfrmInfoViewOrg : public TForm {
    Q_OBJECT
public:
    explicit TfrmInfoViewOrg(QWidget* parent = nullptr);
    ~TfrmInfoViewOrg() override;

    // Replaces the grid's content by the category (the caller keeps ownership).
    void ShowCategory(const TCategory& category);

    QTreeWidget* VerticalGrid() const { return m_grid; }
    TEdlRowMaker& RowMaker() { return *m_rowMaker; }
    // Whether a row is a category row; false for element rows.
    static bool isCategoryRow(const TGridRow* row);
    // Recomputes every row's height (after a width change).
    void relayoutRows();

protected:
    // Where subclasses put their title bars (above the grid).
    QVBoxLayout* formLayout() const { return m_layout; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addCategory(const TCategory& category, TGridRow* parent);

    QVBoxLayout* m_layout = nullptr;
    QTreeWidget* m_grid = nullptr;
    QStyledItemDelegate* m_delegate = nullptr;
    std::unique_ptr<TEdlRowMaker> m_rowMaker;
};

} // namespace veritan
