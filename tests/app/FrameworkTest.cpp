// The part-form framework: host lookup, the multi-form container, the focus target and the state icons.

#include "TestSupport.h"

#include "base/ProgramFolders.h"
#include "dialogs/AppliedStandardsDialog.h"
#include "framework/HelpWindow.h"
#include "framework/MultiFormContainer.h"
#include "framework/PartForm.h"
#include "framework/Shell.h"
#include "framework/StateImages.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace veritan;
using namespace veritan::test;

namespace {

// A top-level view holding a panel with a part form, which holds a panel with a nested part form.
struct NestedForms {
    // The window is owned by the test; each panel and form below it is owned by its Qt parent, so
    // they all go away with the window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TForm* view = nullptr;
    TForm* part = nullptr;
    TForm* nested = nullptr;

    NestedForms() {
        auto* windowPanel = new QWidget(window.get());
        view = EmbedPartForm<TForm>(windowPanel);
        auto* viewPanel = new QWidget(view);
        part = EmbedPartForm<TForm>(viewPanel);
        auto* partPanel = new QWidget(part);
        nested = EmbedPartForm<TForm>(partPanel);
    }
};

} // namespace

// HostView climbs n part forms up the owner chain; a count past the chain's end gives the last one
// reached, and null gives null.
TEST(HostViewTest, CountsFormsUpTheOwnerChain) {
    NestedForms f;
    struct Case {
        const char* what;
        int n;
        QWidget* expected;
    };
    const Case cases[] = {
        {"level 1 of a nested part is its part form", 1, f.part},
        {"level 2 of a nested part is the top-level view", 2, f.view},
        {"level 3 reaches the window", 3, f.window.get()},
        {"beyond the chain gives the last form met", 9, f.window.get()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostView(f.nested, c.n), c.expected) << c.what;
    EXPECT_EQ(HostView(f.part, 1), f.view);
    EXPECT_EQ(HostView(nullptr, 1), nullptr);
}

// An embedded form is created but left hidden, and it is the first item of its panel's layout.
TEST(HostViewTest, EmbeddedFormIsHiddenAndFillsItsPanel) {
    NestedForms f;
    EXPECT_TRUE(f.part->isHidden());
    EXPECT_TRUE(f.part->created());
    ASSERT_NE(f.part->parentWidget()->layout(), nullptr);
    EXPECT_EQ(f.part->parentWidget()->layout()->indexOf(f.part), 0);
}

namespace {
class NamedForm : public TForm {
public:
    // The caption becomes the form's tab text in the container.
    explicit NamedForm(const QString& caption) { setCaption(caption); }
};
} // namespace

// Removing a form hides its tab but keeps its slot, adding a form again reuses the lowest empty
// slot, and OnAllFormsClosed fires once, when the last held form is removed.
TEST(MultiFormContainerTest, SlotsAreReusedAndTheLastRemovalIsReported) {
    TfrmMultiFormContainer container;
    int closedReports = 0;
    container.OnAllFormsClosed = [&](TfrmMultiFormContainer*) { ++closedReports; };
    auto* search = new NamedForm(QStringLiteral("オリジナルファイル検索"));
    auto* history = new NamedForm(QStringLiteral("検査履歴"));

    container.AddForm(search);
    container.AddForm(search);
    EXPECT_EQ(container.slotCount(), 1) << "adding the same form twice uses the same page";
    container.AddForm(history);
    ASSERT_EQ(container.slotCount(), 2);
    EXPECT_EQ(container.PageControl()->tabText(1), QStringLiteral("検査履歴"));

    container.ShowForm(history);
    EXPECT_EQ(container.PageControl()->currentIndex(), 1);

    container.RemoveForm(search);
    EXPECT_EQ(closedReports, 0) << "removing one of two forms keeps the container";
    EXPECT_FALSE(container.PageControl()->isTabVisible(0));

    NamedForm stranger(QStringLiteral("x"));
    container.RemoveForm(&stranger);
    EXPECT_EQ(closedReports, 0) << "a form the container does not hold is ignored";

    container.AddForm(search);
    EXPECT_EQ(container.slotCount(), 2) << "the lowest empty slot is reused";
    EXPECT_TRUE(container.PageControl()->isTabVisible(0));

    container.RemoveForm(search);
    container.RemoveForm(history);
    EXPECT_EQ(closedReports, 1) << "removing the last form reports once";
    // Removing a form leaves it alive, so the test deletes both forms itself.
    delete search;
    delete history;
}

// The target is tied to its owner object: while the owner exists, callTarget calls it and returns
// true, and once the owner is destroyed the handler holds no target.
TEST(FocusEventHandlerTest, TargetIsForgottenWithItsObject) {
    auto& handler = TFocusEventHandler::instance();
    int calls = 0;
    {
        QObject owner;
        handler.SetFocusTarget([&] { ++calls; }, &owner);
        EXPECT_TRUE(handler.callTarget());
    }
    EXPECT_FALSE(handler.hasTarget());
    EXPECT_FALSE(handler.callTarget());
    EXPECT_EQ(calls, 1);
}

// Every call to GetStateImages returns the same list of three icons, each of which draws at 16 by
// 16; a state past the last one gives a null icon.
TEST(StateImagesTest, OneSharedListWithAnIconPerState) {
    const QList<QIcon>& a = GetStateImages();
    const QList<QIcon>& b = GetStateImages();
    EXPECT_EQ(&a, &b);
    ASSERT_EQ(a.size(), 3);
    for (const QIcon& icon : a)
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_TRUE(stateIcon(3).isNull());
}

// With the build's bin folder as the program folder, contents opens index.html, the index opens
// keywords.html, and each context opens its own page; a context with no page returns false and
// names the missing file in a message.
TEST(HelpTest, EveryHelpContextOfTheWindowsHasItsPage) {
    setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
    EXPECT_TRUE(showHelpContents(nullptr));
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("index.html"));
    EXPECT_TRUE(showHelpIndex(nullptr));
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("keywords.html"));
    for (int context : {23, 24, TfrmAppliedStandards::kHelpContext}) {
        EXPECT_TRUE(showHelpContext(nullptr, context)) << context;
        EXPECT_EQ(helpWindow()->currentPage(), helpPageOf(context));
    }

    MessageRecorder messages;
    EXPECT_FALSE(showHelpContext(nullptr, 99));
    EXPECT_TRUE(
        messages.last().endsWith(QStringLiteral("topic99.html") + QStringLiteral("が存在しません。")));
    helpWindow()->close();
    processEvents();
    // The program folder is set back to empty so that later tests do not look in the build's bin
    // folder.
    setExecutableFolderForTesting({});
}
