/*
 * Carries out the two-step life of part forms: CreateForm and ReleasePartForm guard formCreate and
 * formDestroy with the m_created and m_destroying flags, so each event runs at most once, and
 * formDestroy runs only for a form that was created. The remaining helpers walk the parent chain
 * to find host forms and force nested layouts to recompute. A single process-wide
 * TFocusEventHandler holds the focus target.
 */
#include "framework/PartForm.h"

#include <QLayout>
#include <QVBoxLayout>

namespace veritan {

TForm::TForm(QWidget* parent) : QWidget(parent) {}

// The flag is set before formCreate runs, so a CreateForm called from within formCreate does
// nothing.
void CreateForm(TForm* form) {
    if (!form || form->m_created)
        return;
    form->m_created = true;
    form->formCreate();
}

// With a null panel the form is not parented, but it still becomes borderless and hidden and gets
// its create event. A panel without a layout gets one with zero margins and spacing, so the form
// fills it.
void EmbedForm(QWidget* panel, TForm* form) {
    form->setWindowFlags(Qt::Widget);
    form->hide();
    if (panel) {
        QLayout* layout = panel->layout();
        if (!layout) {
            layout = new QVBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        form->setParent(panel);
        form->hide();
        layout->addWidget(form);
    }
    CreateForm(form);
}

void ReleasePartForm(TForm* form) {
    if (!form)
        return;
    // m_destroying is set before formDestroy and never cleared, so destroying() is true throughout
    // the event. A form never created is deleted without the event.
    if (!form->m_destroying) {
        form->m_destroying = true;
        if (form->m_created)
            form->formDestroy();
    }
    delete form;
}

namespace {
// A TForm counts, and so does any top-level window.
bool isForm(const QWidget* w) {
    return qobject_cast<const TForm*>(w) != nullptr || w->isWindow();
}
} // namespace

// Counting starts at the parent, and n <= 0 never matches, so it yields the topmost form. For a
// chain of panel, form A, panel, window B: n=1 gives A, n=2 gives B and n=5 gives B.
QWidget* HostView(const QWidget* partForm, int n) {
    if (!partForm)
        return nullptr;
    QWidget* last = nullptr;
    int count = 0;
    for (QWidget* w = partForm->parentWidget(); w; w = w->parentWidget()) {
        if (!isForm(w))
            continue;
        last = w;
        if (++count == n)
            return w;
    }
    return last;
}

// Depth-first: the children's layouts are redone before the control's own, so the outer layout
// works with the new inner sizes. Top-level windows among the children are skipped.
void RealignChildren(QWidget* control) {
    if (!control)
        return;
    for (QObject* child : control->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        RealignChildren(w);
        if (QLayout* layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
    if (QLayout* layout = control->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

TFocusEventHandler& TFocusEventHandler::instance() {
    static TFocusEventHandler handler;
    return handler;
}

// m_object is a QPointer, so a destroyed object makes hasTarget false even though m_method is
// still stored.
void TFocusEventHandler::SetFocusTarget(std::function<void()> method, QObject* object) {
    if (!method || !object) {
        m_method = {};
        m_object.clear();
        return;
    }
    m_method = std::move(method);
    m_object = object;
}

bool TFocusEventHandler::hasTarget() const {
    return m_method && !m_object.isNull();
}

bool TFocusEventHandler::callTarget() {
    if (!hasTarget())
        return false;
    auto method = m_method; // the target may replace itself while it runs
    method();
    return true;
}

} // namespace veritan
