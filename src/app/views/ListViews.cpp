/*
 * Builds the list-based views of the right-hand panel. Each CreateParts lays out nested
 * TViewSplitter panels, restores their sizes from ExRg and embeds part forms. ReleaseParts writes
 * the sizes back and releases the forms, and ReloadParts empties the contents lists. Thumbnail
 * mode switches a contents form between its tree list and its thumbnail part, moving focus and the
 * focus target with it. The soil-test views follow the entity observer, and a guard flag stops
 * refills and selections made in code from being announced back to it.
 */
#include "views/ListViews.h"

#include "framework/Fonts.h"
#include "framework/TitlePanel.h"
#include "framework/ViewSplitter.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "parts/ContentsViews.h"
#include "parts/EntityInfoViews.h"
#include "views/PreviewHost.h"
#include "standards/DataInfo.h"

#include <QWidget>
#include <QListWidget>
#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>

namespace veritan {

namespace {

// The helpContext value shared by the boring, test and soil-test forms.
constexpr int kHelpSurvey = 28;

// A panel of a split: a plain widget with a layout for the part form it holds.
QWidget* addPanel(QSplitter* splitter, const char* name, int minimum) {
    auto* panel = new QWidget(splitter);
    panel->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The minimum applies along the split's direction: width for side-by-side panels, height for
    // stacked ones.
    if (splitter->orientation() == Qt::Horizontal)
        panel->setMinimumWidth(minimum);
    else
        panel->setMinimumHeight(minimum);
    splitter->addWidget(panel);
    return panel;
}

// A splitter filling a panel (or nested as the B panel of another split).
TViewSplitter* addSplitter(QWidget* container, Qt::Orientation orientation, int minimum,
                           const char* handleName) {
    auto* splitter = new TViewSplitter(orientation, minimum, container);
    // Nested in another splitter, it becomes that splitter's next panel. Otherwise it fills the
    // container through a vertical layout made on demand.
    if (auto* outer = qobject_cast<QSplitter*>(container)) {
        outer->addWidget(splitter);
    } else {
        QLayout* layout = container->layout();
        if (!layout) {
            layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(splitter);
    }
    // The name is kept as a property because the handle exists only once a second panel is added;
    // nameHandle applies it then.
    splitter->setProperty("handleName", QLatin1String(handleName));
    return splitter;
}

void nameHandle(TViewSplitter* splitter) {
    // Handle 1 lies between panels 0 and 1 and exists only with two panels, hence the count check.
    if (splitter->count() > 1)
        splitter->handle(1)->setObjectName(splitter->property("handleName").toString());
}

// A class handler for the observer that calls a view's method while the view exists.
class TViewHandler : public TModelChangeEventHandler {
public:
    TViewHandler(QObject* view, std::function<void(TModelObject*)> action)
        : m_view(view), m_action(std::move(action)) {}
    void Changed(TModelObject* object) override {
        // The QPointer turns null when the view is destroyed, so a handler left in the observer
        // does nothing afterwards.
        if (m_view)
            m_action(object);
    }

private:
    QPointer<QObject> m_view;
    std::function<void(TModelObject*)> m_action;
};

void showForm(QWidget* form) {
    if (form)
        form->show();
}

} // namespace

// ---- list and thumbnails ---------------------------------------------------------------------------

void applyThumbMode(TfrmEdlContentsViewOrg* contents, bool thumbnails, bool focusTarget) {
    if (!contents)
        return;
    TThumbPart* thumb = contents->thumbPart();
    // Without thumbnails the list stays.
    if (!thumb)
        thumbnails = false;
    // The focus widget is read before anything is hidden, because hiding the focused list would
    // move focus.
    QWidget* active = contents->window()->focusWidget();
    QTreeView* list = contents->lvwContents();
    // The thumbnail form is hidden in both modes. It is shown again only for thumbnails, after its
    // panel is visible.
    if (thumb && thumb->form())
        thumb->form()->hide();
    contents->pnlThumb()->setVisible(thumbnails);
    if (thumb && thumb->list())
        thumb->list()->setFocusPolicy(thumbnails ? Qt::StrongFocus : Qt::NoFocus);
    // Only the visible one of the two lists takes keyboard focus; the other gets NoFocus, so
    // tabbing skips it.
    list->setFocusPolicy(thumbnails ? Qt::NoFocus : Qt::StrongFocus);
    if (thumbnails) {
        thumb->SetListPanelVisible(true);
        thumb->form()->show();
        // Registers the thumbnail list as the focus target. TfrmTestView passes false, so its
        // photo list does not take the view's target.
        if (focusTarget)
            TFocusEventHandler::instance().SetFocusTarget([thumb] { thumb->FocusList(); }, thumb->form());
        RealignChildren(contents->pnlThumb());
        // Focus moves only if the user was in the tree list, so focus elsewhere in the window
        // stays where it is.
        if (active == list && thumb->list() && thumb->list()->isVisible())
            thumb->list()->setFocus();
    } else {
        if (focusTarget)
            TFocusEventHandler::instance().SetFocusTarget([contents] { contents->FocusList(); }, contents);
        if (thumb && active && active == thumb->list() && list->isVisible())
            list->setFocus();
    }
    // Runs last, after visibility and focus have settled.
    contents->SelectionChanged();
}

void hideThumbnails(TfrmEdlContentsViewOrg* contents) {
    if (!contents)
        return;
    if (TThumbPart* thumb = contents->thumbPart()) {
        if (thumb->form())
            thumb->form()->hide();
        if (thumb->list())
            thumb->list()->setFocusPolicy(Qt::NoFocus);
        thumb->SetListPanelVisible(false);
    }
    contents->pnlThumb()->hide();
    // The tree list takes focus again because it is the only list left shown.
    contents->lvwContents()->setFocusPolicy(Qt::StrongFocus);
}

namespace {
// What ReloadParts does for a contents list: nothing of the last deliverable stays in it.
void reloadContents(TfrmEdlContentsViewOrg* contents) {
    if (!contents)
        return;
    contents->ResetList();
    contents->AttachStateHandler();
    // The thumbnail part is reset too, so no card of the last deliverable stays.
    if (TThumbPart* thumb = contents->thumbPart())
        thumb->Reset();
    contents->ClearList();
}
} // namespace

// ---- drawings --------------------------------------------------------------------------------------

TfrmDrawingView::TfrmDrawingView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmDrawingView"));
    setSettingsSection("frmDrawingView");
}

void TfrmDrawingView::CreateParts() {
    m_splV = addSplitter(pnlBase(), Qt::Horizontal, 200, "splV");
    QWidget* left = addPanel(m_splV, "pnlLeft", 200);
    QWidget* right = addPanel(m_splV, "pnlRight", 200);
    nameHandle(m_splV);
    // The B panel is the right one. Its width is read from ExRg with 300 as the default and
    // written back in ReleaseParts.
    m_splV->setInitialB(ExRg().ReadInteger("PANEL_RIGHT_WIDTH", 300));
    m_contents = EmbedPartForm<TfrmEdlDocumentContentsView>(left);
    m_info = EmbedPartForm<TfrmEdlDocumentInfoView>(right);
    // The preview host opens the selected entry of the contents list. The null check covers calls
    // after ReleaseParts.
    TPreviewHost::Attach(this, [this] {
        if (m_contents)
            m_contents->OpenSelected();
    });
}

void TfrmDrawingView::ReleaseParts() {
    // Saved first, before the view's forms are released.
    if (TPreviewHost* preview = TPreviewHost::Of(this))
        preview->Save();
    if (m_splV)
        ExRg().WriteInteger("PANEL_RIGHT_WIDTH", m_splV->bSize());
    ReleasePartForm(m_contents);
    ReleasePartForm(m_info);
    // Nulling the pointers keeps ShowParts, ReloadParts and the preview callback from using
    // released forms.
    m_contents = nullptr;
    m_info = nullptr;
}

void TfrmDrawingView::ShowParts() {
    showForm(m_contents);
    showForm(m_info);
}

void TfrmDrawingView::ReloadParts() {
    reloadContents(m_contents);
}

void TfrmDrawingView::SetThumbnailMode(bool thumbnails) {
    TfrmViewBase::SetThumbnailMode(thumbnails);
    applyThumbMode(m_contents, thumbnails, true);
}

// ---- files -----------------------------------------------------------------------------------------

TfrmFilesView::TfrmFilesView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmFilesView"));
    setSettingsSection("frmFilesView");
}

void TfrmFilesView::CreateParts() {
    m_contents = EmbedPartForm<TfrmEdlFilesContentsView>(pnlBase());
    TPreviewHost::Attach(this, [this] {
        if (m_contents)
            m_contents->OpenSelected();
    });
}

void TfrmFilesView::ReleaseParts() {
    if (TPreviewHost* preview = TPreviewHost::Of(this))
        preview->Save();
    ReleasePartForm(m_contents);
    m_contents = nullptr;
}

void TfrmFilesView::ShowParts() {
    showForm(m_contents);
}

void TfrmFilesView::ReloadParts() {
    reloadContents(m_contents);
}

void TfrmFilesView::SetThumbnailMode(bool thumbnails) {
    TfrmViewBase::SetThumbnailMode(thumbnails);
    applyThumbMode(m_contents, thumbnails, true);
}

// ---- documents -------------------------------------------------------------------------------------

TfrmDocumentView::TfrmDocumentView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmDocumentView"));
    setSettingsSection("frmDocumentView");
}

void TfrmDocumentView::CreateParts() {
    m_splV = addSplitter(pnlBase(), Qt::Horizontal, 200, "splV");
    QWidget* docContents = addPanel(m_splV, "pnlDocContents", 200);
    // The right side is itself a vertical splitter: document information on top, and a second
    // vertical splitter below for file contents and file information.
    m_splH1 = addSplitter(m_splV, Qt::Vertical, 100, "splH1");
    m_splH1->setObjectName(QStringLiteral("pnlRight"));
    m_splH1->setMinimumWidth(200);
    nameHandle(m_splV);
    QWidget* docInfo = addPanel(m_splH1, "pnlDocInfo", 100);
    m_splH2 = addSplitter(m_splH1, Qt::Vertical, 80, "splH2");
    m_splH2->setObjectName(QStringLiteral("pnlBottom"));
    nameHandle(m_splH1);
    QWidget* fileContents = addPanel(m_splH2, "pnlFileContents", 100);
    QWidget* fileInfo = addPanel(m_splH2, "pnlFileInfo", 80);
    nameHandle(m_splH2);
    // The bottom part is never pushed below the file list's and the file information's minimums.
    m_splH1->setBFloor((100 + TViewSplitter::kThickness) + (80 + TViewSplitter::kThickness));
    // The file list takes what the bottom part gains; the file information keeps its height.
    m_splH2->setProportional(false);
    m_splH2->setStretchFactor(0, 1);
    m_splH2->setStretchFactor(1, 0);

    m_splV->setInitialB(ExRg().ReadInteger("PANEL_RIGHT_WIDTH", 300));
    m_splH1->setInitialB(ExRg().ReadInteger("PANEL_BOTTOM_HEIGHT", 300));
    // The sizes are read from the outer splitter inwards and written back under the same keys in
    // ReleaseParts.
    m_splH2->setInitialB(ExRg().ReadInteger("PANEL_FILEINFO_HEIGHT", 150));

    m_contents = EmbedPartForm<TfrmEdlDocumentContentsView>(docContents);
    m_docInfo = EmbedPartForm<TfrmEdlDocumentInfoView>(docInfo);
    m_fileContents = EmbedPartForm<TfrmEdlFileContentsView>(fileContents);
    m_fileInfo = EmbedPartForm<TfrmEdlFileInfoView>(fileInfo);
    TPreviewHost::Attach(this, [this] {
        if (m_fileContents)
            m_fileContents->OpenSelected();
    });
}

void TfrmDocumentView::ReleaseParts() {
    if (TPreviewHost* preview = TPreviewHost::Of(this))
        preview->Save();
    // m_splV is created together with the two inner splitters, so this one check guards all three.
    if (m_splV) {
        ExRg().WriteInteger("PANEL_RIGHT_WIDTH", m_splV->bSize());
        ExRg().WriteInteger("PANEL_BOTTOM_HEIGHT", m_splH1->bSize());
        ExRg().WriteInteger("PANEL_FILEINFO_HEIGHT", m_splH2->bSize());
    }
    for (TForm* f : std::initializer_list<TForm*>{m_contents, m_docInfo, m_fileContents, m_fileInfo})
        ReleasePartForm(f);
    m_contents = nullptr;
    m_docInfo = nullptr;
    m_fileContents = nullptr;
    m_fileInfo = nullptr;
}

void TfrmDocumentView::ShowParts() {
    for (QWidget* f : std::initializer_list<QWidget*>{m_contents, m_docInfo, m_fileContents, m_fileInfo})
        showForm(f);
}

void TfrmDocumentView::ReloadParts() {
    reloadContents(m_contents);
    if (m_fileContents)
        m_fileContents->ClearList();
}

void TfrmDocumentView::SetThumbnailMode(bool thumbnails) {
    TfrmViewBase::SetThumbnailMode(thumbnails);
    applyThumbMode(m_contents, thumbnails, true);
}

// ---- borings ---------------------------------------------------------------------------------------

TfrmBoringView::TfrmBoringView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmBoringView"));
    setSettingsSection("frmTestView");
}

void TfrmBoringView::CreateParts() {
    m_splH = addSplitter(pnlBase(), Qt::Vertical, 150, "splH");
    QWidget* top = addPanel(m_splH, "pnlTop", 150);
    QWidget* bottom = addPanel(m_splH, "pnlBottom", 150);
    nameHandle(m_splH);
    m_splH->setInitialB(ExRg().ReadInteger("PANEL_BOTTOM_HEIGHT", 150));
    m_info = EmbedPartForm<TfrmEdlBoringInfoView>(top);
    m_contents = EmbedPartForm<TfrmEdlBoringContentsView>(bottom);
    m_info->setProperty("helpContext", kHelpSurvey);
    m_contents->setProperty("helpContext", kHelpSurvey);
    TPreviewHost::Attach(this, [this] {
        if (m_contents)
            m_contents->OpenSelected();
    });
}

void TfrmBoringView::ReleaseParts() {
    if (TPreviewHost* preview = TPreviewHost::Of(this))
        preview->Save();
    if (m_splH)
        ExRg().WriteInteger("PANEL_BOTTOM_HEIGHT", m_splH->bSize());
    ReleasePartForm(m_info);
    ReleasePartForm(m_contents);
    m_info = nullptr;
    m_contents = nullptr;
}

void TfrmBoringView::ShowParts() {
    showForm(m_info);
    showForm(m_contents);
}

void TfrmBoringView::ReloadParts() {
    reloadContents(m_contents);
}

void TfrmBoringView::SetThumbnailMode(bool thumbnails) {
    // A boring's files are always listed.
    TfrmViewBase::SetThumbnailMode(thumbnails);
    // The base class records the mode, but this view's thumbnails are hidden whatever the mode is.
    hideThumbnails(m_contents);
}

// ---- tests -----------------------------------------------------------------------------------------

TfrmTestView::TfrmTestView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmTestView"));
    setSettingsSection("frmEdlTestView");
}

void TfrmTestView::CreateParts() {
    m_splH = addSplitter(pnlBase(), Qt::Vertical, 150, "splH");
    QWidget* top = addPanel(m_splH, "pnlTop", 150);
    m_splV = addSplitter(m_splH, Qt::Horizontal, 150, "splV");
    m_splV->setObjectName(QStringLiteral("pnlBottom"));
    m_splV->setMinimumHeight(150);
    nameHandle(m_splH);
    QWidget* left = addPanel(m_splV, "pnlLeft", 150);
    QWidget* right = addPanel(m_splV, "pnlRight", 150);
    nameHandle(m_splV);
    m_splH->setInitialB(ExRg().ReadInteger("PANEL_BOTTOM_HEIGHT", 150));
    m_splV->setInitialB(ExRg().ReadInteger("PANEL_RIGHT_WIDTH", 300));

    m_info = EmbedPartForm<TfrmEdlBoringInfoView>(top);
    m_files = EmbedPartForm<TfrmEdlBoringContentsView>(left);
    m_files->titleBar()->setCaption(QStringLiteral("　　　各種試験ファイル"));
    m_photos = EmbedPartForm<TfrmEdlBoringContentsView>(right);
    m_photos->titleBar()->setCaption(QStringLiteral("　　　資料供試体写真情報"));
    // Marks the right-hand list as the photograph list, the only one of the three whose thumbnail
    // mode follows the setting.
    m_photos->PhotoList = true;
    for (QWidget* w : std::initializer_list<QWidget*>{m_info, m_files, m_photos})
        w->setProperty("helpContext", kHelpSurvey);
}

void TfrmTestView::ReleaseParts() {
    // m_splV is created along with m_splH, so one check covers both.
    if (m_splH) {
        ExRg().WriteInteger("PANEL_BOTTOM_HEIGHT", m_splH->bSize());
        ExRg().WriteInteger("PANEL_RIGHT_WIDTH", m_splV->bSize());
    }
    for (TForm* f : std::initializer_list<TForm*>{m_info, m_files, m_photos})
        ReleasePartForm(f);
    m_info = nullptr;
    m_files = nullptr;
    m_photos = nullptr;
}

void TfrmTestView::ShowParts() {
    for (QWidget* f : std::initializer_list<QWidget*>{m_info, m_files, m_photos})
        showForm(f);
}

void TfrmTestView::ReloadParts() {
    reloadContents(m_files);
    reloadContents(m_photos);
}

void TfrmTestView::SetThumbnailMode(bool thumbnails) {
    // Only the specimen photographs switch; the other files are always listed.
    TfrmViewBase::SetThumbnailMode(thumbnails);
    hideThumbnails(m_files);
    applyThumbMode(m_photos, thumbnails, false);
}

// ---- electronic soil-test lists --------------------------------------------------------------------

TfrmSTListView::TfrmSTListView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmSTListView"));
    setSettingsSection("frmEdlSTList");
    m_title = new TTitlePanel(QStringLiteral("電子土質試験結果一覧表"), this);
    // Puts the title above everything in the base layout. The cast requires the base class to give
    // the view a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_title);
}

TfrmSTListView::~TfrmSTListView() = default;

void TfrmSTListView::CreateParts() {
    m_splH = addSplitter(pnlBase(), Qt::Vertical, 150, "splH");
    m_splV = addSplitter(m_splH, Qt::Horizontal, 170, "splV");
    m_splV->setObjectName(QStringLiteral("pnlTop"));
    m_splV->setMinimumHeight(150);
    m_pnlBottom = addPanel(m_splH, "pnlBottom", 150);
    nameHandle(m_splH);
    QWidget* left = addPanel(m_splV, "pnlLeft", 170);
    m_pnlRight = addPanel(m_splV, "pnlRight", 170);
    nameHandle(m_splV);
    m_splV->setInitialB(ExRg().ReadInteger("PANEL_RIGHT_WIDTH", 300));
    m_splH->setInitialB(ExRg().ReadInteger("PANEL_BOTTOM_HEIGHT", 150));

    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("lvwSTListContents"));
    m_list->setFont(uiFont(15));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setProperty("helpContext", kHelpSurvey);
    left->layout()->addWidget(m_list);
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { itemChanged(current); });

    // Called from CreateParts, not from the constructor, so the overrides in TfrmSTListView_H20
    // take effect: that class follows document changes and embeds its own contents form.
    SubscribeList();
    EmbedLists();
    if (m_info)
        m_info->setProperty("helpContext", kHelpSurvey);
    if (m_files)
        m_files->setProperty("helpContext", kHelpSurvey);
}

void TfrmSTListView::SubscribeList() {
    // Refills the list whenever the observer reports a folder change.
    EntityObserver().AddFolderHandler(
        std::make_unique<TViewHandler>(this, [this](TModelObject* o) { followSelection(o); }));
}

void TfrmSTListView::EmbedLists() {
    m_info = EmbedPartForm<TfrmSTListInfoView>(m_pnlRight);
    m_files = EmbedPartForm<TfrmEdlSTLContentsView>(m_pnlBottom);
}

void TfrmSTListView::ReleaseParts() {
    if (m_splH) {
        ExRg().WriteInteger("PANEL_RIGHT_WIDTH", m_splV->bSize());
        ExRg().WriteInteger("PANEL_BOTTOM_HEIGHT", m_splH->bSize());
    }
    ReleasePartForm(m_info);
    ReleasePartForm(m_files);
    m_info = nullptr;
    m_files = nullptr;
    if (m_list)
        m_list->clear();
    // The rows hold pointers into m_stList's items, so both are emptied together.
    m_stList.clear();
}

void TfrmSTListView::ShowParts() {
    showForm(m_info);
    showForm(m_files);
}

void TfrmSTListView::ReloadParts() {
    if (m_files) {
        m_files->ResetList();
        m_files->ClearList();
    }
    // m_filling keeps the clear, which changes the current item, from announcing a null selection
    // to the observer.
    m_filling = true;
    m_list->clear();
    m_filling = false;
    m_stList.clear();
}

void TfrmSTListView::followSelection(TModelObject* object) {
    // A hidden view ignores changes; its list is refilled on the next change reported while it is
    // visible.
    if (!isVisible())
        return;
    m_filling = true;
    m_list->clear();
    m_stList.clear();
    m_filling = false;
    auto* entity = dynamic_cast<TCustomEntity*>(object);
    if (entity && entity->Node) {
        const TDataInfo& info = InspectData().DataInfo();
        // kind25 is true when any book of the open data has Kind 25. It is passed to MakeSTList
        // along with whether an STLISTBASIC structure exists.
        bool kind25 = false;
        for (const auto& book : info.Books)
            kind25 = kind25 || book->Kind == 25;
        const bool basic = InspectData().InfoManager().HasStructure("STLISTBASIC");
        m_stList = MakeSTList(entity->Node, basic, kind25);
        m_filling = true;
        for (const auto& item : m_stList) {
            auto* row = new QListWidgetItem(QString::fromStdString(item->Caption), m_list);
            // Each row keeps a raw pointer into m_stList, which owns the items until the next
            // clear.
            row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(item.get())));
        }
        m_filling = false;
    }
    // index stays 0 when no row matches, so the first row is selected; when several rows match,
    // the last one wins.
    if (m_list->count() > 0 && object) {
        int index = 0;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).value<void*>() == static_cast<void*>(object))
                index = i;
        m_list->setCurrentRow(index);
        m_list->scrollToItem(m_list->item(index));
        // Selecting the row that was current before the refill announces it too.
        if (m_list->currentRow() == index)
            itemChanged(m_list->item(index));
    } else {
        // An empty list tells the observer that no item is selected.
        EntityObserver().SelectSTItem(nullptr);
    }
}

void TfrmSTListView::itemChanged(QListWidgetItem* current) {
    if (m_filling)
        return;
    // A null current item, as after a clear, selects nothing.
    auto* item = current ? static_cast<TSTInfo*>(current->data(Qt::UserRole).value<void*>()) : nullptr;
    EntityObserver().SelectSTItem(item);
}

TfrmSTListView_H20::TfrmSTListView_H20(QWidget* parent) : TfrmSTListView(parent) {
    setObjectName(QStringLiteral("frmSTListView_H20"));
}

void TfrmSTListView_H20::SubscribeList() {
    // The H20 variant follows document changes instead of folder changes.
    EntityObserver().AddDocumentHandler(
        std::make_unique<TViewHandler>(this, [this](TModelObject* o) { followSelection(o); }));
}

void TfrmSTListView_H20::EmbedLists() {
    m_info = EmbedPartForm<TfrmSTListInfoView>(pnlRight());
    m_files = EmbedPartForm<TfrmEdlSTLContentsView_H20>(pnlBottom());
}

// ---- soil tests ------------------------------------------------------------------------------------

TfrmSTView::TfrmSTView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmSTView"));
    setSettingsSection("frmEdlST");
}

void TfrmSTView::CreateParts() {
    m_guard = false;
    m_splV = addSplitter(pnlBase(), Qt::Horizontal, 200, "splV");
    m_splV->setObjectName(QStringLiteral("pnlTop"));
    QWidget* left = addPanel(m_splV, "pnlLeft", 200);
    QWidget* right = addPanel(m_splV, "pnlRight", 200);
    nameHandle(m_splV);
    m_splV->setInitialB(ExRg().ReadInteger("PANEL_RIGHT_WIDTH", 450));
    left->layout()->addWidget(new TTitlePanel(QStringLiteral("土質試験結果一覧表"), left));
    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("lvwSTContents"));
    m_list->setFont(uiFont(15));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setProperty("helpContext", kHelpSurvey);
    left->layout()->addWidget(m_list);
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { itemChanged(current); });

    // This view lists the documents of the chosen folder and follows document selections made
    // elsewhere. The embedded TfrmSTListView_H20 follows the same document changes.
    EntityObserver().AddFolderHandler(std::make_unique<TViewHandler>(
        this, [this](TModelObject* o) { followFolder(dynamic_cast<TCustomEntity*>(o)); }));
    EntityObserver().AddDocumentHandler(std::make_unique<TViewHandler>(
        this, [this](TModelObject* o) { followDocument(dynamic_cast<TCustomEntity*>(o)); }));
    m_stList = EmbedPartForm<TfrmSTListView_H20>(right);
}

void TfrmSTView::ReleaseParts() {
    if (m_splV)
        ExRg().WriteInteger("PANEL_RIGHT_WIDTH", m_splV->bSize());
    ReleasePartForm(m_stList);
    m_stList = nullptr;
}

void TfrmSTView::ShowParts() {
    showForm(m_stList);
}

void TfrmSTView::ReloadParts() {
    m_guard = true;
    m_list->clear();
    m_guard = false;
    if (m_stList)
        m_stList->ReloadParts();
}

void TfrmSTView::followFolder(TCustomEntity* entity) {
    if (!isVisible() || !entity)
        return;
    m_guard = true;
    // m_guard stays set until every row is added, so clearing and refilling announce no selection.
    m_list->clear();
    // Only document children are listed; any other children of the folder are skipped.
    if (const TEdlFolder* folder = asFolder(entity)) {
        for (const auto& child : folder->Children) {
            if (TEdlDocument* document = asDocument(child.get())) {
                auto* row = new QListWidgetItem(QString::fromStdString(document->Name), m_list);
                row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(document)));
            }
        }
    }
    m_guard = false;
    if (m_list->count() == 0) {
        EntityObserver().SelectDocument(nullptr);
    } else {
        // Selecting row 0 with the guard off goes through itemChanged and announces the first
        // document.
        m_list->setCurrentRow(0);
    }
}

void TfrmSTView::itemChanged(QListWidgetItem* current) {
    if (m_guard)
        return;
    // Set while announcing, so that if the observer calls back into followDocument, the list is
    // not moved again.
    m_guard = true;
    auto* document =
        current ? static_cast<TEdlDocument*>(current->data(Qt::UserRole).value<void*>()) : nullptr;
    EntityObserver().SelectDocument(document);
    m_guard = false;
}

void TfrmSTView::followDocument(TCustomEntity* entity) {
    // Skips documents announced by this list itself (m_guard), empty lists, and null or non-entity
    // objects.
    if (!isVisible() || m_guard || m_list->count() == 0 || !entity)
        return;
    int index = 0;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).value<void*>() == static_cast<void*>(entity))
            index = i;
    m_guard = true;
    // Guarded so that moving the row here is not announced back to the observer.
    m_list->setCurrentRow(index);
    m_list->scrollToItem(m_list->item(index));
    m_guard = false;
}

void RegisterListViews(TViewCatalog& catalog) {
    // Type constants and factories in one table. As in RegisterBuiltinViews, an existing
    // registration for a type is kept.
    const std::pair<std::uint8_t, TViewCatalog::Factory> views[] = {
        {vtDrawing, [] { return new TfrmDrawingView; }},
        {vtFiles, [] { return new TfrmFilesView; }},
        {vtDocument, [] { return new TfrmDocumentView; }},
        {vtBoring, [] { return new TfrmBoringView; }},
        {vtTest, [] { return new TfrmTestView; }},
        {vtSTList, [] { return new TfrmSTListView; }},
        {vtST, [] { return new TfrmSTView; }},
    };
    for (const auto& [type, factory] : views)
        if (!catalog.Has(type))
            catalog.Register(type, factory);
}

} // namespace veritan
