#include "parts/EdlTreeView.h"

#include "framework/Fonts.h"
#include "framework/TitlePanel.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"

#include <QHeaderView>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace veritan {

namespace {

constexpr int kImgConstruction = 0;
constexpr int kImgFolder = 1;
constexpr int kImgFolderSelected = 2;
constexpr int kImgBinder = 3;
constexpr int kImgBinderSelected = 4;

QIcon nodeImage(int index) {
    return QIcon(QStringLiteral(":/veritan/tree%1.png").arg(index));
}

// One icon with a normal and a selected picture, as the tree list shows them.
QIcon nodeIcon(int normal, int selected) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/veritan/tree%1.png").arg(normal), QSize(20, 20), QIcon::Normal);
    icon.addFile(QStringLiteral(":/veritan/tree%1.png").arg(selected), QSize(20, 20), QIcon::Selected);
    return icon;
}

class TEntityObserverChangeEventHandlerTV : public TModelChangeEventHandler {
public:
    explicit TEntityObserverChangeEventHandlerTV(TfrmEdlTreeView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->followSelection(dynamic_cast<TCustomEntity*>(object));
    }

private:
    QPointer<TfrmEdlTreeView> m_view;
};

class TInspectStateChangeEventHandlerTV : public TModelChangeEventHandler {
public:
    explicit TInspectStateChangeEventHandlerTV(TfrmEdlTreeView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->followStateChange(dynamic_cast<TCustomEntity*>(object));
    }

private:
    QPointer<TfrmEdlTreeView> m_view;
};

// The tree's two count cells of an entity; a folder named exactly "PHOTO" shows neither.
void setCounts(QTreeWidgetItem* item, TCustomEntity* entity, bool isTop) {
    const TEdlFolder* folder = asFolder(entity);
    if (folder && folder->Name == "PHOTO")
        return;
    const TCustomEntityNode* node = asNode(entity);
    if (!node || isTop)
        return;
    const int documents = DocumentChildCount(*node);
    const int files = FileChildCount(*node);
    item->setText(TfrmEdlTreeView::colDocumentCount,
                  QString::number(documents >= 1 ? documents : (files >= 1 ? files : 0)));
    item->setText(TfrmEdlTreeView::colUnSuitCount, QString::number(RemarkCount(*node)));
}

} // namespace

TfrmEdlTreeView::TfrmEdlTreeView(QWidget* parent) : TForm(parent) {
    setCaption(QStringLiteral("frmEdlTreeView"));
    setObjectName(QStringLiteral("frmEdlTreeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new TTitlePanel(QStringLiteral("　　　フォルダツリー"), this);
    m_title->setIcon(nodeImage(kImgFolder));
    layout->addWidget(m_title);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("trlEdl"));
    m_tree->setColumnCount(3);
    // The captions are shortened in the header (the full texts in its tooltips), so that the names keep
    // most of the narrow panel.
    m_tree->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("書類"), QStringLiteral("指摘")});
    m_tree->headerItem()->setToolTip(colName, QStringLiteral("名称"));
    m_tree->headerItem()->setToolTip(colDocumentCount, QStringLiteral("書類数"));
    m_tree->headerItem()->setToolTip(colUnSuitCount, QStringLiteral("指摘あり書類数"));
    m_tree->setFont(uiFont(15));
    m_tree->header()->setFont(uiFont(12));
    m_tree->setIconSize(QSize(20, 20));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSortingEnabled(false);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setSectionsClickable(false);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setMinimumSectionSize(24);
    // The names take what the counts leave; the user may widen or narrow each count column.
    m_tree->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(colDocumentCount, QHeaderView::Interactive);
    m_tree->header()->setSectionResizeMode(colUnSuitCount, QHeaderView::Interactive);
    m_tree->header()->setTextElideMode(Qt::ElideRight);
    fitCountColumns(QStringLiteral("000"));
    m_tree->setIndentation(12);
    m_tree->headerItem()->setTextAlignment(colDocumentCount, Qt::AlignCenter);
    m_tree->headerItem()->setTextAlignment(colUnSuitCount, Qt::AlignCenter);
    // The selection is hidden while the tree does not have the focus.
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Inactive, QPalette::Text));
    m_tree->setPalette(pal);
    layout->addWidget(m_tree);
    // Giving the view the focus gives it to the tree, whose selection shows only while it has the focus.
    setFocusProxy(m_tree);

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { currentChanged(current); });
    // The top node never collapses; the others may.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item && !item->parent())
            item->setExpanded(true);
    });
}

TfrmEdlTreeView::~TfrmEdlTreeView() {
    if (m_stateHandler)
        DetachStateHandler();
}

void TfrmEdlTreeView::formCreate() {
    ClearTree();
    EntityObserver().AddFolderHandler(std::make_unique<TEntityObserverChangeEventHandlerTV>(this));
    EntityObserver().AddBinderHandler(std::make_unique<TEntityObserverChangeEventHandlerTV>(this));
    m_stateHandler = std::make_unique<TInspectStateChangeEventHandlerTV>(this);
}

void TfrmEdlTreeView::formDestroy() {
    DetachStateHandler();
    m_stateHandler.reset();
}

TCustomEntity* TfrmEdlTreeView::entityOf(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return reinterpret_cast<TCustomEntity*>(item->data(colName, Qt::UserRole).value<quintptr>());
}

void TfrmEdlTreeView::ClearTree() {
    // The tree is cleared before its data is freed: let go of the entities now, so no handler or folder
    // reference outlives them.
    DetachStateHandler();
    m_folder = nullptr;
    m_guard = false;
    m_tree->clear();
    m_lastAnnounced = nullptr;
}

void TfrmEdlTreeView::SetConstructionFolder(TConstructionFolder* folder) {
    m_folder = folder;
    if (folder && !folder->Children.empty()) {
        const bool guard = m_guard;
        m_guard = true; // rebuilding is no selection by the user
        m_tree->setUpdatesEnabled(false);
        m_tree->clear();
        m_lastAnnounced = nullptr;
        addNodes(folder, nullptr);
        fitCountColumns(widestCount());
        m_tree->expandAll();
        m_tree->setUpdatesEnabled(true);
        m_guard = guard;
    }
    if (QTreeWidgetItem* top = m_tree->topLevelItem(0))
        m_tree->scrollToItem(top);
}

void TfrmEdlTreeView::addNodes(TCustomEntity* entity, QTreeWidgetItem* parentItem) {
    // Depth first without recursion on the tree's depth: (entity, parent item) pairs on a stack, children
    // pushed in reverse so they come out in order.
    struct Pending {
        TCustomEntity* entity;
        QTreeWidgetItem* parent;
    };
    std::vector<Pending> stack{{entity, parentItem}};
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        auto* item = p.parent ? new QTreeWidgetItem(p.parent) : new QTreeWidgetItem(m_tree);
        const bool isTop = p.parent == nullptr;
        if (TEdlFolder* folder = asFolder(p.entity)) {
            item->setText(colName, QString::fromStdString(folder->GetDisplayName()));
            item->setIcon(colName,
                          isTop ? nodeImage(kImgConstruction) : nodeIcon(kImgFolder, kImgFolderSelected));
        } else {
            item->setText(colName, QString::fromStdString(p.entity->Name));
            item->setIcon(colName, nodeIcon(kImgBinder, kImgBinderSelected));
        }
        item->setToolTip(colName, item->text(colName));
        item->setTextAlignment(colDocumentCount, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(colUnSuitCount, Qt::AlignRight | Qt::AlignVCenter);
        setCounts(item, p.entity, isTop);
        item->setData(colName, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p.entity)));

        const TCustomEntityNode* node = asNode(p.entity);
        if (!node)
            continue;
        for (auto it = node->Children.end(); it != node->Children.begin();) {
            --it;
            TCustomEntity* child = it->get();
            const TEdlFolder* childFolder = asFolder(child);
            if ((childFolder && childFolder->Visible) || asBinder(child))
                stack.push_back({child, item});
        }
    }
}

QTreeWidgetItem* TfrmEdlTreeView::FindNode(const TCustomEntity* entity) const {
    QTreeWidgetItem* top = m_tree->topLevelItem(0);
    if (!top || !entity)
        return nullptr;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = top->childCount() - 1; i >= 0; --i)
        stack.push_back(top->child(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (entityOf(item) == entity)
            return item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return nullptr;
}

void TfrmEdlTreeView::currentChanged(QTreeWidgetItem* current) {
    if (m_guard)
        return;
    m_guard = true;
    if (current && current != m_lastAnnounced) {
        TCustomEntity* entity = entityOf(current);
        if (TEdlFolder* folder = asFolder(entity))
            EntityObserver().SelectFolder(folder);
        else if (TEdlBinder* binder = asBinder(entity))
            EntityObserver().SelectBinder(binder);
        m_lastAnnounced = current;
    }
    m_guard = false;
}

void TfrmEdlTreeView::followSelection(TCustomEntity* entity) {
    if (m_guard)
        return;
    m_guard = true;
    m_tree->clearSelection();
    m_tree->setCurrentItem(nullptr);
    if (QTreeWidgetItem* item = FindNode(entity)) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
    m_guard = false;
}

void TfrmEdlTreeView::followStateChange(TCustomEntity* entity) {
    if (!entity)
        return;
    if (!asFolder(entity) && !asBinder(entity))
        entity = ContainerOf(entity);
    QTreeWidgetItem* item = FindNode(entity);
    const TCustomEntityNode* node = asNode(entity);
    if (item && node) {
        const QString count = QString::number(RemarkCount(*node));
        item->setText(colUnSuitCount, count);
        // A count that grew a digit widens its column rather than be cut.
        if (m_tree->header()->sectionSize(colUnSuitCount) < countWidth(colUnSuitCount, count))
            m_tree->setColumnWidth(colUnSuitCount, countWidth(colUnSuitCount, count));
    }
}

int TfrmEdlTreeView::countWidth(int column, const QString& count) const {
    // As the view's own delegate measures a cell (text, padding and focus margins), or the caption as
    // the header measures it, whichever is wider.
    QStyleOptionViewItem option;
    option.initFrom(m_tree);
    option.widget = m_tree;
    option.font = m_tree->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = count;
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    const int cell = m_tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_tree).width();
    const int caption = m_tree->header()->fontMetrics().horizontalAdvance(m_tree->headerItem()->text(column)) +
                        2 * m_tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_tree->header());
    return std::max(cell, caption) + 2;
}

QString TfrmEdlTreeView::widestCount() const {
    QString widest = QStringLiteral("0");
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        for (int column : {colDocumentCount, colUnSuitCount})
            if ((*it)->text(column).size() > widest.size())
                widest = (*it)->text(column);
    // Digits of one width: the widest count is as wide as this many nines at most.
    return QString(widest.size(), QLatin1Char('9'));
}

void TfrmEdlTreeView::fitCountColumns(const QString& widest) {
    for (int column : {colDocumentCount, colUnSuitCount})
        m_tree->setColumnWidth(column, countWidth(column, widest));
}

void TfrmEdlTreeView::AttachStateHandler() {
    if (m_folder && m_stateHandler)
        RegisterOnTree(*m_folder, m_stateHandler.get());
}

void TfrmEdlTreeView::DetachStateHandler() {
    if (m_folder && m_stateHandler)
        UnregisterFromTree(*m_folder, m_stateHandler.get());
}

void TfrmEdlTreeView::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    // A window restored from its minimised state shows its children again (spontaneously): that is no
    // showing of the view, and the user's selection stays.
    if (event->spontaneous())
        return;
    ShowTree();
}

void TfrmEdlTreeView::ShowTree() {
    AttachStateHandler();
    if (QTreeWidgetItem* top = m_tree->topLevelItem(0))
        m_tree->setCurrentItem(top);
}

} // namespace veritan
