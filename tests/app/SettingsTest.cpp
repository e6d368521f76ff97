// The persistent settings store over QSettings and the window geometry kept in it.

#include "TestSupport.h"

#include "framework/FormControl.h"
#include "framework/QtRegistry.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

// A store is written, destroyed and reopened on the same INI file, and must give back every value.
// Absent names, text that is no number, and binary data asked for at another length give the
// caller's default.
TEST(QtRegistryTest, ValuesSurviveAReopenedStoreAndMissingOnesGiveTheDefault) {
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("Veritan.ini"));
    // The explicit length keeps all four bytes, whatever their values.
    const std::string bytes("\x01\x00\xff\x10", 4);
    {
        TQtSettingsStore store(file);
        auto main = store.section("frmMain");
        main->WriteInteger("PANEL_LEFT_WIDTH", 260);
        main->WriteBool("IS_THUMB_VIEW", true);
        main->WriteString("CHECK_SYSTEM_EXE_NAME", "/opt/検査/check.exe");
        main->WriteFixedData("Grid", bytes.data(), bytes.size());
        // An empty section name writes directly under the application key.
        auto none = store.section("");
        none->WriteString("DataPath", "top level");
    }
    TQtSettingsStore store(file);
    auto main = store.section("frmMain");
    EXPECT_EQ(main->ReadInteger("PANEL_LEFT_WIDTH", 200), 260);
    EXPECT_TRUE(main->ReadBool("IS_THUMB_VIEW", false));
    EXPECT_EQ(main->ReadString("CHECK_SYSTEM_EXE_NAME", ""), "/opt/検査/check.exe");
    EXPECT_EQ(main->ReadFixedData("Grid", "d", 4), bytes);
    // The stored data is 4 bytes, so a read asking for 5 gets the default "d".
    EXPECT_EQ(main->ReadFixedData("Grid", "d", 5), "d") << "binary data of another length";
    EXPECT_EQ(main->ReadInteger("PANEL_BOTTOM_HEIGHT", 100), 100);
    EXPECT_EQ(main->ReadInteger("CHECK_SYSTEM_EXE_NAME", 7), 7) << "text that is no number";
    EXPECT_EQ(store.section("")->ReadString("DataPath", ""), "top level");
    // The raw QSettings keys show the layout: application, then section, then value name.
    EXPECT_EQ(store.settings().value(QStringLiteral("Veritan/frmMain/PANEL_LEFT_WIDTH")).toInt(), 260)
        << "application, section, value name as key levels";
    EXPECT_EQ(store.settings().value(QStringLiteral("Veritan/DataPath")).toString(),
              QStringLiteral("top level"))
        << "no section: directly under the application key";
}

// Installing a store routes CreateExtRegistry to it for any section name until the store is
// destroyed.
TEST(QtRegistryTest, InstalledStoreServesEveryNewSection) {
    QTemporaryDir temp;
    {
        TQtSettingsStore store(temp.filePath(QStringLiteral("s.ini")));
        store.install();
        CreateExtRegistry("SystemSettings")->WriteBool("SHOW_INSPECT_STATE", false);
        EXPECT_FALSE(store.section("SystemSettings")->ReadBool("SHOW_INSPECT_STATE", true));
    }
    // Freed: the in-memory default is back, and it does not see the file's values.
    EXPECT_TRUE(CreateExtRegistry("SystemSettings")->ReadBool("SHOW_INSPECT_STATE", true));
}

TEST(FormControlTest, ScreenClampKeepsWindowsReachable) {
    // The screen is 1024 by 768, so the cases below can be checked by hand.
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        QRect stored;
        QPoint expected;
        const char* what;
    };
    // Traced: x=1500 is past the screen, so x becomes 1024-400=624; y=900 is past the bottom,
    // giving 768-300=468; a right edge at 20 moves x to 0; a window reaching x=100 stays, and only
    // its top of -20 becomes 0.
    const Case cases[] = {
        {QRect(1500, 100, 400, 300), QPoint(624, 100),
         "left beyond a smaller screen: right edge on the right edge"},
        {QRect(100, 900, 400, 300), QPoint(100, 468), "top beyond the bottom"},
        {QRect(-380, 50, 400, 300), QPoint(0, 50), "right edge left of 40"},
        {QRect(-300, -20, 400, 300), QPoint(-300, 0), "partly off to the left stays, negative top becomes 0"},
        {QRect(100, 100, 400, 300), QPoint(100, 100), "inside"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampToScreen(c.stored, screen).topLeft(), c.expected) << c.what;

    // With -1 defaults the window is centred: (1024-400)/2=312 and (768-300)/2=234. A default x of
    // 900 would end at 1300, past 1024, so x is centred while y=20 is kept. A 1400x900 window
    // would centre at negative values and is held at 0.
    EXPECT_EQ(defaultPlacement(QSize(400, 300), screen, -1, -1), QPoint(312, 234));
    EXPECT_EQ(defaultPlacement(QSize(400, 300), screen, 10, 20), QPoint(10, 20));
    EXPECT_EQ(defaultPlacement(QSize(400, 300), screen, 900, 20), QPoint(312, 20))
        << "default that does not fit";
    EXPECT_EQ(defaultPlacement(QSize(1400, 900), screen, -1, -1), QPoint(0, 0)) << "never negative";
}

TEST(FormControlTest, StepsAndDefaultsAreNormalised) {
    QWidget window;
    TFormControl fmc(&window, QStringLiteral("w"));
    // Steps below 1 are raised to 1. A negative default left becomes -1, the value that
    // defaultPlacement centres.
    fmc.SetStepV(0);
    fmc.SetStepH(-3);
    fmc.SetDefaultLeft(-7);
    EXPECT_EQ(fmc.StepV(), 1);
    EXPECT_EQ(fmc.StepH(), 1);
    EXPECT_EQ(fmc.DefaultLeft(), -1);
    // The expected values fit rounding the part above 100 to the nearest step of 5: 7 gives 105
    // and 8 gives 110. With 17 held out, 125 gives 108, which rounds to 110, and adding 17 back
    // makes 127.
    EXPECT_EQ(roundToStep(107, 100, 5), 105);
    EXPECT_EQ(roundToStep(108, 100, 5), 110);
    EXPECT_EQ(roundToStep(125, 100, 5, 17), 127) << "scroll bar outside the rounding";
}

// TFormControl stores the geometry when the window hides and applies it when the window shows.
// MemorySettings keeps the stored values in memory for this test.
TEST(FormControlTest, PositionIsSavedOnHideAndRestoredOnShow) {
    MemorySettings settings;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QWidget window;
        TFormControl fmc(&window, QStringLiteral("frmTest"));
        window.resize(500, 400);
        window.show();
        window.move(area.x() + 30, area.y() + 40);
        window.resize(520, 410);
        // Hiding is what stores the bounds, so the size expected back is the 520x410 set after the
        // move.
        window.hide();
    }
    auto stored = settings.section("Veritan\\WinPos\\frmTest");
    EXPECT_EQ(CreateExtRegistry("WinPos\\frmTest")->ReadInteger("Width", 0), 520);
    {
        QWidget window;
        TFormControl fmc(&window, QStringLiteral("frmTest"));
        window.show();
        EXPECT_EQ(window.size(), QSize(520, 410));
        EXPECT_EQ(window.pos(), QPoint(area.x() + 30, area.y() + 40));
        window.hide();
    }
    {
        // A fixed-size dialog takes only the position.
        QDialog dialog;
        dialog.setFixedSize(300, 200);
        // The size is fixed before the control is attached, and the 520x410 stored above must not
        // override it.
        TFormControl fmc(&dialog, QStringLiteral("frmTest"));
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(300, 200));
        EXPECT_EQ(dialog.pos(), QPoint(area.x() + 30, area.y() + 40));
        dialog.hide();
    }
}

TEST(FormControlTest, MaximisedWindowReopensMaximisedWithItsNormalBounds) {
    MemorySettings settings;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QWidget window;
        TFormControl fmc(&window, QStringLiteral("frmMax"));
        window.show();
        window.move(area.x() + 50, area.y() + 60);
        window.resize(600, 450);
        window.setWindowState(Qt::WindowMaximized); // the user maximises the shown window, then closes it
        window.hide();
    }
    EXPECT_EQ(CreateExtRegistry("WinPos\\frmMax")->ReadInteger("WindowState", 0), 2);
    QWidget window;
    TFormControl fmc(&window, QStringLiteral("frmMax"));
    window.show();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // showNormal reveals the normal bounds kept alongside the maximised state.
    window.showNormal();
    EXPECT_EQ(window.size(), QSize(600, 450));
}
