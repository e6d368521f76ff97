// The management-information grid: rows made from a category, necessity marks, wrapping row heights, and
// the texts of the entity views when there is nothing to show.

#include "TestSupport.h"

#include "model/EntityTree.h"
#include "parts/EntityInfoViews.h"
#include "parts/InfoViewOrg.h"
#include "standards/Elements.h"
#include "standards/StructureManager.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

std::unique_ptr<TCategory> record(const std::string& value) {
    auto owned = std::make_unique<TCategory>();
    TCategory& c = *owned;
    c.Name = "工事情報";
    for (std::uint8_t need : {1, 2, 3, 4, 5}) {
        TEdlField& f = c.NewField();
        f.Name = "項目" + std::to_string(need);
        f.Value = need == 1 ? value : "値";
        f.Attr.Need = need;
    }
    c.NewCategory().Name = "空の分類";
    return owned;
}

} // namespace

TEST(InfoViewTest, ElementRowsCarryTheirNecessityMarks) {
    TfrmInfoViewOrg view;
    view.ShowCategory(*record("短い値"));
    QTreeWidget* grid = view.VerticalGrid();
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    QTreeWidgetItem* top = grid->topLevelItem(0);
    EXPECT_TRUE(TfrmInfoViewOrg::isCategoryRow(top));
    EXPECT_EQ(top->text(0), QStringLiteral("工事情報"));
    ASSERT_EQ(top->childCount(), 6);
    const QString marks[] = {QStringLiteral("◎"), QStringLiteral("○"), QStringLiteral("△"),
                             QStringLiteral("◎"), QStringLiteral("☆")};
    for (int i = 0; i < 5; ++i) {
        const TEdlRowState& state = view.RowMaker().StateOf(top->child(i));
        EXPECT_EQ(HituyoInfo(state.Necessity).Mark, marks[i]) << "Need " << i + 1;
        EXPECT_EQ(state.Label, 1);
    }
    EXPECT_TRUE(TfrmInfoViewOrg::isCategoryRow(top->child(5)));
    QTreeWidgetItem stranger;
    EXPECT_THROW(view.RowMaker().StateOf(&stranger), VeritanError);
}

TEST(InfoViewTest, LongValuesMakeTheirRowTaller) {
    TfrmInfoViewOrg view;
    view.resize(420, 400);
    view.show();
    view.ShowCategory(*record(std::string(12, 'x') + "\n二行目\n三行目"));
    processEvents();
    QTreeWidget* grid = view.VerticalGrid();
    QTreeWidgetItem* top = grid->topLevelItem(0);
    const int multi = grid->visualItemRect(top->child(0)).height();
    const int single = grid->visualItemRect(top->child(1)).height();
    const int line = QFontMetrics(grid->font()).height();
    EXPECT_EQ(single, line + 4);
    EXPECT_EQ(multi, 3 * line + 4);
}

TEST(InfoViewTest, NothingSelectedAndNoManagementInformationHaveTheirTexts) {
    struct Case {
        const char* what;
        std::unique_ptr<TCustomEntity> entity;
        QString text;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing selected", nullptr, QString()});
    cases.push_back({"a layer list without node", std::make_unique<TLayerList>(),
                     QStringLiteral("レイヤリストには管理情報がありません。")});
    cases.push_back({"a document without node", std::make_unique<TEdlDocument>(),
                     QStringLiteral("管理情報がありません。")});
    QWidget host;
    auto* panel = new QWidget(&host);
    auto* view = EmbedPartForm<TfrmEdlIndexInfoView>(panel);
    host.show();
    view->show();
    for (const Case& c : cases) {
        EXPECT_TRUE(view->entitySelected(c.entity.get())) << c.what;
        ASSERT_EQ(view->VerticalGrid()->topLevelItemCount(), 1) << c.what;
        EXPECT_EQ(view->VerticalGrid()->topLevelItem(0)->text(0), c.text) << c.what;
    }
    host.hide();
    EXPECT_FALSE(view->entitySelected(nullptr)) << "a hidden host does not rebuild";
}

TEST(InfoViewTest, ElementsTheStandardDoesNotDefineFollowUnderTheirHeadingWithoutAMark) {
    auto category = record("値");
    TCategory& unknown = category->NewCategory();
    unknown.Name = std::string(UnknownElementsHeading);
    TEdlField& extra = unknown.NewField();
    extra.Name = "発注者情報/工事担当課";
    extra.Value = "河川課";
    TfrmInfoViewOrg view;
    view.ShowCategory(*category);
    QTreeWidgetItem* top = view.VerticalGrid()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 7);
    QTreeWidgetItem* heading = top->child(6);
    EXPECT_TRUE(TfrmInfoViewOrg::isCategoryRow(heading));
    EXPECT_EQ(heading->text(0), QStringLiteral("定義外の要素"));
    ASSERT_EQ(heading->childCount(), 1);
    EXPECT_EQ(heading->child(0)->text(0), QStringLiteral("発注者情報/工事担当課"));
    EXPECT_EQ(heading->child(0)->text(1), QStringLiteral("河川課"));
    EXPECT_EQ(view.RowMaker().StateOf(heading->child(0)).Necessity, TEdlRowState::NoNecessity);
    EXPECT_EQ(view.RowMaker().StateOf(top->child(0)).Necessity, NecessityOfNeed(1));
}
