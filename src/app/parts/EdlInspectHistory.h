#pragma once
// The inspection-history page of the bottom panel: the history listed, filtered by state, an entry jumped
// to by a double click, and the three outputs (print, CSV export, CSV import).

#include "framework/PartForm.h"
#include "model/EntityTree.h"

#include <cstdint>
#include <memory>

class QButtonGroup;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace veritan {

class TExtRegistry;
class TModelChangeEventHandler;
class TModelObject;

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
    void jumpTo(QTreeWidgetItem* item);
    // tag 1 prints, tag 0 exports.
    void outputClicked(int tag);
    void importClicked();

    // The carrier a row refers to.
    static TCustomEntity* entityOf(const QTreeWidgetItem* item);

    QTreeWidget* lvwHistory() const { return m_list; }
    QRadioButton* mode(int filter) const { return m_modes[filter]; }
    QPushButton* sbtPrint() const { return m_print; }
    QPushButton* sbtOutputCSV() const { return m_csv; }
    QPushButton* sbIntputCSV() const { return m_import; }
    QToolButton* sbtClose() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EntityFreed(TCustomEntity* entity) override;
    void fillRow(QTreeWidgetItem* item, TCustomEntity* entity);
    QTreeWidgetItem* findRow(const TCustomEntity* entity) const;
    void updateButtons();
    std::uint8_t filter() const;

    QTreeWidget* m_list = nullptr;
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
