/*
 * Tests the inspection rules: which entity carries an inspection state, and how opening,
 * commenting, setting by hand and the save-history prompt use the system settings. Each test
 * builds a small tree with the TreeBuilder helpers and runs a table of cases, naming the failing
 * row with its `what` text. Settings come from `settingsOver`, which puts `TSystemSettings` over
 * an in-memory hive. They write their options back when destroyed, so two instances over one hive
 * show persistence. The process-wide test installs a registry factory and removes it again at the
 * end.
 */
#include "inspection/InspectRules.h"
#include "inspection/InspectHistory.h"
#include "inspection/InspectMsgs.h"
#include "inspection/SystemSettings.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Builds settings for section `TSystemSettings::SectionName` over the given hive. A later call
// with the same hive reads what an earlier instance wrote back on destruction.
std::unique_ptr<TSystemSettings> settingsOver(std::shared_ptr<TMemoryHive> hive) {
    return std::make_unique<TSystemSettings>(
        std::make_unique<TMemoryRegistry>(TSystemSettings::SectionName, std::move(hive)));
}

// A file carries itself. A document uses its first file, and has no carrier when it has no files.
// Plain and construction folders carry nothing. Boring and soil-test folders carry themselves. A
// binder carries only below a boring folder, at any depth, and never in a plain folder. A null
// subject gives null.
TEST(InspectCarrier, EachSubjectKindHasItsCarrier) {
    TConstructionFolder root;
    auto& docs = addFolder(root, "DOC", vtDocument);
    auto& doc = add<TEdlDocument>(docs, "D");
    auto& firstFile = addFile(doc, "F1");
    addFile(doc, "F2");
    auto& empty = add<TEdlDocument>(docs, "EMPTY");
    auto& plainBinder = add<TEdlBinder>(docs, "PB");
    auto& boring = addFolder<TBoringFolder>(root, "BORING", vtBoring);
    auto& surveyBinder = add<TEdlBinder>(boring, "SB");
    auto& nestedBinder = add<TEdlBinder>(surveyBinder, "NB");
    auto& soil = addFolder(root, "SOIL", vtST);

    struct Case {
        const char* what;
        TCustomEntity* subject;
        TCustomEntity* carrier;
    } cases[] = {
        {"file", &firstFile, &firstFile},
        {"document: its first file", &doc, &firstFile},
        {"document without files", &empty, nullptr},
        {"plain folder", &docs, nullptr},
        {"construction folder", &root, nullptr},
        {"binder in a plain folder", &plainBinder, nullptr},
        {"boring folder", &boring, &boring},
        {"soil-test folder", &soil, &soil},
        {"binder in a survey folder", &surveyBinder, &surveyBinder},
        {"binder in such a binder", &nestedBinder, &nestedBinder},
        {"nothing", nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inspectCarrier(c.subject), c.carrier) << c.what;
}

// The return value is true exactly when the state changed. Only a carrier in isNotInspected moves
// to isInspected, and only when the option is on and the file was found.
TEST(InspectRules, OpeningForViewingMarksOnlyUninspectedCarriers) {
    struct Case {
        const char* what;
        bool option;
        bool found;
        std::uint8_t before;
        std::uint8_t after;
    } cases[] = {
        {"opened", true, true, isNotInspected, isInspected},
        {"file missing", true, false, isNotInspected, isNotInspected},
        {"option off", false, true, isNotInspected, isNotInspected},
        {"already inspected", true, true, isInspected, isInspected},
        {"finding stays", true, true, isFinding, isFinding},
    };
    for (const auto& c : cases) {
        // Each row gets fresh settings so that the option set by an earlier row cannot leak into
        // the next one.
        auto settings = settingsOver(std::make_shared<TMemoryHive>());
        settings->ExcecInspectState = c.option;
        TEdlDocument doc;
        auto& file = addFile(doc, "F", c.before);
        // For example, "opened" goes from isNotInspected to isInspected and expects true, while
        // "finding stays" keeps isFinding and expects false.
        EXPECT_EQ(markOpenedForViewing(&doc, c.found, *settings), c.before != c.after) << c.what;
        EXPECT_EQ(file.InspectState(), c.after) << c.what;
    }
    // Fresh settings have every option on. A document with no files still reports no change,
    // because it has no carrier to mark.
    TEdlDocument noFiles;
    EXPECT_FALSE(markOpenedForViewing(&noFiles, true, *settingsOver(std::make_shared<TMemoryHive>())));
}

// `enterComment` always returns true and stores the comment before any state change. A non-empty
// comment with CommentSetting on moves the state to isFinding, which gives a second notification.
// An existing finding gets only the comment notification, so the state is not set again. An empty
// comment never touches the state.
TEST(InspectRules, EnteringACommentStoresItFirstAndMayMarkAFinding) {
    struct Case {
        const char* what;
        bool option;
        const char* comment;
        std::uint8_t before;
        std::uint8_t after;
        int notifications;
    } cases[] = {
        {"comment marks a finding", true, "寸法相違", isNotInspected, isFinding, 2},
        {"from inspected too", true, "寸法相違", isInspected, isFinding, 2},
        {"already a finding", true, "寸法相違", isFinding, isFinding, 1},
        {"emptying never changes the state", true, "", isFinding, isFinding, 1},
        {"empty on uninspected", true, "", isNotInspected, isNotInspected, 1},
        {"option off", false, "寸法相違", isInspected, isInspected, 1},
    };
    for (const auto& c : cases) {
        auto settings = settingsOver(std::make_shared<TMemoryHive>());
        settings->CommentSetting = c.option;
        TEdlFile file;
        file.SetInspectState(c.before);
        // Each notification records the comment and the state at that moment, so the order of the
        // two updates can be checked.
        std::vector<std::pair<std::string, int>> seen; // comment and state at each notification
        TCallbackChangeEventHandler spy(
            [&](TModelObject*) { seen.emplace_back(file.Comment(), file.InspectState()); });
        file.AddChangeHandler(&spy);

        EXPECT_TRUE(enterComment(&file, c.comment, *settings)) << c.what;
        EXPECT_EQ(file.Comment(), c.comment) << c.what;
        EXPECT_EQ(file.InspectState(), c.after) << c.what;
        // ASSERT stops the row before `seen[0]` is read from a vector that came out too short.
        ASSERT_EQ(static_cast<int>(seen.size()), c.notifications) << c.what;
        // The first notification already sees the new comment but still sees the old state, which
        // proves the comment is stored first.
        EXPECT_EQ(seen[0], (std::pair<std::string, int>(c.comment, c.before))) << c.what;
    }
}

// No settings are passed, so no option can block the change. Any of the three states can be set on
// a carrier. A plain folder is no carrier: the call returns false and its state stays
// isNotInspected.
TEST(InspectRules, SettingByHandIsUnconditional) {
    TConstructionFolder root;
    auto& boring = addFolder(root, "BORING", vtBoring);
    auto& plain = addFolder(root, "PLAIN");
    for (std::uint8_t state : {isFinding, isInspected, isNotInspected}) {
        EXPECT_TRUE(setStateByHand(&boring, state));
        EXPECT_EQ(boring.InspectState(), state);
    }
    EXPECT_FALSE(setStateByHand(&plain, isInspected));
    EXPECT_EQ(plain.InspectState(), isNotInspected);
}

// The question is asked only when HistoryModified is set and the history has entries; otherwise
// the caller goes on without asking. Yes runs the export, and the flag is cleared only when the
// export finishes. A cancelled export stops the caller. No goes on and keeps the flag. Cancel
// stops the caller.
TEST(InspectRules, SaveQuestionDecidesWhetherTheCallerMayGoOn) {
    struct Case {
        const char* what;
        bool modified;
        bool hasEntries;
        TSaveAnswer answer;
        bool exportFinishes;
        bool asked;
        bool exported;
        bool proceed;
        bool modifiedAfter;
    } cases[] = {
        {"unchanged", false, true, TSaveAnswer::Yes, true, false, false, true, false},
        {"modified but empty history", true, false, TSaveAnswer::Yes, true, false, false, true, true},
        {"yes and the export finishes", true, true, TSaveAnswer::Yes, true, true, true, true, false},
        {"yes but the export is cancelled", true, true, TSaveAnswer::Yes, false, true, true, false, true},
        {"no", true, true, TSaveAnswer::No, true, true, false, true, true},
        {"cancel", true, true, TSaveAnswer::Cancel, true, true, false, false, true},
    };
    for (const auto& c : cases) {
        auto settings = settingsOver(std::make_shared<TMemoryHive>());
        settings->HistoryModified = c.modified;
        TEdlFile file;
        TCustomInspectHistory history;
        if (c.hasEntries)
            history.Add(&file);
        bool asked = false, exported = false;
        // Each callback records that it ran, so the table can check which steps were reached for
        // every answer.
        bool proceed = confirmSaveHistory(
            *settings, history,
            [&] {
                asked = true;
                return c.answer;
            },
            [&] {
                exported = true;
                return c.exportFinishes;
            });
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(exported, c.exported) << c.what;
        EXPECT_EQ(proceed, c.proceed) << c.what;
        EXPECT_EQ(settings->HistoryModified, c.modifiedAfter) << c.what;
    }

    // Without a way to ask, nothing is dropped unasked.
    auto settings = settingsOver(std::make_shared<TMemoryHive>());
    settings->HistoryModified = true;
    TEdlFile file;
    TCustomInspectHistory history;
    history.Add(&file);
    // With no asker, the call refuses to go on rather than drop unsaved history.
    EXPECT_FALSE(confirmSaveHistory(*settings, history, nullptr, nullptr));
    EXPECT_FALSE(confirmSaveHistory(
        *settings, history, [] { return TSaveAnswer::Yes; }, nullptr));
    EXPECT_TRUE(settings->HistoryModified);
}

// An empty hive turns every option on, with HistoryModified off. Destroying the settings writes
// the options back, but never HistoryModified, so a reload always starts with it off.
TEST(SystemSettings, EmptyStoreTurnsEveryOptionOnAndEndingWritesThemBack) {
    auto hive = std::make_shared<TMemoryHive>();
    {
        auto settings = settingsOver(hive);
        EXPECT_TRUE(settings->ExcecInspectState);
        EXPECT_TRUE(settings->CommentSetting);
        EXPECT_TRUE(settings->ShowInspectState);
        EXPECT_FALSE(settings->HistoryModified);

        // With all options on: opening marks "検査済", typing a comment marks "指摘あり".
        TEdlDocument doc;
        auto& file = addFile(doc, "F");
        // The document's carrier is its first file, so opening the document marks that file.
        markOpenedForViewing(&doc, true, *settings);
        EXPECT_EQ(InspectStateText(file.InspectState()), "検査済");
        // A comment entered on the document reaches the same file and moves it from inspected to
        // finding.
        enterComment(&doc, "要修正", *settings);
        EXPECT_EQ(InspectStateText(file.InspectState()), "指摘あり");

        settings->ExcecInspectState = false;
        settings->ShowInspectState = false;
        settings->HistoryModified = true;
    }
    // The hive is read only after the inner block ends, so the settings' destructor has already
    // written the values. The key is the application name followed by the section.
    EXPECT_EQ(hive->get("Veritan\\SystemSettings", "EXCEC_INSPECT_STATE")->integer, 0);
    EXPECT_EQ(hive->get("Veritan\\SystemSettings", "COMMENT_SETTING")->integer, 1);
    EXPECT_FALSE(hive->get("Veritan\\SystemSettings", "HistoryModified").has_value());

    auto again = settingsOver(hive);
    EXPECT_FALSE(again->ExcecInspectState);
    EXPECT_TRUE(again->CommentSetting);
    EXPECT_FALSE(again->ShowInspectState);
    EXPECT_FALSE(again->HistoryModified);
}

// Once registered on the tree, the handler sets HistoryModified on any change notification. An
// empty comment is enough, so the value written does not matter.
TEST(SystemSettings, HistoryModifiedHandlerMarksEveryChange) {
    auto settings = settingsOver(std::make_shared<TMemoryHive>());
    THistoryModifiedHandler handler(*settings);
    TConstructionFolder root;
    auto& file = addFile(addFolder(root, "OTHRS"), "F");
    RegisterOnTree(root, &handler);
    file.SetComment("");
    EXPECT_TRUE(settings->HistoryModified);
    UnregisterFromTree(root, &handler);
}

// The first `FreeSystemSettings` makes the next `SystemSettings()` call build a new instance
// through the installed factory, which reads COMMENT_SETTING as 0. The second Free writes the
// changed value back. Resetting the factory to null restores the default store for later tests.
TEST(SystemSettings, ProcessWideInstanceUsesTheInstalledStore) {
    auto hive = std::make_shared<TMemoryHive>();
    hive->set("Veritan\\SystemSettings", "COMMENT_SETTING", TRegValue::number(0));
    SetExtRegistryFactory(
        [hive](const std::string& section) { return std::make_unique<TMemoryRegistry>(section, hive); });
    FreeSystemSettings();
    EXPECT_FALSE(SystemSettings().CommentSetting);
    SystemSettings().CommentSetting = true;
    FreeSystemSettings();
    EXPECT_EQ(hive->get("Veritan\\SystemSettings", "COMMENT_SETTING")->integer, 1);
    SetExtRegistryFactory(nullptr);
}

} // namespace
