/*
 * Implements the view base, which puts one margin-free base panel in the form and forwards the
 * form's create, destroy and show steps to the part hooks, and the catalogue, a process-wide map
 * from view type to factory.
 */
#include "framework/ViewBase.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veritan {

TfrmViewBase::TfrmViewBase(QWidget* parent) : TForm(parent), m_exRg(CreateExtRegistry("frmEdlDocView")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pnlBase = new QWidget(this);
    m_pnlBase->setObjectName(QStringLiteral("pnlBase"));
    layout->addWidget(m_pnlBase);
}

TfrmViewBase::~TfrmViewBase() = default;

int TfrmViewBase::ProportionalSize(int minimum, int size, double ratio) {
    // Example: minimum 100, size 250 and ratio 0.5 give 125; ratio 0.3 gives 75, which is raised
    // to 100.
    return std::max(minimum, static_cast<int>(std::lround(size * ratio)));
}

void TfrmViewBase::formCreate() {
    m_notYetShown = true;
    CreateParts();
}

void TfrmViewBase::formDestroy() {
    ReleaseParts();
}

void TfrmViewBase::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    // Restoring the minimised main window shows its children again: no showing of the view.
    if (event->spontaneous())
        return;
    ShowParts();
    // Cleared only after ShowParts, so code run by the first ShowParts still sees notYetShown() as
    // true.
    m_notYetShown = false;
}

TViewCatalog& TViewCatalog::instance() {
    static TViewCatalog catalog;
    return catalog;
}

void TViewCatalog::Register(std::uint8_t viewType, Factory factory) {
    // A null factory removes the entry instead of storing it, so Has reports false afterwards.
    if (factory)
        m_factories[viewType] = std::move(factory);
    else
        m_factories.erase(viewType);
}

TfrmViewBase* TViewCatalog::Create(std::uint8_t viewType) const {
    const auto it = m_factories.find(viewType);
    return it == m_factories.end() ? nullptr : it->second();
}

} // namespace veritan
