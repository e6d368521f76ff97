/*
 * Builds and paints the vertical information grid. ShowCategory clears the grid through the row
 * maker, then addCategory walks the category recursively, making a heading row for each category
 * and a label row for each field, and recording each row's necessity and label flag in the row
 * maker's state list. The delegate reads those states back while painting, so the grid's items and
 * the state list are always cleared and filled together. Row heights come from the delegate's
 * sizeHint, which wraps text at the current column widths, so viewport resizes and header section
 * resizes both call relayoutRows.
 */
#include "parts/InfoViewOrg.h"

#include "framework/Fonts.h"
#include "standards/Elements.h"
#include "standards/StructureManager.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veritan {

namespace {

// Item data roles on column 0: the first marks a category row (set by CreateRow), the second a
// category with no elements, which paints in the palette's button colour instead of the category
// colour.
constexpr int kCategoryRole = Qt::UserRole + 10;
constexpr int kEmptyCategoryRole = Qt::UserRole + 11;
// Starting width of the caption column; the header keeps it at or above the minimum, while the
// value column stretches over the rest.
constexpr int kRowHeaderWidth = 150;
constexpr int kRowHeaderMinWidth = 120;

const QColor kGridLine(192, 192, 192);
const QColor kCategoryBack(170, 193, 255);
const QColor kHeaderBack(230, 242, 255);

// Indexed through HituyoInfo, which clamps into 0 to 6, so NoNecessity (0xFF) would land on the
// last entry; paint draws no mark for that value instead.
const THituyoInfo kHituyo[7] = {
    {QColor(255, 0, 0), Qt::white, QStringLiteral("◎")},
    {QColor(153, 204, 255), Qt::white, QStringLiteral("◎")},
    {QColor(0, 128, 255), Qt::white, QStringLiteral("○")},
    {QColor(153, 204, 255), Qt::white, QStringLiteral("○")},
    {QColor(255, 255, 192), Qt::black, QStringLiteral("△")},
    {QColor(255, 0, 0), Qt::white, QStringLiteral("☆")},
    {QColor(153, 204, 255), Qt::white, QStringLiteral("☆")},
};

// Lines the text takes when wrapped at word boundaries into width (explicit line breaks count).
int lineCount(const QFont& font, int width, const QString& text) {
    // Empty text or a non-positive width still counts as one line, so every row gets at least one
    // line of height.
    if (text.isEmpty() || width <= 0)
        return 1;
    int lines = 0;
    // Each paragraph is laid out on its own and counts as at least one line, so "a\n\nb" at a wide
    // width gives 3.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap); // as the painting's word wrap
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        // createLine returns an invalid line once the paragraph's text is used up; each line gets
        // the full width, so count is the number of wrapped lines.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        lines += std::max(1, count);
    }
    return lines;
}

// Paints the rows (headers with their marks, wrapped values, category headings) and sizes them.
class TVerticalGridDelegate : public QStyledItemDelegate {
public:
    TVerticalGridDelegate(TfrmInfoViewOrg* form, QTreeWidget* grid)
        : QStyledItemDelegate(grid), m_form(form), m_grid(grid) {}

    // Category rows are painted and finished first; element rows get a caption cell with its
    // necessity mark, or a value cell, then shared grid lines.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const QRect r = option.rect;
        p->save();
        p->setFont(option.font);
        if (index.data(kCategoryRole).toBool()) {
            const bool empty = index.data(kEmptyCategoryRole).toBool();
            // The heading fill is widened to the viewport's right edge so it covers both columns
            // of the spanned row.
            const QRect full(r.left(), r.top(), m_grid->viewport()->width() - r.left(), r.height());
            p->fillRect(full, empty ? QApplication::palette().color(QPalette::Button) : kCategoryBack);
            p->setPen(empty ? QApplication::palette().color(QPalette::WindowText) : QColor(Qt::black));
            p->drawText(full.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap,
                        index.data().toString());
            p->setPen(kGridLine);
            p->drawLine(full.bottomLeft(), full.bottomRight());
            p->restore();
            return;
        }
        if (index.column() == 0) {
            const QTreeWidgetItem* row = m_grid->itemFromIndex(index);
            // A row the row maker did not make has no state and paints as necessity 0 without the
            // label flag.
            const TEdlRowState* state = m_form->RowMaker().FindState(row);
            const int necessity = state ? state->Necessity : 0;
            const THituyoInfo& own = HituyoInfo(necessity);
            // Label rows take their fill colours from entry 4 but keep the mark text of their own
            // necessity; other rows use their own entry for both.
            const THituyoInfo& look = state && state->Label ? HituyoInfo(4) : own;
            // The mark box is one text line high plus 6 pixels wide at the caption cell's right
            // end; sizeHint subtracts the same width when wrapping captions.
            const int markWidth = std::abs(fm.height()) + 6;
            p->fillRect(r, kHeaderBack);
            const QRect mark(r.right() - markWidth + 1, r.top(), markWidth, r.height());
            p->setPen(kGridLine);
            p->drawLine(mark.topLeft(), mark.bottomLeft());
            // Rows with NoNecessity get the divider but no mark; rows without state still show the
            // necessity-0 mark.
            if (!state || state->Necessity != TEdlRowState::NoNecessity) {
                p->fillRect(mark.adjusted(1, 0, 0, 0), look.MarkColor);
                p->setPen(look.MarkTextColor);
                p->drawText(mark, Qt::AlignCenter, own.Mark);
            }
            p->setPen(Qt::black);
            p->drawText(QRect(r.left() + 2, r.top() + 2, r.width() - markWidth - 4, r.height() - 3),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
        } else {
            p->fillRect(r, QApplication::palette().color(QPalette::Base));
            p->setPen(QApplication::palette().color(QPalette::Text));
            p->drawText(r.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                        index.data().toString());
        }
        // Both columns of an element row get bottom and right grid lines; category rows draw only
        // their bottom line above.
        p->setPen(kGridLine);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }

    // Both columns report the same height, the larger of the wrapped caption and the wrapped
    // value, so a row's two cells line up.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const int lineHeight = std::abs(fm.height());
        const QModelIndex first = index.siblingAtColumn(0);
        const int headerWidth = m_grid->columnWidth(0);
        // The value width never drops below 40 pixels; e.g. a 400-pixel viewport and a 150-pixel
        // caption column give 250.
        const int valueWidth = std::max(40, m_grid->viewport()->width() - headerWidth);
        int height = 0;
        // A heading wraps across both columns less 4 pixels of padding; two lines of a 16-pixel
        // font give 2*16+3 = 35, returned as 36.
        if (first.data(kCategoryRole).toBool()) {
            height =
                lineCount(option.font, headerWidth + valueWidth - 4, first.data().toString()) * lineHeight +
                3;
        } else {
            const int markWidth = lineHeight + 6;
            // With a 150-pixel caption column and 16-pixel lines the caption wraps in 150-22-4 =
            // 124 pixels.
            const int caption =
                lineCount(option.font, headerWidth - markWidth - 4, first.data().toString()) * lineHeight + 3;
            const int value =
                lineCount(option.font, valueWidth - 4, index.siblingAtColumn(1).data().toString()) *
                    lineHeight +
                3;
            height = std::max(caption, value);
        }
        // The extra pixel leaves room for the bottom grid line.
        return {index.column() == 0 ? headerWidth : valueWidth, height + 1};
    }

private:
    TfrmInfoViewOrg* m_form;
    QTreeWidget* m_grid;
};

} // namespace

// Out-of-range values are clamped into 0..6 rather than rejected.
const THituyoInfo& HituyoInfo(int necessity) {
    return kHituyo[std::clamp(necessity, 0, 6)];
}

std::uint8_t NecessityOfNeed(std::uint8_t need) {
    switch (need) {
    case 2:
        return 3;
    case 3:
        return 4;
    case 5:
        return 5;
    default:
        return 0;
    }
}

// ---- rows ----------------------------------------------------------------------------------------

void TRowType::InitRow(TGridRow*) const {}

// The item joins the parent, or the grid's top level, on construction; category rows get their
// role and span before InitRow runs.
TGridRow* TRowType::CreateRow(QTreeWidget* grid, TGridRow* parent) const {
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(grid);
    if (IsCategoryRow()) {
        row->setData(0, kCategoryRole, true);
        row->setFirstColumnSpanned(true);
    }
    InitRow(row);
    return row;
}

// Column 0 gets the type's description; addCategory overwrites it with the real caption
// afterwards.
void TEdlRowType::InitRow(TGridRow* row) const {
    row->setText(0, Description());
}

void TLabelRowType::InitRow(TGridRow* row) const {
    TEditorRowType::InitRow(row);
    // A placeholder that addCategory replaces with the field's value; the row is also made neither
    // selectable nor editable.
    row->setText(1, QStringLiteral("Label Value"));
    row->setFlags(row->flags() & ~Qt::ItemIsSelectable & ~Qt::ItemIsEditable);
}

// Each row and its state sit at the same index of the two vectors; FindState relies on that
// pairing.
void TEdlRowStateList::Add(TGridRow* row, std::unique_ptr<TEdlRowState> state) {
    m_rows.push_back(row);
    m_states.push_back(std::move(state));
}

// A linear search by item address; if a row were added twice, the first match wins.
const TEdlRowState* TEdlRowStateList::FindState(const TGridRow* row) const {
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? nullptr : m_states[static_cast<std::size_t>(it - m_rows.begin())].get();
}

// The const_cast lets a const list hand out a writable state; the states are owned by the list
// itself.
TEdlRowState& TEdlRowStateList::StateOf(const TGridRow* row) const {
    const TEdlRowState* state = FindState(row);
    if (!state)
        throw VeritanError("指定されたRowが見つかりません。");
    return const_cast<TEdlRowState&>(*state);
}

void TEdlRowStateList::Clear() {
    m_rows.clear();
    m_states.clear();
}

TGridRow* TEdlRowMaker::MakeRow(const TRowType& type, TGridRow* parent) {
    TGridRow* row = type.CreateRow(m_grid, parent);
    m_states.Add(row, std::make_unique<TEdlRowState>());
    return row;
}

// The grid's items go first, then the states, so no recorded row pointer outlives its item.
void TEdlRowMaker::Reset() {
    m_grid->clear();
    m_states.Clear();
}

// ---- the form ------------------------------------------------------------------------------------

TfrmInfoViewOrg::TfrmInfoViewOrg(QWidget* parent) : TForm(parent) {
    // A headerless two-column grid that only displays: no selection, focus or editing; per-pixel
    // scrolling keeps tall wrapped rows from jumping.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_grid = new QTreeWidget(this);
    m_grid->setObjectName(QStringLiteral("VerticalGrid"));
    m_grid->setColumnCount(2);
    m_grid->setHeaderHidden(true);
    m_grid->setRootIsDecorated(false);
    m_grid->setIndentation(0);
    m_grid->setItemsExpandable(false);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setWordWrap(true);
    m_grid->header()->setMinimumSectionSize(kRowHeaderMinWidth);
    m_grid->header()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, kRowHeaderWidth);
    m_grid->setFont(uiFont(12));
    // The delegate is parented to the grid and reaches the row states through this form.
    m_delegate = new TVerticalGridDelegate(this, m_grid);
    m_grid->setItemDelegate(m_delegate);
    // Viewport resizes change the value column's width, so the filter relayouts the rows;
    // sectionResized does the same when the caption column changes.
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->header(), &QHeaderView::sectionResized, this, [this] { relayoutRows(); });
    m_layout->addWidget(m_grid, 1);
    m_rowMaker = std::make_unique<TEdlRowMaker>(m_grid);
}

TfrmInfoViewOrg::~TfrmInfoViewOrg() = default;

bool TfrmInfoViewOrg::isCategoryRow(const TGridRow* row) {
    return row && row->data(0, kCategoryRole).toBool();
}

bool TfrmInfoViewOrg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        relayoutRows();
    return TForm::eventFilter(watched, event);
}

void TfrmInfoViewOrg::relayoutRows() {
    // doItemsLayout makes the view ask the delegate for fresh size hints, so row heights follow
    // the new widths.
    m_grid->doItemsLayout();
}

// Recursive: each sub-category becomes a heading under the current one, each field a label row
// under it; elements of any other type are skipped.
void TfrmInfoViewOrg::addCategory(const TCategory& category, TGridRow* parent) {
    // These row types hold no state of their own, so one static instance serves every call and
    // every form.
    static const TCategoryRowType categoryRow;
    static const TLabelRowType labelRow;
    TGridRow* row = m_rowMaker->MakeRow(categoryRow, parent);
    row->setText(0, QString::fromStdString(category.Name));
    row->setTextAlignment(0, Qt::AlignCenter);
    // An empty category still gets its heading, marked so the delegate paints it in the neutral
    // colour.
    if (category.Elements.Count() == 0)
        row->setData(0, kEmptyCategoryRole, true);
    // The grid is shallow (a record's categories); the nesting of categories stays in the rows' parents.
    for (const auto& element : category.Elements) {
        if (const auto* sub = dynamic_cast<const TCategory*>(element.get())) {
            addCategory(*sub, row);
        } else if (const auto* field = dynamic_cast<const TEdlField*>(element.get())) {
            TGridRow* fieldRow = m_rowMaker->MakeRow(labelRow, row);
            fieldRow->setText(0, QString::fromStdString(field->Name));
            fieldRow->setText(1, QString::fromStdString(field->Value));
            // Cannot throw here, because MakeRow has just recorded this row.
            TEdlRowState& state = m_rowMaker->StateOf(fieldRow);
            state.Label = 1;
            // Fields under UnknownElementsHeading get NoNecessity and so no mark; others map
            // Attr.Need, e.g. Need 2 gives necessity 3.
            state.Necessity = category.Name == UnknownElementsHeading
                                  ? TEdlRowState::NoNecessity
                                  : NecessityOfNeed(field->Attr.Need);
        }
    }
}

void TfrmInfoViewOrg::ShowCategory(const TCategory& category) {
    // Painting is off while rows are rebuilt; expandAll is needed because rows sit under their
    // headings and the grid shows no expand controls.
    m_grid->setUpdatesEnabled(false);
    m_rowMaker->Reset();
    addCategory(category, nullptr);
    m_grid->expandAll();
    relayoutRows();
    if (QTreeWidgetItem* first = m_grid->topLevelItem(0))
        m_grid->scrollToItem(first);
    m_grid->setUpdatesEnabled(true);
}

} // namespace veritan
