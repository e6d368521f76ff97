/*
 * Holds the rows a contents maker produced and serves them to a list view. The state column's text
 * and icon are read from the entities each time a cell is asked for, and file icons are looked up
 * per row on first display and cached. refreshEntity maps an entity to its rows through a hash
 * built on the first refresh after a fill. It queues those rows and posts a single queued
 * flushChanges, which sorts them, drops duplicates and sends one dataChanged per run of
 * consecutive rows. setRows and clear drop that hash, the queued rows and the per-row caches, so
 * nothing keyed to old row numbers outlives a fill.
 */
#include "parts/ContentsModel.h"

#include "framework/FileIcons.h"
#include "framework/StateImages.h"

#include <algorithm>

namespace veritan {

TContentsModel::TContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

// The hash and the queued rows hold row numbers of the current rows. Every reset calls this, so
// the next refresh rebuilds the index for the new rows and no queued row of the old list is
// repainted.
void TContentsModel::forgetRowIndex() {
    m_rowsOf.clear();
    m_rowsIndexed = false;
    m_changed.clear();
}

void TContentsModel::setRows(TStringLists rows, QStringList captions) {
    beginResetModel();
    forgetRowIndex();
    m_rows = std::move(rows);
    m_captions = std::move(captions);
    // -2 means the row's icon was not looked up yet; after a fill every row starts there, with its
    // not-on-medium flag at 0.
    m_iconCache.assign(m_rows.size(), -2);
    m_notOnMedium.assign(m_rows.size(), 0);
    endResetModel();
}

void TContentsModel::clear() {
    beginResetModel();
    forgetRowIndex();
    m_rows.clear();
    m_captions.clear();
    m_iconCache.clear();
    m_notOnMedium.clear();
    endResetModel();
}

TCustomEntity* TContentsModel::entityAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)].Entity
                                                             : nullptr;
}

// Does nothing for a null entity or an empty list. The first call after a fill indexes each row
// under its own entity and, when StateEntityOf gives a different entity, under that one too.
// Example: row 3 holds document D whose state entity is file F, so row 3 is listed under both D
// and F, and refreshEntity(F) queues row 3.
void TContentsModel::refreshEntity(const TCustomEntity* entity) {
    if (!entity || m_rows.empty())
        return;
    if (!m_rowsIndexed) {
        m_rowsOf.reserve(static_cast<qsizetype>(m_rows.size()));
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const TCustomEntity* e = m_rows[i].Entity;
            m_rowsOf[e].append(static_cast<int>(i));
            if (const TCustomEntity* shown = StateEntityOf(e); shown && shown != e)
                m_rowsOf[shown].append(static_cast<int>(i));
        }
        m_rowsIndexed = true;
    }
    const auto it = m_rowsOf.constFind(entity);
    // An entity with no row in this list is ignored.
    if (it == m_rowsOf.constEnd())
        return;
    m_changed.insert(m_changed.end(), it->begin(), it->end());
    // One queued call covers the whole turn: later refreshes before it runs only append rows, and
    // duplicates are removed when it runs.
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, &TContentsModel::flushChanges, Qt::QueuedConnection);
    }
}

void TContentsModel::flushChanges() {
    // The flag is cleared first, so a refresh that comes after this point posts a new flush.
    m_flushPosted = false;
    if (m_changed.empty())
        return;
    std::vector<int> rows;
    rows.swap(m_changed);
    // Example: queued rows {5, 3, 4, 3, 9} become {3, 4, 5, 9} and go out as the ranges 3–5 and
    // 9–9.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // With no captions the last column is kept at 0 rather than -1.
    const int last = std::max(0, columnCount() - 1);
    const int count = rowCount();
    // Consecutive rows go out as one range.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        // The range is sent only when its last row still lies within the list; otherwise the whole
        // range is dropped.
        if (rows[j] < count)
            Q_EMIT dataChanged(index(rows[i], 0), index(std::min(rows[j], count - 1), last));
        i = j + 1;
    }
}

int TContentsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

// The row must be in range; it is not checked. When the file's current icon index is negative but
// an index stored from the medium it was found on is not, the stored one is used and the row is
// flagged. Example: current -1, stored 7 gives 7 with the mark. Without either, noIconIndex() is
// cached.
int TContentsModel::iconIndexOf(int row, bool* notOnMedium) const {
    const auto r = static_cast<std::size_t>(row);
    // The caches are mutable because they are filled from the const data().
    if (m_iconCache[r] == -2) {
        // The icon of the file as it is now; a file that is not on the inserted medium keeps the icon of
        // its type from the medium it was found on, with a mark.
        int index = -1;
        const TEdlFile* file = asFile(m_rows[r].Entity);
        if (file && file->DeliveredFile) {
            index = file->DeliveredFile->GetIconIndex();
            if (index < 0 && file->DeliveredFile->IconIndex >= 0) {
                index = file->DeliveredFile->IconIndex;
                m_notOnMedium[r] = 1;
            }
        }
        m_iconCache[r] = index >= 0 ? index : noIconIndex();
    }
    if (notOnMedium)
        *notOnMedium = m_notOnMedium[r] != 0;
    return m_iconCache[r];
}

QVariant TContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const TContentsRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // In state mode, column 0 shows the state text instead of the maker's first cell; a row
        // with fewer cells than columns shows nothing in the missing ones.
        if (column == 0 && m_first == FirstColumn::State)
            return QString::fromStdString(StateTextOf(row.Entity));
        if (column < static_cast<int>(row.Cells.size()))
            return QString::fromStdString(row.Cells[static_cast<std::size_t>(column)]);
        return {};
    case Qt::DecorationRole:
        if (column != 0)
            return {};
        if (m_first == FirstColumn::State) {
            const TCustomEntity* shown = StateEntityOf(row.Entity);
            // A row with no state entity gets the icon of state 0.
            return stateIcon(shown ? shown->InspectState() : 0);
        }
        if (m_icons == Icons::File) {
            bool marked = false;
            const int icon = iconIndexOf(index.row(), &marked);
            return marked ? notOnMediumIcon(icon) : fileIconAt(icon);
        }
        return {};
    case NotOnMediumRole: {
        // False unless the model is in text mode with file icons; asking fills the icon cache like
        // painting would.
        if (m_icons != Icons::File || m_first == FirstColumn::State)
            return false;
        bool marked = false;
        iconIndexOf(index.row(), &marked);
        return marked;
    }
    case EntityRole:
        // The entity travels as a plain void pointer; the reader casts it back.
        return QVariant::fromValue(static_cast<void*>(row.Entity));
    default:
        return {};
    }
}

QVariant TContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The captions become the horizontal header texts; everything else falls back to the default.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_captions.size())
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TContentsModel::flags(const QModelIndex& index) const {
    // Rows can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace veritan
