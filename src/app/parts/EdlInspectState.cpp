/*
 * The inspection-state pane shows the inspected state and comment of one item and writes the
 * user's edits back to it. Three selection handlers on the entity observer feed
 * selectionAnnounced, and a tree handler on the current construction folder feeds entityChanged.
 * Both pick a target and hand it to loadTarget, which sets m_loading so its own control updates
 * write nothing back. radioClicked and commentEdited raise m_ownChange around their writes, so
 * following() drops the change notices those writes cause. formCreate must create m_stateHandler
 * before RefreshView can register anything, and EntityFreed drops pointers to freed entities.
 */
#include "parts/EdlInspectState.h"

#include "framework/Fonts.h"
#include "framework/StateImages.h"
#include "framework/TitlePanel.h"
#include "inspection/InspectData.h"
#include "inspection/InspectMsgs.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "standards/FolderProperty.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace veritan {

namespace {

// Base colour of the comment edit while it has focus; eventFilter applies it on FocusIn.
const QColor kEditFocusColor(192, 255, 255);

// Tells the pane of folder, binder and file selections (owned by the observer).
class TEntityObserverChangeEventHandlerCVO : public TModelChangeEventHandler {
public:
    explicit TEntityObserverChangeEventHandlerCVO(TfrmEdlInspectStateView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->selectionAnnounced(dynamic_cast<TCustomEntity*>(object));
    }

private:
    // Becomes null once the view is destroyed, so Changed calls the view only while it exists.
    QPointer<TfrmEdlInspectStateView> m_view;
};

// Tells the pane of every state or comment change in the tree.
class TInspectStateChangeEventHandlerCVO : public TModelChangeEventHandler {
public:
    explicit TInspectStateChangeEventHandlerCVO(TfrmEdlInspectStateView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->entityChanged(dynamic_cast<TCustomEntity*>(object));
    }

private:
    QPointer<TfrmEdlInspectStateView> m_view;
};

// A folder uses its own property, and any other entity uses the property of the folder FolderOf
// returns. The result is null for a null entity or when no folder is found.
const TFolderProperty* propertyOf(const TCustomEntity* entity) {
    if (!entity)
        return nullptr;
    const TEdlFolder* folder = asFolder(entity);
    if (!folder)
        folder = FolderOf(entity);
    return folder ? &folder->Property : nullptr;
}

// True only when the item's folder has one of four view types; for these, selectionAnnounced and
// entityChanged target the selected folder or binder itself.
bool surveyView(const TCustomEntity* entity) {
    const TFolderProperty* p = propertyOf(entity);
    return p && (p->ViewType == vtBoring || p->ViewType == vtTest || p->ViewType == vtSTList || p->ViewType == vtST);
}

// Folders whose documents are shown by their first file (StructureType 3, 9 and 10).
bool documentStructure(const TCustomEntity* entity) {
    const TFolderProperty* p = propertyOf(entity);
    if (!p)
        return false;
    const std::uint8_t s = p->structureCode();
    return s == 3 || s == 9 || s == 10;
}

// Returns the first child, in child order, that is a file. It returns null for a null document or
// a document with no files.
TCustomEntity* firstFile(TEdlDocument* document) {
    if (!document)
        return nullptr;
    for (const auto& child : document->Children)
        if (asFile(child.get()))
            return child.get();
    return nullptr;
}

} // namespace

TfrmEdlInspectStateView::TfrmEdlInspectStateView(QWidget* parent) : TForm(parent) {
    setProperty("helpContext", 32); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmEdlInspectStateView"));
    resize(615, 105);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new TTitlePanel(QStringLiteral("検査状態・検査コメント"), this);
    m_title->setObjectName(QStringLiteral("pnlTitle"));
    layout->addWidget(m_title);

    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(6, 0, 6, 2);
    row->setSpacing(8);

    m_bevel = new QFrame(body);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameShape(QFrame::Panel);
    m_bevel->setFrameShadow(QFrame::Sunken);
    m_bevel->setFixedSize(28, 30);
    auto* bevelLayout = new QHBoxLayout(m_bevel);
    bevelLayout->setContentsMargins(3, 3, 3, 3);
    m_img = new QLabel(m_bevel);
    m_img->setObjectName(QStringLiteral("imgInspectState"));
    m_img->setFixedSize(20, 22);
    bevelLayout->addWidget(m_img);
    row->addWidget(m_bevel, 0, Qt::AlignVCenter);

    m_rgr = new QGroupBox(QStringLiteral(" 検査状態 "), body);
    m_rgr->setObjectName(QStringLiteral("rgrInspectState"));
    m_rgr->setFont(uiFont(12, true));
    auto* radios = new QHBoxLayout(m_rgr);
    radios->setContentsMargins(8, 0, 8, 2);
    m_group = new QButtonGroup(this);
    // Maps button id to state (0 inspected, 1 finding, 2 not inspected); stateOfItem and
    // itemOfState must keep the same order.
    const std::uint8_t order[3] = {isInspected, isFinding, isNotInspected};
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf8(InspectStateText(order[i]).data(),
                                                         static_cast<int>(InspectStateText(order[i]).size())),
                                       m_rgr);
        m_radios[i]->setFont(uiFont(12, true));
        m_radios[i]->setMinimumWidth(76);
        m_group->addButton(m_radios[i], i);
        radios->addWidget(m_radios[i]);
    }
    // Starts with a checked button, so checkedId is normally a valid id.
    m_radios[0]->setChecked(true);
    row->addWidget(m_rgr);

    m_lbl = new QLabel(QStringLiteral("検査コメント："), body);
    m_lbl->setObjectName(QStringLiteral("lblComment"));
    row->addWidget(m_lbl, 0, Qt::AlignVCenter);
    m_edit = new QLineEdit(body);
    m_edit->setObjectName(QStringLiteral("editComment"));
    m_edit->setMaxLength(255);
    // Lets eventFilter recolour the edit on focus changes.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    layout->addWidget(body, 1);

    // idClicked and textEdited fire only on user input, not on setChecked or setText, so
    // loadTarget's updates do not reach radioClicked or commentEdited.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { radioClicked(); });
    connect(m_edit, &QLineEdit::textEdited, this, &TfrmEdlInspectStateView::commentEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, [] { TFocusEventHandler::instance().callTarget(); });

    // The three states from the keyboard, on the item shown here; the main window lists them in its menu.
    const char* names[3] = {"miSetInspected", "miSetFinding", "miSetNotInspected"};
    const char* texts[3] = {"「検査済」にする(&1)", "「指摘あり」にする(&2)", "「－」にする(&0)"};
    const QKeySequence keys[3] = {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_2),
                                  QKeySequence(Qt::CTRL | Qt::Key_0)};
    for (int i = 0; i < 3; ++i) {
        m_stateActions[i] = new QAction(QString::fromUtf8(texts[i]), this);
        m_stateActions[i]->setObjectName(QLatin1String(names[i]));
        m_stateActions[i]->setShortcut(keys[i]);
        // Stays disabled until loadTarget receives a non-null target.
        m_stateActions[i]->setEnabled(false);
        connect(m_stateActions[i], &QAction::triggered, this, [this, i] {
            // Only on the item the pane shows; a hidden pane follows no selection.
            if (!m_target || !isVisible() || !m_radios[i]->isEnabled())
                return;
            // setChecked emits no idClicked, so the write is done by calling radioClicked
            // directly.
            m_radios[i]->setChecked(true);
            radioClicked();
        });
        addAction(m_stateActions[i]);
    }
}

TfrmEdlInspectStateView::~TfrmEdlInspectStateView() {
    // Removed here too, so a view destroyed without formDestroy is not left in the listener list.
    RemoveEntityFreedListener(this);
}

void TfrmEdlInspectStateView::formCreate() {
    // One handler for each selection kind; all three forward to selectionAnnounced.
    EntityObserver().AddFolderHandler(std::make_unique<TEntityObserverChangeEventHandlerCVO>(this));
    EntityObserver().AddBinderHandler(std::make_unique<TEntityObserverChangeEventHandlerCVO>(this));
    EntityObserver().AddFileHandler(std::make_unique<TEntityObserverChangeEventHandlerCVO>(this));
    AddEntityFreedListener(this);
    m_target = nullptr;
    m_loading = false;
    m_ownChange = false;
    // RefreshView returns early without this handler, so it is created first. RefreshView then
    // registers it on the current construction folder, and loadTarget(nullptr) starts with every
    // control disabled.
    m_stateHandler = std::make_unique<TInspectStateChangeEventHandlerCVO>(this);
    RefreshView();
    loadTarget(nullptr);
}

void TfrmEdlInspectStateView::formDestroy() {
    // Unregisters only when the folder registered on is still the current construction folder; a
    // folder already freed was cleared by EntityFreed.
    if (m_registeredOn && HasInspectData() && &InspectData().ConstructionFolder() == m_registeredOn)
        UnregisterFromTree(*m_registeredOn, m_stateHandler.get());
    m_registeredOn = nullptr;
    m_stateHandler.reset();
    RemoveEntityFreedListener(this);
}

void TfrmEdlInspectStateView::RefreshView() {
    if (!m_stateHandler)
        return;
    TConstructionFolder& folder = InspectData().ConstructionFolder();
    if (m_registeredOn != &folder)
        loadTarget(nullptr); // a new deliverable: nothing of the old one is shown
    RegisterOnTree(folder, m_stateHandler.get());
    m_registeredOn = &folder;
}

std::uint8_t TfrmEdlInspectStateView::stateOfItem(int item) {
    static constexpr std::uint8_t states[3] = {isInspected, isFinding, isNotInspected};
    return item >= 0 && item < 3 ? states[item] : isNotInspected;
}

int TfrmEdlInspectStateView::itemOfState(std::uint8_t state) {
    return state == isInspected ? 0 : state == isFinding ? 1 : 2;
}

bool TfrmEdlInspectStateView::following() const {
    // A hidden pane follows nothing, and notices raised by its own writes are skipped so the
    // controls are not reloaded during an edit.
    return isVisible() && !m_ownChange;
}

void TfrmEdlInspectStateView::selectionAnnounced(TCustomEntity* x) {
    if (!following())
        return;
    TEntityObserver& o = EntityObserver();
    TCustomEntity* target = nullptr;
    TEdlFolder* folder = o.SelectedFolder();
    TEdlBinder* binder = o.SelectedBinder();
    TEdlDocument* document = o.SelectedDocument();
    // Checked in order. A survey-view folder wins, then a survey-view binder. A document-structure
    // folder or binder gives the first file of the selected document. A non-file announcement
    // gives the selected file. A file inside a document gives that document's first file.
    // Otherwise the selected file is used.
    if (folder && surveyView(folder)) {
        target = folder;
    } else if (binder && surveyView(binder)) {
        target = binder;
    } else if ((document && folder && documentStructure(folder)) || (binder && documentStructure(binder))) {
        target = firstFile(document);
    } else if (!asFile(x)) {
        target = o.SelectedFile();
    } else if (TEdlDocument* parent = asDocument(x->Parent)) {
        target = firstFile(parent);
    } else {
        target = o.SelectedFile();
    }
    loadTarget(target);
}

void TfrmEdlInspectStateView::entityChanged(TCustomEntity* e) {
    if (!following() || !e)
        return;
    TEntityObserver& o = EntityObserver();
    TEdlFolder* folder = o.SelectedFolder();
    TEdlBinder* binder = o.SelectedBinder();
    // Starts from the current target and replaces it only when a case applies. With no survey
    // selection, no selected file and no document-structure file, the old target is reloaded so
    // its new state and comment appear.
    TCustomEntity* target = m_target;
    if (folder && surveyView(folder)) {
        target = folder;
    } else if (binder && surveyView(binder)) {
        target = binder;
    } else if (asFile(e) && documentStructure(e)) {
        if (TCustomEntity* first = firstFile(o.SelectedDocument()))
            target = first;
    } else if (o.SelectedFile()) {
        target = o.SelectedFile();
    }
    loadTarget(target);
}

void TfrmEdlInspectStateView::loadTarget(TCustomEntity* target) {
    m_target = target;
    // Holds off radioClicked and commentEdited while the controls are set from the target.
    m_loading = true;
    m_radios[itemOfState(target ? target->InspectState() : isNotInspected)]->setChecked(true);
    drawIcon();
    const QString comment = target ? QString::fromStdString(target->Comment()) : QString();
    // Skips setText when the text is unchanged, leaving the edit's cursor and selection alone.
    if (m_edit->text() != comment)
        m_edit->setText(comment);
    m_loading = false;
    const bool enabled = target != nullptr;
    for (QWidget* w : {static_cast<QWidget*>(m_bevel), static_cast<QWidget*>(m_img), static_cast<QWidget*>(m_rgr),
                       static_cast<QWidget*>(m_lbl), static_cast<QWidget*>(m_edit)})
        w->setEnabled(enabled);
    for (QAction* a : m_stateActions)
        a->setEnabled(enabled);
}

int TfrmEdlInspectStateView::checkedItem() const {
    const int id = m_group->checkedId();
    // With no button checked, item 2 (not inspected) is assumed.
    return id < 0 ? 2 : id;
}

void TfrmEdlInspectStateView::drawIcon() {
    // Fills a pixmap of the label's size with the button colour and centres a 16×16 icon on it.
    // With the 20×22 label, the icon is drawn at offset (2, 3).
    QPixmap picture(m_img->size());
    picture.fill(palette().color(QPalette::Button));
    QPainter painter(&picture);
    const QIcon icon = stateIcon(stateOfItem(checkedItem()));
    const QSize size(16, 16);
    icon.paint(&painter, QRect(QPoint((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2),
                               size));
    painter.end();
    m_img->setPixmap(picture);
}

void TfrmEdlInspectStateView::radioClicked() {
    if (m_loading)
        return;
    // Marks the write as the pane's own, so the notice from SetInspectState is ignored by
    // following().
    m_ownChange = true;
    drawIcon();
    if (m_target)
        m_target->SetInspectState(stateOfItem(checkedItem()));
    m_ownChange = false;
}

void TfrmEdlInspectStateView::commentEdited(const QString& text) {
    if (m_loading || !m_target)
        return;
    m_ownChange = true;
    const std::string comment = text.toStdString();
    m_target->SetComment(comment);
    // When CommentSetting is on, a non-empty comment on an item not already in the finding state
    // switches it to finding. radioClicked then writes that state.
    if (SystemSettings().CommentSetting && m_target->InspectState() != isFinding && !comment.empty()) {
        m_radios[itemOfState(isFinding)]->setChecked(true);
        radioClicked();
    }
    m_ownChange = false;
}

bool TfrmEdlInspectStateView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QPalette p = m_edit->palette();
        // FocusOut restores the form's own base colour.
        p.setColor(QPalette::Base, event->type() == QEvent::FocusIn ? kEditFocusColor
                                                                    : palette().color(QPalette::Base));
        m_edit->setPalette(p);
    }
    // The event is always passed on; the filter only recolours.
    return TForm::eventFilter(watched, event);
}

// Clears the pointers so that a freed entity is never read. A freed m_registeredOn is also skipped
// by formDestroy's unregister.
void TfrmEdlInspectStateView::EntityFreed(TCustomEntity* entity) {
    if (entity == m_target)
        m_target = nullptr;
    if (entity == m_registeredOn)
        m_registeredOn = nullptr;
}

} // namespace veritan
