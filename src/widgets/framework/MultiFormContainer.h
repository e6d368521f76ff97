#pragma once
// Holds forms as the tabs (at the bottom) of one page control: the search and inspection-history pages of
// the main window's bottom panel. An empty slot keeps its page with the tab hidden, so a page is reused.

#include "framework/PartForm.h"

#include <QPointer>
#include <QVector>

#include <functional>

class QTabWidget;

namespace veritan {

class TfrmMultiFormContainer : public TForm {
    Q_OBJECT
public:
    explicit TfrmMultiFormContainer(QWidget* parent = nullptr);
    ~TfrmMultiFormContainer() override;

    // Puts the form into its slot (a new page when none is free), with the form's caption on the tab.
    void AddForm(TForm* form);
    // Makes the form's page the active one and shows the form.
    void ShowForm(TForm* form);
    // Closes the form, hides its tab and empties its slot; raises OnAllFormsClosed when no form is left.
    // A form the container does not hold is ignored. The form is not freed.
    void RemoveForm(TForm* form);

    std::function<void(TfrmMultiFormContainer*)> OnAllFormsClosed;

    QTabWidget* PageControl() const { return m_pages; }
    int slotCount() const { return m_slots.size(); }
    TForm* formInSlot(int slot) const { return m_slots.value(slot).data(); }

private:
    // The slot holding the form, else the lowest empty slot, else -1 (scanned from the last slot).
    int findSlot(const TForm* form) const;

    QTabWidget* m_pages = nullptr;
    QVector<QPointer<TForm>> m_slots;
};

} // namespace veritan
