#pragma once
// The list model of a contents view: the rows a contents maker made, with the state or file icon of
// each row. States are read from the entities whenever a row is painted, so a state change only has
// to tell the model which rows to repaint: the rows of an entity are found through a hash (made on the
// first change after a fill), and the notices of one event-loop turn go out once, merged into ranges.

#include "views/ContentsMakers.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <vector>

namespace veritan {

class TContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What the first column shows: the maker's text, or the state text with the state icon.
    enum class FirstColumn { Text, State };
    // The icon of a row when the first column shows text.
    enum class Icons { None, File };
    static constexpr int EntityRole = Qt::UserRole + 1;
    // True for a file that is not on the inserted medium but was seen with an icon before.
    static constexpr int NotOnMediumRole = Qt::UserRole + 2;

    explicit TContentsModel(QObject* parent = nullptr);

    void setFirstColumn(FirstColumn c) { m_first = c; }
    FirstColumn firstColumn() const { return m_first; }
    void setIcons(Icons icons) { m_icons = icons; }

    // Replaces the rows and the column captions (one column per caption).
    void setRows(TStringLists rows, QStringList captions);
    // Removes every row and column.
    void clear();

    const TStringLists& rows() const { return m_rows; }
    TCustomEntity* entityAt(int row) const;
    const QStringList& captions() const { return m_captions; }
    // Repaints the rows that show the entity (as a row's entity or as its first child), at the end of the
    // present event-loop turn together with every other row changed in it.
    void refreshEntity(const TCustomEntity* entity);
    // Sends the merged change notices now (the end of the turn does it otherwise).
    void flushChanges();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int iconIndexOf(int row, bool* notOnMedium) const;
    void forgetRowIndex();

    TStringLists m_rows;
    QStringList m_captions;
    FirstColumn m_first = FirstColumn::Text;
    Icons m_icons = Icons::None;
    // Per row: the icon index looked up while the row was shown (-2: not looked up yet).
    mutable std::vector<int> m_iconCache;
    mutable std::vector<char> m_notOnMedium;
    // The rows of each entity and of each row's state entity; empty until the first change after a fill.
    QHash<const TCustomEntity*, QList<int>> m_rowsOf;
    bool m_rowsIndexed = false;
    std::vector<int> m_changed; // rows to repaint at the end of the turn
    bool m_flushPosted = false;
};

} // namespace veritan
