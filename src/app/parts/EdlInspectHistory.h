#pragma once
// The inspection-history page of the bottom panel: the history listed, filtered by state, an entry jumped
// to by a double click, and the three outputs (print, CSV export, CSV import).

#include "framework/PartForm.h"
#include "model/EntityTree.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QButtonGroup;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;

namespace veritan {

class TExtRegistry;
class TModelChangeEventHandler;
class TModelObject;

// The rows of the history page: one per carrier, its texts kept from the last change so that painting
// never walks the tree. A carrier's row is found through a hash; a change refreshes that row's texts at
// once and its notice goes out at the end of the event-loop turn, merged with the others of the turn into
// runs of consecutive rows. A row that leaves (set back to "－", filtered out, or its carrier freed) is
// taken out at the end of the turn too, all such rows at once, so that freeing a whole deliverable costs
// one pass rather than one per row.
class THistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;

    explicit THistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Empties the model.
    void clear();
    // Appends one row per entity, in order.
    template <class Range> void append(const Range& entities) {
        std::vector<TCustomEntity*> list(entities.begin(), entities.end());
        appendRows(list);
    }
    void appendRows(const std::vector<TCustomEntity*>& entities);
    // One carrier changed: its row follows, is appended (shown, and no row yet) or leaves (not shown);
    // `filter` is the display filter (0 shows every state but 0).
    void entityChanged(TCustomEntity* entity, std::uint8_t filter);
    // The carrier is being freed: its row leaves and is never read again.
    void entityFreed(TCustomEntity* entity);

    // The carrier of a row; none for a row that is leaving or out of range.
    TCustomEntity* entityAt(int row) const;
    // The row of a carrier, or -1.
    int rowOf(const TCustomEntity* entity) const;
    // Rows that stay (a leaving row counts no more).
    int liveRows() const { return m_live; }
    // Sends the notices of this turn now (also run at the end of the turn).
    void flushChanges();

private:
    struct Row {
        TCustomEntity* entity = nullptr; // none once the row is leaving
        std::uint8_t state = 0;
        QString texts[kColumns];
    };
    void fill(Row& row, TCustomEntity* entity);
    void post();
    void leave(int row);

    std::vector<Row> m_rows;
    QHash<const TCustomEntity*, int> m_index;
    std::vector<int> m_dirty;    // rows whose texts changed this turn, in change order
    std::vector<char> m_isDirty; // per row: already in m_dirty
    bool m_leaving = false;      // some row is leaving
    int m_live = 0;
    bool m_flushPosted = false;
};

class TfrmEdlInspectHistoryView : public TForm, private TEntityFreedListener {
    Q_OBJECT
public:
    explicit TfrmEdlInspectHistoryView(QWidget* parent = nullptr);
    ~TfrmEdlInspectHistoryView() override;

    void formCreate() override;
    void formDestroy() override;
    // After a refresh of the deliverable: the list is refilled.
    void RefreshView() override { reload(); }

    // Empties the list and sets the history's display filter from the radio group, which refills it.
    void reload();
    // The history's notification: a list (the filter was set) or one entity.
    void historyChanged(TModelObject* object);

    // Double click on a row: the observer selects its item.
    void jumpTo(int row);
    // tag 1 prints, tag 0 exports.
    void outputClicked(int tag);
    void importClicked();

    // The carrier a row refers to.
    TCustomEntity* entityOf(int row) const { return m_model->entityAt(row); }

    QTreeView* lvwHistory() const { return m_list; }
    THistoryModel* model() const { return m_model; }
    QRadioButton* mode(int filter) const { return m_modes[filter]; }
    QPushButton* sbtPrint() const { return m_print; }
    QPushButton* sbtOutputCSV() const { return m_csv; }
    QPushButton* sbIntputCSV() const { return m_import; }
    QToolButton* sbtClose() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EntityFreed(TCustomEntity* entity) override;
    void updateButtons();
    std::uint8_t filter() const;

    QTreeView* m_list = nullptr;
    THistoryModel* m_model = nullptr;
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_modes[3] = {};
    QPushButton* m_print = nullptr;
    QPushButton* m_csv = nullptr;
    QPushButton* m_import = nullptr;
    QToolButton* m_close = nullptr;
    std::unique_ptr<TExtRegistry> m_exRg;
    std::unique_ptr<TModelChangeEventHandler> m_handler;
    bool m_widthsRestored = false;
};

} // namespace veritan
