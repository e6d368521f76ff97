// The thumbnail views over a small tree built in code, hosted by a plain list that stands in for the
// contents view: card geometry, pictures decoded in the background, the placeholder of a missing file,
// state strips and icons, the selection relayed to the host, the state popup, opening, and the wait
// window of the one-picture path.

#include "TestSupport.h"

#include "framework/Shell.h"
#include "inspection/InspectData.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "support/ReadingFixture.h"
#include "thumbs/ThumbViews.h"
#include "thumbs/WaitAnimation.h"
#include "views/ContentsMakers.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

const fs::path kSamplePhoto = fs::path(VERITAN_SOURCE_DIR) / "samples/construction/PHOTO/PIC/P0000001.JPG";

template <class T> T& add(TCustomEntityNode& parent, const std::string& name) {
    auto entity = std::make_unique<T>();
    entity->Name = name;
    T& ref = *entity;
    parent.AddChild(std::move(entity));
    return ref;
}

TEdlFile& file(TCustomEntityNode& parent, const std::string& name, const fs::path& path, int mediaNo,
               bool found) {
    auto& f = add<TEdlFile>(parent, name);
    f.DeliveredFile->Path = path.string();
    f.DeliveredFile->MediaNo = mediaNo;
    f.DeliveredFile->Found = found;
    return f;
}

// The contents view's part as far as the thumbnails need it: a list of the same entities whose
// selection goes to the observer, and the panel the thumbnail view covers.
class HostList : public TForm {
public:
    HostList() {
        auto* layout = new QHBoxLayout(this);
        list = new QListWidget(this);
        pnlThumb = new QWidget(this);
        layout->addWidget(list);
        layout->addWidget(pnlThumb, 1);
        QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
            TCustomEntity* e = row >= 0 && row < static_cast<int>(shown.size()) ? shown[row] : nullptr;
            if (asDocument(e))
                EntityObserver().SelectDocument(asDocument(e));
            else
                EntityObserver().SelectFile(e);
        });
    }
    void fill(TCustomEntityNode& node) {
        list->clear();
        shown.clear();
        for (const auto& child : node.Children) {
            shown.push_back(child.get());
            list->addItem(QString::fromStdString(child->Name));
        }
    }
    // The select-entity operation handed to the thumbnail view.
    void select(TCustomEntity* entity) {
        relayed.push_back(entity);
        const auto it = std::find(shown.begin(), shown.end(), entity);
        list->setCurrentRow(it == shown.end() ? -1 : static_cast<int>(it - shown.begin()));
    }
    QListWidget* list = nullptr;
    QWidget* pnlThumb = nullptr;
    std::vector<TCustomEntity*> shown;
    std::vector<TCustomEntity*> relayed;
};

class ThumbViewTest : public ::testing::Test {
protected:
    ThumbViewTest() {
        FreeEntityObserver();
        DiscardInspectData();
        TConstructionFolder& root = InspectData().ConstructionFolder();
        root.JPNName = "工事";
        others = &add<TEdlFolder>(root, "OTHRS");
        others->Property.Name = "OTHRS";
        others->Property.Attr = "OTHRS";
        fs::copy_file(kSamplePhoto, temp.path() / "P1.JPG");
        fs::copy_file(kSamplePhoto, temp.path() / "P2.JPG");
        std::ofstream(temp.path() / "R.PDF") << "%PDF-1.4\n";
        photo = &file(*others, "写真ファイル名がとても長い現場写真一号.JPG", temp.path() / "P1.JPG", 1, true);
        missing = &file(*others, "P9.JPG", temp.path() / "P9.JPG", 2, false);
        pdf = &file(*others, "R.PDF", temp.path() / "R.PDF", 1, true);
        second = &file(*others, "P2.JPG", temp.path() / "P2.JPG", 1, true);

        meet = &add<TEdlFolder>(root, "MEET");
        meet->Property.Name = "MEET";
        meet->Property.Attr = "MEET";
        for (const char* n : {"1", "2"}) {
            auto& doc = add<TEdlDocument>(*meet, n);
            file(doc, std::string("M") + n + ".JPG", temp.path() / "P1.JPG", 1, true);
        }
        auto& paper = add<TEdlDocument>(*meet, "3");
        paper.PaperDelivered = true;
    }
    ~ThumbViewTest() override {
        setUrlOpener({});
        if (view)
            ReleasePartForm(view);
        delete host;
        FreeEntityObserver();
        DiscardInspectData();
    }

    template <class View> View* makeView(TCustomEntityNode& node) {
        host = new HostList;
        host->resize(900, 500);
        host->fill(node);
        auto* v = EmbedPartForm<View>(host->pnlThumb);
        v->setHostSelect([h = host](TCustomEntity* e) { h->select(e); });
        v->AttachStateHandler(InspectData().ConstructionFolder());
        view = v;
        host->show();
        v->show();
        processEvents();
        return v;
    }
    // Waits (without any time limit of its own beyond QTRY's) until no card waits for its picture.
    void waitForPictures() {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int i = 0; i < view->model()->count(); ++i) {
                    const auto kind = view->model()->card(i).kind;
                    if (kind == TThumbCard::Pending || kind == TThumbCard::Requested)
                        return false;
                }
                return true;
            }(),
            20000);
    }
    QPoint cardCentre(int row) const {
        return view->ListView()->visualRect(view->model()->index(row)).center();
    }

    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    TEdlFolder* others = nullptr;
    TEdlFolder* meet = nullptr;
    TEdlFile *photo = nullptr, *missing = nullptr, *pdf = nullptr, *second = nullptr;
    HostList* host = nullptr;
    TfrmContentsThumbView* view = nullptr;
};

TEST(ThumbGridGeometry, CardRectanglesAndColumnsFollowTheListWidth) {
    TThumbGridView grid;
    grid.shape.E = 15;
    grid.show();
    EXPECT_EQ(grid.shape.W(), 141);
    EXPECT_EQ(grid.shape.H(), 168);
    EXPECT_EQ(grid.shape.rect(3), QRect(8, 8, 120, 120));
    EXPECT_EQ(grid.shape.rect(4), QRect(0, 136, 136, 4));
    EXPECT_EQ(grid.shape.rect(6), QRect(8, 144, 120, 15));

    const struct {
        int width, height, count, columns;
    } cases[] = {
        {596, 2000, 8, 4}, // every row fits: no room kept for the scroll bar
        {150, 2000, 3, 1}, // never fewer than one
        {900, 1000, 6, 6}, // one row
        {596, 400, 40, 3}, // rows overflow: the scroll bar's width is taken off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " with " << c.count);
        QStringList names;
        for (int i = 0; i < c.count; ++i)
            names << QString::number(i);
        QStringListModel model(names);
        grid.setModel(&model);
        grid.resize(c.width, c.height);
        grid.Relayout(true);
        EXPECT_EQ(grid.computeColumns(), c.columns);
    }
    QStringListModel five(QStringList{"a", "b", "c", "d", "e"});
    grid.setModel(&five);
    grid.resize(596, 2000);
    grid.Relayout(true);
    EXPECT_EQ(grid.cardRect(4).topLeft(), QPoint(13, TLVItemShape::G + grid.shape.H()));
    EXPECT_EQ(grid.cardRect(1).topLeft(), QPoint(13 + 149, 0));
}

// A card is painted by copying its look from a pixmap drawn once per state and fill, in bands: every pixel
// must be the one the look drawn straight onto the card gives, on a plain and on a high-density screen.
TEST(CardDelegate, CopiedLookIsThePictureOfTheLookDrawnStraight) {
    TCardDelegate delegate;
    TLVItemShape shape;
    shape.E = 15;
    delegate.setShape(shape);
    const struct {
        int state;
        bool selected, cut;
        qreal ratio;
    } cases[] = {
        {0, false, false, 1.0}, {1, false, false, 1.0}, {2, true, false, 1.0},
        {2, false, true, 1.0},  {1, true, false, 2.0},  {0, false, false, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " selected " << c.selected << " cut "
                                        << c.cut << " ratio " << c.ratio);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), c.state, CardStateRole);
        model.setData(model.index(0, 0), c.cut, CardCutRole);
        model.setData(model.index(0, 0), QString(), Qt::DisplayRole);
        const QSize size(shape.W() + 20, shape.H() + 20);
        const auto canvas = [&] {
            QImage image(size * c.ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::magenta);
            return image;
        };
        QImage copied = canvas();
        {
            QPainter p(&copied);
            QStyleOptionViewItem option;
            option.rect = QRect(QPoint(10, 10), QSize(shape.W(), shape.H()));
            option.state = QStyle::State_Enabled | (c.selected ? QStyle::State_Selected : QStyle::State_None);
            delegate.paint(&p, option, model.index(0, 0));
        }
        QImage straight = canvas();
        {
            QPainter p(&straight);
            p.translate(10, 10);
            const QColor fill = c.selected ? QColor(193, 200, 255)
                                : c.cut    ? QColor(128, 128, 255)
                                           : QColor(224, 224, 224);
            TCardDelegate::paintChrome(p, shape, QStyleOptionViewItem().palette.base().color(), fill,
                                       c.state);
        }
        // Inside the card (drawn straight on a high-density screen, its outer lines spill half a pixel).
        const QRect card(QPoint(10, 10) * c.ratio, QSize(shape.W(), shape.H()) * c.ratio);
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = card.top(); y <= card.bottom(); ++y)
            for (int x = card.left(); x <= card.right(); ++x)
                if (copied.pixel(x, y) != straight.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        // Outside it nothing is painted.
        EXPECT_EQ(copied.pixel(card.left() - 1, card.top() - 1), QColor(Qt::magenta).rgb());
        EXPECT_EQ(copied.pixel(card.right() + 1, card.bottom() + 1), QColor(Qt::magenta).rgb());
        EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y();
    }
}

TEST_F(ThumbViewTest, CardsShowPicturesPlaceholdersIconsAndPaper) {
    makeView<TfrmFilesThumbView>(*others);
    view->Fill({others->Children[0], others->Children[1], others->Children[2], others->Children[3]});
    waitForPictures();
    const QImage picture = view->GetThumbnail(0);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(120, 85));
    EXPECT_NE(picture.pixel(60, 42), qRgb(255, 255, 255)); // the photograph, not an empty box
    // The second card of the same picture kind shares the cache: decoded once per file.
    EXPECT_FALSE(TPictureService::instance().cached(second->DeliveredFile->Path).isNull());

    const QImage placeholder = view->GetThumbnail(1);
    const Bitmap* disc2 = InspectData().ThumbNailManager().Placeholders().Find(2)
                              ? &InspectData().ThumbNailManager().Placeholders().Find(2)->Picture
                              : nullptr;
    ASSERT_NE(disc2, nullptr);
    EXPECT_EQ(placeholder.constBits(), disc2->data());
    EXPECT_EQ(view->GetThumbnail(2).size(), QSize(32, 32)); // the type's icon on white

    view->Fill({meet->Children[0], meet->Children[2]});
    waitForPictures();
    EXPECT_EQ(view->GetThumbnail(0).size(), QSize(120, 85)); // a document shows its first file
    EXPECT_EQ(view->GetThumbnail(1).size(), QSize(50, 50));  // delivered on paper
    EXPECT_FALSE(view->stxt()->isVisible());
    view->Fill({});
    EXPECT_TRUE(view->stxt()->isVisible());
    EXPECT_EQ(view->stxt()->text(), QStringLiteral("書類がありません。"));
}

TEST_F(ThumbViewTest, StateStripsAndIconsFollowTheFilesState) {
    makeView<TfrmFilesThumbView>(*others);
    EntityObserver().SelectFolder(others);
    processEvents();
    ASSERT_EQ(view->model()->count(), 4);
    second->SetInspectState(isFinding);
    processEvents();
    const auto state = [&](int row) { return view->model()->index(row).data(CardStateRole).toInt(); };
    EXPECT_EQ(state(3), 2);
    EXPECT_EQ(state(0), 0); // only the cards of that file
    EXPECT_FALSE(view->model()->index(3).data(CardAttrIconRole).value<QIcon>().isNull());

    // The strip: red at its ends, the light colour in its middle.
    const QImage shot = view->ListView()->viewport()->grab().toImage();
    const QRect card = view->ListView()->visualRect(view->model()->index(3));
    const QRect strip = view->ListView()->shape.rect(4).translated(card.topLeft());
    const QColor middle = shot.pixelColor(strip.center());
    EXPECT_GT(middle.red(), 240);
    EXPECT_GT(middle.green(), 190);
    const QColor end = shot.pixelColor(strip.left() + 1, strip.center().y());
    EXPECT_GT(end.red(), 240);
    EXPECT_LT(end.green(), 30);

    // In a photo folder the strip stays but the corner icon goes.
    others->Property.Attr = "PHOTO";
    view->Fill({second});
    EXPECT_TRUE(view->model()->index(0).data(CardAttrIconRole).value<QIcon>().isNull());
    EXPECT_EQ(view->model()->index(0).data(CardStateRole).toInt(), 2);
}

// Many state changes find their cards through the entity index made on the way, also the cards of a
// document listed twice and of documents whose first file changed; a freed file leaves its card.
TEST_F(ThumbViewTest, ManyStateChangesAndFreesReachTheirCards) {
    std::vector<TEdlFile*> files;
    for (int i = 0; i < 40; ++i) {
        auto& doc = add<TEdlDocument>(*meet, "D" + std::to_string(i));
        files.push_back(&file(doc, "D" + std::to_string(i) + ".JPG", temp.path() / "P1.JPG", 1, true));
    }
    makeView<TfrmDocThumbView>(*meet);
    std::vector<TCustomEntity*> shown;
    for (const auto& child : meet->Children)
        shown.push_back(child.get());
    const int first = 3; // the meeting folder's own three documents come first
    const int twice = static_cast<int>(shown.size());
    const auto state = [&](int row) { return view->model()->index(row).data(CardStateRole).toInt(); };
    // Each document once (found through the index), then the eighth once more at the end (the same
    // entity in two rows: found by a pass over the rows).
    for (const bool withTwice : {false, true}) {
        SCOPED_TRACE(withTwice ? "a document twice" : "each document once");
        if (withTwice)
            shown.push_back(files[7]->Parent);
        view->Fill(shown);
        for (int row = 0; row < view->model()->count(); ++row)
            view->model()->card(row); // every card made, as after scrolling through them
        const std::uint8_t mark = withTwice ? isFinding : isInspected;
        for (TEdlFile* f : files)
            f->SetInspectState(mark);
        files[7]->SetInspectState(withTwice ? isInspected : isFinding);
        processEvents();
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(state(first + i), (i == 7) != withTwice ? 2 : 1) << i;
        if (withTwice)
            EXPECT_EQ(state(twice), 1);
        EXPECT_EQ(state(0), 0); // a document whose file did not change
    }

    // A file freed: the cards of its document keep what they showed but no longer refer to it.
    auto* doc = asDocument(files[7]->Parent);
    ASSERT_NE(doc, nullptr);
    doc->Children.Delete(0);
    EXPECT_EQ(view->model()->card(first + 7).file, nullptr);
    EXPECT_EQ(view->model()->card(twice).file, nullptr);
    EXPECT_EQ(view->model()->card(first + 7).entity, doc);
    EXPECT_EQ(view->model()->card(first + 8).file, files[8]);
}

TEST_F(ThumbViewTest, SelectionIsRelayedToTheHostAndDeselectionClearsTheObserver) {
    makeView<TfrmFilesThumbView>(*others);
    EntityObserver().SelectFolder(others);
    processEvents();
    ASSERT_EQ(view->model()->count(), 4);
    EXPECT_TRUE(host->relayed.empty()); // the view's own first selection is not relayed

    QTest::mouseClick(view->ListView()->viewport(), Qt::LeftButton, {}, cardCentre(2));
    ASSERT_FALSE(host->relayed.empty());
    EXPECT_EQ(host->relayed.back(), pdf);
    EXPECT_EQ(EntityObserver().SelectedFile(), pdf); // through the host list's own select event

    view->ListView()->selectionModel()->clearSelection();
    EXPECT_EQ(host->relayed.back(), nullptr);
    EXPECT_EQ(EntityObserver().SelectedFile(), nullptr);
    EXPECT_EQ(EntityObserver().SelectedDocument(), nullptr);

    // A jump to a file selects its card.
    EntityObserver().JumpToEntity(second);
    processEvents();
    EXPECT_EQ(view->selectedEntity(), second);
}

TEST_F(ThumbViewTest, StateFromThePopupReachesTheTreeCounts) {
    auto* treePanel = new QWidget;
    auto* tree = EmbedPartForm<TfrmEdlTreeView>(treePanel);
    tree->SetConstructionFolder(&InspectData().ConstructionFolder());
    tree->AttachStateHandler();
    makeView<TfrmDocThumbView>(*meet);
    EntityObserver().SelectFolder(meet);
    processEvents();
    ASSERT_EQ(view->model()->count(), 3);

    const struct {
        QAction* item;
        int row;
        std::uint8_t state;
        const char* count;
    } cases[] = {
        {view->pmiUnSuitable(), 1, isFinding, "1"},
        {view->pmiSuitable(), 1, isInspected, "0"},
        {view->pmiUnSuitable(), 0, isFinding, "1"},
        {view->pmiNone(), 0, isNotInspected, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->text().toStdString());
        QTest::mousePress(view->ListView()->viewport(), Qt::RightButton, {}, cardCentre(c.row));
        EXPECT_EQ(view->ListView()->currentIndex().row(), c.row);
        Q_EMIT view->ListView()->customContextMenuRequested(cardCentre(c.row));
        EXPECT_TRUE(c.item->isEnabled());
        view->popupMenu()->hide();
        c.item->trigger();
        TCustomEntity* carrier = asNode(meet->Children[static_cast<std::size_t>(c.row)])->Children[0];
        EXPECT_EQ(carrier->InspectState(), c.state);
        EXPECT_EQ(view->model()->index(c.row).data(CardStateRole).toInt(), c.state);
        EXPECT_EQ(tree->FindNode(meet)->text(TfrmEdlTreeView::colUnSuitCount), QString::fromLatin1(c.count));
    }
    // The paper document has no file: no state, nothing to open.
    QTest::mousePress(view->ListView()->viewport(), Qt::RightButton, {}, cardCentre(2));
    view->pmiUnSuitable()->trigger();
    EXPECT_EQ(meet->Children[2]->InspectState(), isNotInspected);
    tree->DetachStateHandler();
    ReleasePartForm(tree);
    delete treePanel;
}

TEST_F(ThumbViewTest, OpeningHandsTheFileOverOrSaysWhyNot) {
    QList<QUrl> opened;
    setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    SystemSettings().ExcecInspectState = true;
    makeView<TfrmFilesThumbView>(*others);
    EntityObserver().SelectFolder(others);
    processEvents();

    QTest::mouseClick(view->ListView()->viewport(), Qt::LeftButton, {}, cardCentre(0));
    QTest::keyClick(view->ListView(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1) << messages.texts().join(QStringLiteral(" | "));
    EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), fs::path(photo->DeliveredFile->Path));
    EXPECT_EQ(photo->InspectState(), isInspected); // opened for viewing

    view->selectRow(1);
    EXPECT_FALSE(view->OpenSelected());
    EXPECT_EQ(messages.last(), QString::fromStdString(MissingFileMessage(missing)));
    EXPECT_TRUE(messages.last().contains(QStringLiteral("2番目のメディアを挿入してください。")));
    EXPECT_EQ(missing->InspectState(), isNotInspected);
    missing->PaperDelivered = true;
    EXPECT_FALSE(view->OpenSelected());
    EXPECT_EQ(messages.last(),
              QStringLiteral("紙による納品がされているため、ファイルを開くことはできません。"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ThumbViewTest, FarAwayCardsAreNotDecoded) {
    TPictureService loader(2);
    loader.setPaused(true);
    host = new HostList;
    auto* v = EmbedPartForm<TfrmFilesThumbView>(host->pnlThumb, nullptr, &loader);
    view = v;
    host->resize(500, 300);
    host->show();
    v->show();
    std::vector<TCustomEntity*> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(&file(*others, "F" + std::to_string(i) + ".JPG", temp.path() / "P1.JPG", 1, true));
    // Distinct paths, so every card is its own job.
    for (int i = 0; i < 200; ++i)
        asFile(many[i])->DeliveredFile->Path = (temp.path() / ("F" + std::to_string(i) + ".JPG")).string();
    v->setPrefetchScreens(0, 0);
    v->Fill(many);
    processEvents();
    const auto [first, last] = v->ListView()->visibleRows();
    ASSERT_EQ(first, 0);
    EXPECT_EQ(loader.pendingCount(), static_cast<std::size_t>(last + 1)); // only what is in view
    v->ListView()->verticalScrollBar()->setValue(v->ListView()->verticalScrollBar()->maximum());
    processEvents();
    const auto [first2, last2] = v->ListView()->visibleRows();
    EXPECT_EQ(last2, 199);
    EXPECT_EQ(loader.pendingCount(), static_cast<std::size_t>(last2 - first2 + 1)); // the top ones dropped
    v->hide();
    processEvents(); // wishes are merged once per turn of the event loop
    EXPECT_EQ(loader.pendingCount(), 0u);
    ReleasePartForm(v);
    view = nullptr;
}

// Filling a view with many entities makes the cards of the rows in sight and near them, not of every row.
TEST_F(ThumbViewTest, FillMakesOnlyTheCardsInSightAndNearThem) {
    class CountingView : public TfrmFilesThumbView {
    public:
        using TfrmFilesThumbView::TfrmFilesThumbView;
        mutable int made = 0;

    protected:
        TThumbCard cardOf(TCustomEntity* entity) const override {
            ++made;
            return TfrmFilesThumbView::cardOf(entity);
        }
    };
    TPictureService loader(1);
    loader.setPaused(true);
    host = new HostList;
    auto* v = EmbedPartForm<CountingView>(host->pnlThumb, nullptr, &loader);
    view = v;
    host->resize(500, 300);
    host->show();
    v->show();
    const int total = 5000;
    std::vector<TCustomEntity*> many;
    for (int i = 0; i < total; ++i)
        many.push_back(&file(*others, "F" + std::to_string(i) + ".JPG", temp.path() / "P1.JPG", 1, true));
    v->Fill(many);
    processEvents();
    ASSERT_EQ(v->model()->count(), total);
    const auto [first, last] = v->ListView()->visibleRows();
    ASSERT_EQ(first, 0);
    EXPECT_GE(v->made, last + 1);                          // those in sight
    EXPECT_LE(v->made, TThumbCardModel::kAskedAtOnce * 2); // and a bounded number beyond them
    // The last card is made when it is looked at, with its entity's caption.
    EXPECT_EQ(v->model()->card(total - 1).caption, QStringLiteral("F4999.JPG"));
    ReleasePartForm(v);
    view = nullptr;
}

TEST_F(ThumbViewTest, PicturesAreAskedForInBoundedChunksNearestFirstUntilAllArrive) {
    TPictureService loader(2);
    loader.setPaused(true);
    host = new HostList;
    auto* v = EmbedPartForm<TfrmFilesThumbView>(host->pnlThumb, nullptr, &loader);
    view = v;
    host->resize(500, 300);
    host->show();
    v->show();
    const int total = 3 * TThumbCardModel::kAskedAtOnce + 7;
    std::vector<TCustomEntity*> many;
    for (int i = 0; i < total; ++i) {
        auto& f = file(*others, "F" + std::to_string(i) + ".JPG", temp.path() / "P1.JPG", 1, true);
        f.DeliveredFile->Path = (temp.path() / ("F" + std::to_string(i) + ".JPG")).string(); // its own job
        many.push_back(&f);
    }
    v->setPrefetchScreens(total, total); // every card wanted at once
    v->Fill(many);
    v->ListView()->verticalScrollBar()->setValue(v->ListView()->verticalScrollBar()->maximum() / 2);
    processEvents();
    const auto [first, last] = v->ListView()->visibleRows();
    ASSERT_GT(first, 0);
    // The rows in view are asked for first and alone; those asked for at the top before the scroll wait
    // again, and the rows around the view wait until the pictures in view have come.
    EXPECT_EQ(loader.pendingCount(), static_cast<std::size_t>(last - first + 1));
    for (int i = first; i <= last; ++i)
        EXPECT_EQ(v->model()->card(i).kind, TThumbCard::Requested) << i;
    EXPECT_EQ(v->model()->card(0).kind, TThumbCard::Pending);
    EXPECT_EQ(v->model()->card(last + 1).kind, TThumbCard::Pending);
    EXPECT_EQ(v->model()->card(total - 1).kind, TThumbCard::Pending);
    // Then the next ones, never more than a bounded number waiting at a time, until every card has its
    // outcome.
    std::size_t most = 0;
    QObject::connect(&loader, &TPictureService::picturesArrived, v,
                     [&] { most = std::max(most, loader.pendingCount()); });
    loader.setPaused(false);
    waitForPictures();
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, static_cast<std::size_t>(TThumbCardModel::kAskedAtOnce));
    EXPECT_EQ(loader.pendingCount() + loader.inFlightCount(), 0u);
    // Hidden, the view wants nothing, also after its last results came.
    v->hide();
    processEvents();
    EXPECT_EQ(loader.pendingCount(), 0u);
    ReleasePartForm(v);
    view = nullptr;
}

TEST_F(ThumbViewTest, TheSearchWaitWindowShowsItsTextAndGoes) {
    ShowWait(QStringLiteral("検索中..."));
    ASSERT_NE(TfrmWaitAnimation::current(), nullptr);
    EXPECT_EQ(TfrmWaitAnimation::current()->lblMsg()->text(), QStringLiteral("検索中..."));
    EXPECT_GE(TfrmWaitAnimation::current()->width(), 352);
    HideWait();
    processEvents();
    EXPECT_EQ(TfrmWaitAnimation::current(), nullptr);
}

} // namespace
