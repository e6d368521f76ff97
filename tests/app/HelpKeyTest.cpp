// F1 in every window and every part of the main window opens the help topic of the part that has the
// focus, and every such topic is a page of the help set with the picture of its window.

#include "preview/PdfPageView.h"
#include "preview/PreviewPane.h"
#include "views/PreviewHost.h"
#include "SampleWindowFixture.h"

#include "base/ProgramFolders.h"
#include "dialogs/AppliedStandardsDialog.h"
#include "dialogs/SetUpCheckSystem.h"
#include "dialogs/SetUpMedia.h"
#include "dialogs/SetupOutputInfo.h"
#include "forms/RelationView.h"
#include "framework/HelpWindow.h"
#include "framework/Services.h"
#include "framework/Shell.h"
#include "framework/ViewBase.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlInspectHistory.h"
#include "parts/EdlInspectState.h"
#include "parts/EdlTreeView.h"
#include "parts/CheckDeliverable.h"
#include "parts/SearchEdlFile.h"
#include "standards/DataInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace veritan;
using namespace veritan::test;

namespace {

QString helpFolder() {
    return QStringLiteral(VERITAN_BINARY_DIR "/bin/Veritan/Hlp/");
}

class HelpKeyTest : public ::testing::Test, public SampleWindowFixture {
protected:
    ~HelpKeyTest() override {
        if (THelpWindow* help = helpWindow())
            help->close();
        processEvents();
    }

    // Gives the widget the focus in its active window and presses F1 on it; the page the help shows.
    QString pressF1(QWidget* widget) {
        QWidget* window = widget->window();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        widget->setFocus(Qt::OtherFocusReason);
        processEvents();
        messages.clear();
        QTest::keyClick(widget, Qt::Key_F1);
        processEvents();
        EXPECT_FALSE(messages.shown(QStringLiteral("が存在しません。"))) << messages.last().toStdString();
        THelpWindow* help = helpWindow();
        return help && help->isVisible() ? help->currentPage() : QString();
    }
};

// A widget of the part that can take the focus.
QWidget* focusable(QWidget* part) {
    if (part->focusPolicy() != Qt::NoFocus && !part->focusProxy())
        return part;
    for (QWidget* child : part->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::StrongFocus && child->isVisible() && child->isEnabled())
            return child;
    return part;
}

TEST_F(HelpKeyTest, F1ShowsTheTopicOfTheFocusedWindowOrPartAndEveryTopicHasItsPage) {
    readSample();
    TInspectData& data = InspectData();
    TEdlFolder* plan = data.ConstructionFolder().FindFolder("PLAN");
    ASSERT_NE(plan, nullptr);
    TEdlDocument* document = nullptr;
    for (const auto& child : plan->Children)
        if ((document = asDocument(child.get())))
            break;
    ASSERT_NE(document, nullptr);

    std::unique_ptr<QDialog> dialog;
    struct Case {
        const char* window;
        int context;
        std::function<QWidget*()> focus;
    };
    const Case cases[] = {
        {"main window (tree)", 24, [&] { return static_cast<QWidget*>(main->treeView()->trlEdl()); }},
        {"state pane", 32,
         [&] {
             EntityObserver().SelectFolder(plan);
             EntityObserver().SelectDocument(document);
             EntityObserver().SelectFile(asFile(document->Children[0]));
             processEvents();
             return static_cast<QWidget*>(
                 qobject_cast<TfrmEdlInspectStateView*>(main->inspectStateView())->editComment());
         }},
        {"search page", 29,
         [&] {
             main->SearchCommand();
             processEvents();
             return static_cast<QWidget*>(main->findChild<TfrmSearchEdlFile*>()->cbxSearchInfo()->lineEdit());
         }},
        {"history page", 30,
         [&] {
             main->HistoryCommand();
             processEvents();
             return static_cast<QWidget*>(main->findChild<TfrmEdlInspectHistoryView*>()->lvwHistory());
         }},
        {"check page", 45,
         [&] {
             main->DeliverableCheckCommand();
             processEvents();
             return static_cast<QWidget*>(main->findChild<TfrmCheckDeliverable*>()->lvwFindings());
         }},
        {"preview pane", 40,
         [&] {
             EntityObserver().SelectFolder(plan);
             processEvents();
             TPreviewHost* host = TPreviewHost::Of(main->view(4));
             host->SetShown(true);
             EntityObserver().SelectFile(asFile(document->Children[0]));
             processEvents();
             return static_cast<QWidget*>(host->Pane()->pdfView());
         }},
        {"survey views", 28,
         [&] {
             main->SelectView(6);
             processEvents();
             for (QWidget* w : main->view(6)->findChildren<QWidget*>())
                 if (w->property("helpContext").toInt() == 28 && w->isVisible())
                     return focusable(w);
             return static_cast<QWidget*>(nullptr);
         }},
        {"relation view", 36,
         [&] {
             TEdlFolder* meet = data.ConstructionFolder().FindFolder("MEET");
             TEdlDocument* record = nullptr;
             for (const auto& child : meet->Children)
                 if ((record = asDocument(child.get())))
                     break;
             TAppServices::instance().openRelationView(main.get(), record ? record : document);
             processEvents();
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* view = qobject_cast<TfrmRelationView*>(w); view && view->isVisible())
                     return focusable(view->centralWidget());
             return static_cast<QWidget*>(nullptr);
         }},
        {"applied standards", 25,
         [&] {
             dialog = std::make_unique<TfrmAppliedStandards>(data.DataInfo().Books, main.get());
             return focusable(dialog.get());
         }},
        {"set-up wizard", 23,
         [&] {
             dialog = std::make_unique<TfrmSetUpMedia>(main.get());
             return focusable(dialog.get());
         }},
        {"checking program", 37,
         [&] {
             dialog = std::make_unique<TfrmSetUpCheckSystem>(main.get());
             return focusable(dialog.get());
         }},
        {"output information", 38,
         [&] {
             auto* output = new TfrmSetupOutputInfo(false, TOutputKind::Csv, main.get());
             dialog.reset(output);
             return static_cast<QWidget*>(output->edtInspector());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* target = c.focus();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(pressF1(target), helpPageOf(c.context)) << "F1 in " << c.window;
        // The picture of the part or window that names the context, beside the other screenshots.
        QWidget* owner = target;
        while (owner && owner->property("helpContext").toInt() != c.context)
            owner = owner->parentWidget();
        ASSERT_NE(owner, nullptr);
        EXPECT_TRUE(owner->grab().save(screenshotPath(QStringLiteral("help-topic%1.png").arg(c.context))));
        if (dialog) {
            dialog->hide();
            dialog.reset();
        }

        // The page: a title, the window's picture, and a place in the contents.
        QFile page(helpFolder() + helpPageOf(c.context));
        if (!page.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no page " << page.fileName().toStdString();
            continue;
        }
        const QString html = QString::fromUtf8(page.readAll());
        const QRegularExpressionMatch image =
            QRegularExpression(QStringLiteral("<img\\s+src=\"([^\"]+)\"")).match(html);
        EXPECT_TRUE(image.hasMatch()) << "the window's picture";
        EXPECT_TRUE(!image.hasMatch() || QFileInfo(helpFolder() + image.captured(1)).size() > 1000) << image.captured(1).toStdString();
        QFile index(helpFolder() + QStringLiteral("index.html"));
        ASSERT_TRUE(index.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains(QStringLiteral("href=\"%1\"").arg(helpPageOf(c.context))))
            << "listed in the contents";
    }

    // The menu's 説明 with the focus in a bottom page shows that page's topic too.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->SearchCommand(); // its tab in front
    main->findChild<TfrmSearchEdlFile*>()->cbxSearchInfo()->setFocus();
    processEvents();
    main->findChild<QAction*>(QStringLiteral("miExplain"))->trigger();
    EXPECT_EQ(helpWindow()->currentPage(), helpPageOf(29));
}

} // namespace
