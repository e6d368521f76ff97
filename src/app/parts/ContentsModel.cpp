#include "parts/ContentsModel.h"

#include "framework/FileIcons.h"
#include "framework/StateImages.h"

namespace veritan {

TContentsModel::TContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TContentsModel::setRows(TStringLists rows, QStringList captions) {
    beginResetModel();
    m_rows = std::move(rows);
    m_captions = std::move(captions);
    m_iconCache.assign(m_rows.size(), -2);
    m_notOnMedium.assign(m_rows.size(), 0);
    endResetModel();
}

void TContentsModel::clear() {
    beginResetModel();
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

void TContentsModel::refreshEntity(const TCustomEntity* entity) {
    if (!entity || m_rows.empty())
        return;
    const int last = columnCount() - 1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const TCustomEntity* e = m_rows[i].Entity;
        if (e == entity || StateEntityOf(e) == entity) {
            const int r = static_cast<int>(i);
            Q_EMIT dataChanged(index(r, 0), index(r, std::max(0, last)));
        }
    }
}

int TContentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

int TContentsModel::iconIndexOf(int row, bool* notOnMedium) const {
    const auto r = static_cast<std::size_t>(row);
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
            return stateIcon(shown ? shown->InspectState() : 0);
        }
        if (m_icons == Icons::File) {
            bool marked = false;
            const int icon = iconIndexOf(index.row(), &marked);
            return marked ? notOnMediumIcon(icon) : fileIconAt(icon);
        }
        return {};
    case NotOnMediumRole: {
        if (m_icons != Icons::File || m_first == FirstColumn::State)
            return false;
        bool marked = false;
        iconIndexOf(index.row(), &marked);
        return marked;
    }
    case EntityRole:
        return QVariant::fromValue(static_cast<void*>(row.Entity));
    default:
        return {};
    }
}

QVariant TContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_captions.size())
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TContentsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace veritan
