/*
 * Information panes that show the management information of the current selection as a grid of
 * category rows, plus a few extras per pane. Each view adds observer handlers in formCreate; a
 * handler holds a QPointer to its view and forwards each selection to entitySelected or
 * itemSelected. The base entity view works only while its host view is visible: it fills a
 * TCategory from the selected entity's XML node through the inspection data's info manager and
 * shows it. The construction view also shows the construction name in its title bar, and the file
 * view shows a thumbnail that the picture service delivers later through picturesArrived.
 */
#include "parts/EntityInfoViews.h"

#include "base/ProgramFolders.h"
#include "framework/Fonts.h"
#include "framework/TitlePanel.h"
#include "inspection/InspectData.h"
#include "inspection/OutPutInfo.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "standards/DataInfo.h"
#include "standards/Elements.h"
#include "standards/StructureManager.h"
#include "thumbnails/GraphicFormats.h"
#include "thumbnails/ThumbNailManager.h"
#include "views/ContentsMakers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veritan {

namespace {

// The picture size of a thumbnail card.
constexpr int kCardWidth = 120;
// Requests and arrived results are matched on exactly this size, so the file view and the
// thumbnail cards can share one cached picture per file.
constexpr int kCardHeight = 85;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Tells an entity information view about the selections it follows.
class TEntityObserverChangeEventHandlerEIV : public TModelChangeEventHandler {
public:
    explicit TEntityObserverChangeEventHandlerEIV(TfrmEdlEntityInfoView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->entitySelected(dynamic_cast<TCustomEntity*>(object));
    }

private:
    // Becomes null when the view is destroyed, so a handler still registered with the observer
    // after that does nothing.
    QPointer<TfrmEdlEntityInfoView> m_view;
};

using TEntityObserverChangeEventHandlerIIV = TEntityObserverChangeEventHandlerEIV;

} // namespace

// ---- entity information --------------------------------------------------------------------------

TfrmEdlEntityInfoView::TfrmEdlEntityInfoView(QWidget* parent) : TfrmInfoViewOrg(parent) {}

// Returns false, without touching the grid, when the host view is missing or hidden; the derived
// overrides stop on that result too.
bool TfrmEdlEntityInfoView::entitySelected(TCustomEntity* entity) {
    QWidget* host = HostView(this, 1);
    if (!host || !host->isVisible())
        return false;
    TCategory category;
    if (entity && entity->Node) {
        const TEdlFolder* folder = asFolder(entity);
        if (!folder)
            folder = FolderOf(entity);
        // The structure comes from the entity's own folder, or the folder holding it; with no
        // folder it is empty.
        const std::string structure = folder ? folder->Property.Attr : std::string();
        // Files are filled with the Org variant of the structure, everything else with the Base
        // variant.
        const TStructureVariant variant = asFile(entity) ? TStructureVariant::Org : TStructureVariant::Base;
        try {
            InspectData().InfoManager().FillCategory(entity->Node, structure, category, variant);
        } catch (...) {
            // A missing structure leaves the category empty: one greyed row.
        }
    } else if (!entity) {
        // No selection at all: the category shows only the empty message as its name.
        category.Name = EmptyMessage().toStdString();
    } else {
        // An entity without an XML node gets a message instead of rows, with its own wording for a
        // layer list.
        category.Name = dynamic_cast<TLayerList*>(entity) ? "レイヤリストには管理情報がありません。"
                                                          : "管理情報がありません。";
    }
    // Always shown, so an empty category replaces whatever the previous selection left.
    ShowCategory(category);
    return true;
}

// ---- construction information --------------------------------------------------------------------

TfrmEdlIndexInfoView::TfrmEdlIndexInfoView(QWidget* parent) : TfrmEdlEntityInfoView(parent) {
    setObjectName(QStringLiteral("frmEdlIndexInfoView"));
    m_title = new TTitlePanel(QStringLiteral("　　　管理情報"), this);
    auto* bar = new QHBoxLayout(m_title);
    bar->setContentsMargins(4, 0, 6, 0);
    bar->setSpacing(4);
    m_imgInfo = new QLabel(m_title);
    m_imgInfo->setObjectName(QStringLiteral("imgInfo"));
    m_imgInfo->setPixmap(QPixmap(QStringLiteral(":/veritan/info16.png")));
    m_imgInfo->setFixedSize(16, 16);
    m_imgInfo2 = new QLabel(m_title);
    m_imgInfo2->setObjectName(QStringLiteral("imgInfo2"));
    m_imgInfo2->setPixmap(QPixmap(QStringLiteral(":/veritan/info16b.png")));
    m_imgInfo2->setFixedSize(16, 16);
    // Only one of the two icons shows at a time; entitySelected swaps them between a construction
    // folder and any other selection.
    m_imgInfo->hide();
    m_lblKoji1 = new QLabel(QStringLiteral("工事名称："), m_title);
    m_lblKoji1->setObjectName(QStringLiteral("lblKoji1"));
    m_lblKoji1->setFont(uiFont(12, true));
    m_lblKoji2 = new QLabel(m_title);
    m_lblKoji2->setObjectName(QStringLiteral("lblKoji2"));
    m_lblKoji2->setFont(fixedGothicFont(12, true));
    // Ignored width, so a long construction name never widens the bar; showConstructionName cuts
    // it to the width the layout gives.
    m_lblKoji2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_lblKoji2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_imgInfo);
    bar->addWidget(m_imgInfo2);
    bar->addStretch(1);
    bar->addWidget(m_lblKoji1);
    bar->addWidget(m_lblKoji2, 2);
    m_lblKoji1->clear();
    // The title bar goes above the grid that the base form's layout already holds.
    formLayout()->insertWidget(0, m_title);
}

// The same view follows folder and binder selections, so the construction folder (a folder) and
// binders both reach entitySelected.
void TfrmEdlIndexInfoView::formCreate() {
    EntityObserver().AddFolderHandler(std::make_unique<TEntityObserverChangeEventHandlerIIV>(this));
    EntityObserver().AddBinderHandler(std::make_unique<TEntityObserverChangeEventHandlerIIV>(this));
}

// Reloads the output element names for the first book's kind from the owner's data folder; with no
// books the names stay as they were.
void TfrmEdlIndexInfoView::ReloadHeaderNames() {
    const TDataInfo& info = InspectData().DataInfo();
    if (info.Books.empty())
        return;
    try {
        // Element name index 1 is read by entitySelected as the construction name element.
        LoadOutputElementNames(OwnerDataFolder(info.OwnerType), info.Books.Items(0).Kind, m_headerNames);
    } catch (...) {
        // An unreadable file leaves the names as they were.
    }
}

// Reloaded on each show, so the names follow the data read before the pane appears.
void TfrmEdlIndexInfoView::showEvent(QShowEvent* event) {
    TfrmEdlEntityInfoView::showEvent(event);
    ReloadHeaderNames();
}

void TfrmEdlIndexInfoView::resizeEvent(QResizeEvent* event) {
    TfrmEdlEntityInfoView::resizeEvent(event);
    // The cut depends on the label's current width, so it is redone on every resize.
    showConstructionName();
}

void TfrmEdlIndexInfoView::showConstructionName() {
    // A name that does not fit is cut; the whole of it is in the tooltip.
    const int width = std::max(0, m_lblKoji2->width());
    m_lblKoji2->setText(m_lblKoji2->fontMetrics().elidedText(m_constructionName, Qt::ElideRight, width));
    m_lblKoji2->setToolTip(m_constructionName);
}

// A null entity returns after the base call, leaving the title, icons and name exactly as the last
// selection set them.
bool TfrmEdlIndexInfoView::entitySelected(TCustomEntity* entity) {
    if (!TfrmEdlEntityInfoView::entitySelected(entity))
        return false;
    if (!entity)
        return true;
    // Empty when fewer than two names are loaded; the caption and label are then set from the
    // empty name, and no search runs.
    const std::string nameElement = m_headerNames.size() > 1 ? m_headerNames[1] : std::string();
    // The construction folder gets its caption from the name element (cut by cutToCp932Bytes with
    // 4) followed by "情報".
    if (dynamic_cast<TConstructionFolder*>(entity)) {
        m_imgInfo->show();
        m_imgInfo2->hide();
        m_title->setCaption(QStringLiteral("　　　") + qs(cutToCp932Bytes(nameElement, 4)) +
                            QStringLiteral("情報"));
        m_lblKoji1->setText(qs(nameElement) + QStringLiteral("："));
        m_constructionName.clear();
        if (!nameElement.empty()) {
            // Takes the text of the first child element, among the node's children, that holds a
            // non-empty element of that name; later matches are ignored.
            for (pugi::xml_node child = entity->Node.first_child(); child; child = child.next_sibling()) {
                const std::string text = child.child(nameElement.c_str()).child_value();
                if (!text.empty()) {
                    m_constructionName = qs(text);
                    break;
                }
            }
        }
    } else {
        m_imgInfo2->show();
        m_imgInfo->hide();
        m_title->setCaption(QStringLiteral("　　　管理情報"));
        m_lblKoji1->clear();
        m_constructionName.clear();
    }
    showConstructionName();
    return true;
}

// ---- document, file and boring information ------------------------------------------------------------

namespace {
// Shared by the document and boring views: a plain title with the secondary icon inserted above
// the grid.
TTitlePanel* addInfoTitle(QVBoxLayout* layout, QWidget* owner) {
    auto* title = new TTitlePanel(QStringLiteral("　　　管理情報"), owner);
    title->setIcon(QIcon(QStringLiteral(":/veritan/info16b.png")));
    layout->insertWidget(0, title);
    return title;
}
} // namespace

TfrmEdlDocumentInfoView::TfrmEdlDocumentInfoView(QWidget* parent) : TfrmEdlEntityInfoView(parent) {
    setObjectName(QStringLiteral("frmEdlDocumentInfoView"));
    m_title = addInfoTitle(formLayout(), this);
}

void TfrmEdlDocumentInfoView::formCreate() {
    EntityObserver().AddDocumentHandler(std::make_unique<TEntityObserverChangeEventHandlerEIV>(this));
}

TfrmEdlFileInfoView::TfrmEdlFileInfoView(QWidget* parent) : TfrmEdlEntityInfoView(parent) {
    setObjectName(QStringLiteral("frmEdlFileInfoView"));
    // The picture sits at the left of the grid: the panel is low and wide.
    QVBoxLayout* layout = formLayout();
    // The grid is lifted out and reinserted at the same index inside a row with the picture; the
    // max covers an index of -1.
    const int gridIndex = layout->indexOf(VerticalGrid());
    layout->removeWidget(VerticalGrid());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgPicture"));
    m_picture->setFixedWidth(kCardWidth + 8);
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_picture->setContentsMargins(4, 4, 4, 4);
    m_picture->hide();
    row->addWidget(m_picture);
    row->addWidget(VerticalGrid(), 1);
    layout->insertLayout(std::max(0, gridIndex), row, 1);
    // One shared picture service for the program; its arrivals are filtered in picturesArrived by
    // path and size.
    m_service = &TPictureService::instance();
    connect(m_service, &TPictureService::picturesArrived, this, &TfrmEdlFileInfoView::picturesArrived);
}

TfrmEdlFileInfoView::~TfrmEdlFileInfoView() {
    // Drops any request still pending for this view, so the service keeps no reference to it.
    if (m_service)
        m_service->forget(this);
}

bool TfrmEdlFileInfoView::entitySelected(TCustomEntity* entity) {
    if (!TfrmEdlEntityInfoView::entitySelected(entity))
        return false;
    // A file whose records hold nothing of its own (a photograph: its record is the document's, shown
    // above) shows its picture alone rather than an empty grey row.
    QTreeWidget* grid = VerticalGrid();
    // "Nothing" is no rows, or a single row with an empty first cell and no children.
    const bool nothing = grid->topLevelItemCount() == 0 ||
                         (grid->topLevelItemCount() == 1 && grid->topLevelItem(0)->text(0).isEmpty() &&
                          grid->topLevelItem(0)->childCount() == 0);
    // The grid hides only for a real entity with nothing of its own; with no selection it stays to
    // show the empty message.
    grid->setVisible(!(nothing && entity));
    const TEdlFile* file = asFile(entity);
    const TDeliveredFile* delivered = file ? file->DeliveredFile.get() : nullptr;
    // Anything that is not a file with a path the picture code can show clears the pending path,
    // cancels requests and hides the picture.
    if (!delivered || delivered->Path.empty() || !canPicture(delivered->Path)) {
        m_picturePath.clear();
        if (m_service)
            m_service->forget(this);
        showPicture({});
        return true;
    }
    // The card's size, so the thumbnail views and this view share one cached picture per file.
    m_picturePath = QString::fromStdString(delivered->Path);
    m_pictureMedia = delivered->MediaNo;
    // A cached picture shows at once and no request is made; otherwise showPicture hides the label
    // until the result arrives.
    const QImage cached = m_service ? m_service->cached(m_picturePath) : QImage();
    showPicture(cached);
    if (cached.isNull() && m_service)
        m_service->want(this, {{delivered->Path, delivered->Found, QSize(kCardWidth, kCardHeight)}});
    return true;
}

void TfrmEdlFileInfoView::picturesArrived(const QList<TPictureResult>& results) {
    // An empty path means no picture is awaited, so every arrival is ignored.
    if (m_picturePath.isEmpty())
        return;
    for (const TPictureResult& result : results) {
        // Results for other files or other sizes belong to other views or cards.
        if (result.path != m_picturePath || result.size != QSize(kCardWidth, kCardHeight))
            continue;
        if (result.outcome == TPictureOutcome::Picture) {
            showPicture(m_service->cached(m_picturePath));
        } else if (result.outcome == TPictureOutcome::Missing && HasInspectData()) {
            // Not on the inserted medium: the placeholder of its disc.
            const Bitmap* placeholder =
                InspectData().ThumbNailManager().Placeholder(m_pictureMedia, kCardHeight, kCardWidth);
            // Missing from the inserted medium: the manager's placeholder for the file's medium is
            // wrapped as RGB888 and copied, so the image owns its pixels.
            showPicture(placeholder ? QImage(placeholder->data(), placeholder->width(), placeholder->height(),
                                             static_cast<qsizetype>(placeholder->stride()), QImage::Format_RGB888)
                                          .copy()
                                    : QImage());
        } else {
            showPicture({});
        }
        // After any matching outcome the request is done; a later arrival for the same path is
        // ignored only because of this forget.
        m_service->forget(this);
    }
}

// A null image hides the label rather than leave the last picture or an empty box.
void TfrmEdlFileInfoView::showPicture(const QImage& picture) {
    if (picture.isNull()) {
        m_picture->clear();
        m_picture->hide();
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(picture));
    m_picture->show();
}

void TfrmEdlFileInfoView::formCreate() {
    EntityObserver().AddFileHandler(std::make_unique<TEntityObserverChangeEventHandlerEIV>(this));
}

TfrmEdlBoringInfoView::TfrmEdlBoringInfoView(QWidget* parent) : TfrmEdlEntityInfoView(parent) {
    setObjectName(QStringLiteral("frmEdlBoringInfoView"));
    m_title = addInfoTitle(formLayout(), this);
}

// Follows folder and binder selections like the construction view, without the name bar.
void TfrmEdlBoringInfoView::formCreate() {
    EntityObserver().AddFolderHandler(std::make_unique<TEntityObserverChangeEventHandlerEIV>(this));
    EntityObserver().AddBinderHandler(std::make_unique<TEntityObserverChangeEventHandlerEIV>(this));
}

// ---- soil-test information -----------------------------------------------------------------------------

namespace {
class TSTItemChangeEventHandler : public TModelChangeEventHandler {
public:
    explicit TSTItemChangeEventHandler(TfrmSTListInfoView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->itemSelected(object);
    }

private:
    QPointer<TfrmSTListInfoView> m_view;
};
} // namespace

TfrmSTListInfoView::TfrmSTListInfoView(QWidget* parent) : TfrmInfoViewOrg(parent) {
    setObjectName(QStringLiteral("frmSTListInfoView"));
}

void TfrmSTListInfoView::formCreate() {
    EntityObserver().AddSTItemHandler(std::make_unique<TSTItemChangeEventHandler>(this));
}

// Same visibility rule as the entity view, but for soil-test items, whose node name chooses the
// structure variant.
bool TfrmSTListInfoView::itemSelected(TModelObject* object) {
    QWidget* host = HostView(this, 1);
    if (!host || !host->isVisible())
        return false;
    const auto* item = dynamic_cast<const TSTInfo*>(object);
    TCategory category;
    if (item && item->Node) {
        const std::string name = item->Node.name();
        // For example a node named "基礎情報" gives STListBasic; any name other than the two shown
        // gives STListExam.
        const TStructureVariant variant = name == "標題情報"   ? TStructureVariant::STListTitle
                                          : name == "基礎情報" ? TStructureVariant::STListBasic
                                                               : TStructureVariant::STListExam;
        InspectData().InfoManager().FillCategory(item->Node, "STLIST", category, variant);
    } else {
        // Anything that is not a soil-test item with a node shows only this prompt.
        category.Name = "電子土質試験結果を選択してください";
    }
    ShowCategory(category);
    return true;
}

// ---- sub-folder information ----------------------------------------------------------------------

TfrmEdlSubFolerInfoView::TfrmEdlSubFolerInfoView(QWidget* parent) : TForm(parent) {
    // A static pane: a title and a prompt in a sunken panel, with no handler and no state.
    setObjectName(QStringLiteral("frmEdlSubFolerInfoView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new TTitlePanel(QStringLiteral("　　　フォルダ"), this);
    title->setIcon(QIcon(QStringLiteral(":/veritan/folder16.png")));
    layout->addWidget(title);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    // The panel is painted in the base colour, like the grids of the other panes.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    panel->setPalette(pal);
    auto* inner = new QVBoxLayout(panel);
    auto* label = new QLabel(QStringLiteral("サブフォルダを選択してください。"), panel);
    label->setObjectName(QStringLiteral("lblSelectSubFolder"));
    label->setFont(uiFont(15));
    inner->addWidget(label, 0, Qt::AlignLeft | Qt::AlignTop);
    inner->addStretch();
    layout->addWidget(panel, 1);
}

} // namespace veritan
