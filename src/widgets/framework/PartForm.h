#pragma once
// Part forms: forms embedded without a border into a panel of another form. Creation is in two steps so
// that a form's virtual set-up (formCreate) runs on the finished object.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace veritan {

// Base of every form that can be embedded (the views and their parts).
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // Runs once, right after construction (the create event).
    virtual void formCreate() {}
    // Runs once, right before the form is freed by ReleasePartForm (the destroy event).
    virtual void formDestroy() {}
    // Brings the form up to date after the data under it changed (a read, a refresh from another medium).
    virtual void RefreshView() {}

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    bool created() const { return m_created; }
    bool destroying() const { return m_destroying; }

Q_SIGNALS:
    // A page of a container asks its owner to close and release it.
    void closeRequested(veritan::TForm* form);

private:
    friend void CreateForm(TForm*);
    friend void ReleasePartForm(TForm*);
    bool m_created = false;
    bool m_destroying = false;
};

// Runs the create event of a form made by `new` (EmbedPartForm does this itself).
void CreateForm(TForm* form);

// Places an already constructed form into the panel: parented to it, filling its client area, without
// border, hidden; then runs its create event.
void EmbedForm(QWidget* panel, TForm* form);

// The panel's new part form of class T: owned by and parented to the panel, client-aligned, without
// border, hidden.
template <class T, class... Args> T* EmbedPartForm(QWidget* panel, Args&&... args) {
    T* form = new T(std::forward<Args>(args)...);
    EmbedForm(panel, form);
    return form;
}

// Runs the destroy event and frees the form. Null is ignored.
void ReleasePartForm(TForm* form);

// Walks up from the part form's owner (its panel) through the owners; each form met counts one. Returns
// the n-th form met, or the last one met when the chain ends first; null when none is met. A form is a
// TForm or a window.
QWidget* HostView(const QWidget* partForm, int n);

// For each child widget: recurse into it, then redo its layout. Used after a view switch and after a
// list/thumbnail switch, so nested forms take their new sizes at once.
void RealignChildren(QWidget* control);

// The one place where the keyboard focus goes back to after a comment was entered: an operation of a
// part form that puts the focus into its list.
class TFocusEventHandler {
public:
    static TFocusEventHandler& instance();

    // Replaces the target; an empty function (or a null object) clears it. The target is forgotten
    // automatically when its object is destroyed.
    void SetFocusTarget(std::function<void()> method, QObject* object);
    void clear() { SetFocusTarget({}, nullptr); }
    bool hasTarget() const;
    QObject* targetObject() const { return m_object.data(); }
    // Calls the target when one is set; returns whether it was called.
    bool callTarget();

private:
    std::function<void()> m_method;
    QPointer<QObject> m_object;
};

} // namespace veritan
