/*
 * Keeps forms as the bottom tabs of one QTabWidget, with m_slots running parallel to the tab
 * indices: the form of slot i sits in the layout of page i. Slots are QPointers, so a form deleted
 * elsewhere leaves its slot empty. An emptied slot keeps its page with the tab hidden, and AddForm
 * fills the lowest such slot before it adds a page.
 */
#include "framework/MultiFormContainer.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace veritan {

TfrmMultiFormContainer::TfrmMultiFormContainer(QWidget* parent) : TForm(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setTabPosition(QTabWidget::South);
    // Neither the tabs nor their bar take the focus, so clicking a tab leaves it in the form.
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_pages);
}

TfrmMultiFormContainer::~TfrmMultiFormContainer() {
    for (int i = m_slots.size() - 1; i >= 0; --i) {
        if (TForm* form = m_slots[i].data()) {
            // The slot is emptied before the form is closed and released, so the container no
            // longer holds the form while its destroy event runs.
            m_slots[i].clear();
            form->close();
            ReleasePartForm(form);
        }
    }
    m_slots.clear();
}

// The scan runs backwards, so each empty slot met overwrites the last one and the lowest wins:
// with slots [empty, A, empty], findSlot(A) is 1 and findSlot(B) is 0. The `&& form` keeps a null
// form from matching an empty slot as if it were held.
int TfrmMultiFormContainer::findSlot(const TForm* form) const {
    int empty = -1;
    for (int i = m_slots.size() - 1; i >= 0; --i) {
        if (m_slots[i].data() == form && form)
            return i;
        if (m_slots[i].isNull())
            empty = i;
    }
    return empty;
}

void TfrmMultiFormContainer::AddForm(TForm* form) {
    if (!form)
        return;
    // Re-adding a held form reuses its own slot, which refreshes its caption and shows its tab
    // again.
    int slot = findSlot(form);
    if (slot < 0) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pages->addTab(page, QString());
        // The slot is appended right after its tab, so both keep the same index.
        m_slots.append(nullptr);
        slot = m_slots.size() - 1;
    }
    m_slots[slot] = form;
    QWidget* page = m_pages->widget(slot);
    // The form is only reparented when it is not on this page yet, so it is never added to the
    // page's layout twice.
    if (form->parentWidget() != page) {
        form->setParent(page);
        page->layout()->addWidget(form);
    }
    form->setWindowFlags(Qt::Widget);
    m_pages->setTabText(slot, form->caption());
    m_pages->setTabVisible(slot, true);
}

void TfrmMultiFormContainer::ShowForm(TForm* form) {
    const int slot = findSlot(form);
    // For a form it does not hold, findSlot returns an empty slot, not -1; comparing the slot's
    // form rejects that case.
    if (slot < 0 || m_slots[slot].data() != form)
        return;
    m_pages->setCurrentIndex(slot);
    if (!form->isVisible())
        form->show();
}

void TfrmMultiFormContainer::RemoveForm(TForm* form) {
    const int slot = findSlot(form);
    if (slot < 0 || !form || m_slots[slot].data() != form)
        return;
    form->close();
    // The page stays, so the indices of the other slots remain valid.
    m_pages->setTabVisible(slot, false);
    m_slots[slot].clear();
    // Slots emptied because their form was deleted count as empty too.
    for (const auto& s : m_slots)
        if (!s.isNull())
            return;
    if (OnAllFormsClosed)
        OnAllFormsClosed(this);
}

} // namespace veritan
