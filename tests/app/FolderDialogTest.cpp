// The folder selection and make-folder dialogs: OK rules (length limit, virtual nodes, the caller's veto,
// writability), the caption, the new-folder proposal and name checks, and the free-space text.

#include "TestSupport.h"

#include "dialogs/FolderChecks.h"
#include "dialogs/MakeDirDialog.h"
#include "dialogs/SelectFolderDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Each test gets its own temporary folder, together with the settings, the message recorder and
// the modal dialog driver.
class FolderDialogTest : public ::testing::Test {
protected:
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
    QTemporaryDir temp;

    // Paths in these tests always end with a slash, matching how the dialogs report folders.
    QString root() const { return withTrailingSlash(temp.path()); }
    // Creates the folder together with any missing parents under the root, and returns its path
    // with a trailing slash.
    QString makeFolder(const QString& relative) const {
        QDir().mkpath(root() + relative);
        return withTrailingSlash(root() + relative);
    }
};

} // namespace

// The path limit is counted in bytes: maxLength is the root's byte length plus 12, and each case
// names a full path length that decides whether OK and make-folder are enabled and whether the
// limit warning is shown.
TEST_F(FolderDialogTest, LengthLimitEnablesOkAndMakeFolderByBytes) {
    // The folder name is chosen so that the whole path (with its final '/') has a given byte length.
    const int base = pathByteLength(root());
    const int maxLength = base + 12;
    struct Case {
        int pathLength;
        bool ok;
        bool makeDir;
        bool warned;
    };
    const Case cases[] = {
        {maxLength - 2, true, true, false},
        {maxLength - 1, true, false, false},
        {maxLength, true, false, false},
        {maxLength + 1, false, false, true},
    };
    for (const Case& c : cases) {
        // The name has pathLength - base - 1 ASCII letters, so one byte each; with the final slash
        // the path is exactly pathLength bytes. For maxLength - 2 = base + 10 this gives nine
        // letters.
        const QString folder = makeFolder(QString(c.pathLength - base - 1, QLatin1Char('a')));
        ASSERT_EQ(pathByteLength(folder), c.pathLength);
        TSelectFolderDialog dialog;
        dialog.MaxLength = maxLength;
        dialog.Options = sfMakeDir;
        dialog.Path = folder;
        bool ok = false;
        bool makeDir = false;
        // Records both button states and then rejects, so Execute returns false in every case and
        // only the states and the warning are compared.
        driver.only([&](QDialog* d) {
            auto* w = qobject_cast<TfrmSelectFolder*>(d);
            ok = w->bbtOK()->isEnabled();
            makeDir = w->bbtMakeDir()->isEnabled();
            d->reject();
            return true;
        });
        messages.clear();
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(ok, c.ok) << c.pathLength;
        EXPECT_EQ(makeDir, c.makeDir) << c.pathLength;
        // The warning text begins with the limit's number, so it is built from maxLength itself.
        EXPECT_EQ(messages.shown(QString::number(maxLength) +
                                 QStringLiteral("文字を超えるフォルダは設定できません。")),
                  c.warned)
            << c.pathLength;
    }
}

TEST_F(FolderDialogTest, VirtualNodesAndTheCallersVetoDisableOk) {
    makeFolder(QStringLiteral("DISC"));
    TSelectFolderDialog dialog;
    dialog.Options = sfMakeDir | sfCanSelectReadOnly;
    dialog.Path = root() + QStringLiteral("DISC");
    // A caption of only blanks falls back to the default title.
    dialog.Caption = QStringLiteral("   ");
    bool veto = false;
    // Clears the verdict only while veto is set and only for the DISC folder.
    dialog.OnSelectFolder = [&](QObject*, const QString& path, bool& selectOK) {
        if (veto && path.endsWith(QStringLiteral("DISC/")))
            selectOK = false;
    };
    driver.only([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("フォルダ選択")) << "a caption of blanks";
        EXPECT_TRUE(w->bbtOK()->isEnabled());
        EXPECT_TRUE(w->lblPath()->toolTip().endsWith(QStringLiteral("DISC/")));

        // The tree's root node is the desktop, which has no path, so both OK and make-folder are
        // disabled on it.
        w->fvlSelectFolder()->setCurrentItem(w->fvlSelectFolder()->rootNode());
        EXPECT_FALSE(w->bbtOK()->isEnabled()) << "the desktop";
        EXPECT_FALSE(w->bbtMakeDir()->isEnabled());
        QTreeWidgetItem* computer = nullptr;
        // The computer node is picked out as the root's child whose path is empty.
        for (int i = 0; i < w->fvlSelectFolder()->rootNode()->childCount(); ++i)
            if (TFolderViewLT::pathOf(w->fvlSelectFolder()->rootNode()->child(i)).isEmpty())
                computer = w->fvlSelectFolder()->rootNode()->child(i);
        EXPECT_NE(computer, nullptr);
        if (!computer)
            return true;
        w->fvlSelectFolder()->setCurrentItem(computer);
        EXPECT_FALSE(w->bbtOK()->isEnabled()) << "the computer";

        veto = true;
        // With veto set, selecting DISC runs the caller's handler, which disables OK although the
        // folder is valid.
        EXPECT_TRUE(w->fvlSelectFolder()->SetSelectedPath(root() + QStringLiteral("DISC")));
        EXPECT_FALSE(w->bbtOK()->isEnabled()) << "the caller cleared the verdict";
        veto = false;
        EXPECT_TRUE(w->fvlSelectFolder()->SetSelectedPath(root()));
        // With veto off, the root is selected and accepted, so Execute returns true and Path
        // becomes the root.
        w->okClicked();
        return true;
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Path, root());
}

TEST_F(FolderDialogTest, ReadOnlyFolderNeedsTheReadOnlyOption) {
    // A folder of a read-only file system refuses new folders even for the super-user.
    const QString readOnly = QStringLiteral("/proc/");
    // /proc/ fails the writability test while the temporary root passes it, and the check must
    // leave no entry behind in the root.
    ASSERT_FALSE(writabilityTest(readOnly));
    ASSERT_TRUE(writabilityTest(root()));
    EXPECT_TRUE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the test leaves nothing behind";

    // With sfCanSelectReadOnly the read-only folder is accepted; without it OK shows the
    // write-protection message and the dialog stays visible, so the handler rejects it.
    for (const bool readOnlyAllowed : {true, false}) {
        TSelectFolderDialog dialog;
        dialog.Options = readOnlyAllowed ? TSelectFolderOptions(sfCanSelectReadOnly) : TSelectFolderOptions();
        dialog.Path = readOnly;
        driver.only([&](QDialog* d) {
            auto* w = qobject_cast<TfrmSelectFolder*>(d);
            w->okClicked();
            if (w->isVisible())
                d->reject();
            return true;
        });
        messages.clear();
        EXPECT_EQ(dialog.Execute(), readOnlyAllowed);
        EXPECT_EQ(messages.shown(QStringLiteral("書き込み禁止、空き容量がない")), !readOnlyAllowed);
    }
}

TEST_F(FolderDialogTest, OkClickHandlerCanRefuse) {
    TSelectFolderDialog dialog;
    dialog.Options = sfCanSelectReadOnly;
    dialog.Path = root();
    int asked = 0;
    // Refuses the first OK and allows the second, each time with the selected root path.
    dialog.OnOKClick = [&](QObject*, const QString& path, bool& ok) {
        ++asked;
        EXPECT_EQ(path, root());
        ok = asked > 1;
    };
    driver.only([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        w->okClicked();
        EXPECT_TRUE(w->isVisible()) << "a refusal keeps the dialog open";
        w->okClicked();
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(asked, 2);
}

// The proposal is DATA, or else one more than the highest number already used, as DATA (6) after
// DATA (5) rather than the first free number.
TEST(FolderChecksTest, NewFolderProposal) {
    struct Case {
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("DATA")},
        {{QStringLiteral("DATA")}, QStringLiteral("DATA (2)")},
        {{QStringLiteral("DATA"), QStringLiteral("DATA (5)")}, QStringLiteral("DATA (6)")},
    };
    for (const Case& c : cases) {
        QTemporaryDir temp;
        for (const QString& name : c.existing)
            QDir(temp.path()).mkdir(name);
        EXPECT_EQ(proposeNewFolderName(temp.path()), c.expected) << c.existing.join(QLatin1Char(','));
    }
}

TEST(FolderChecksTest, FreeSpaceText) {
    struct Case {
        qint64 bytes;
        QString text;
    };
    // Below 1024 bytes the count is shown with a thousands separator; from 1024 it turns into KB
    // and MB with one decimal (5 * 1048576 + 104858 bytes is 5.1 MB), and GB values get two
    // decimals.
    const Case cases[] = {
        {0, QStringLiteral("0 ﾊﾞｲﾄ")},
        {1023, QStringLiteral("1,023 ﾊﾞｲﾄ")},
        {1024, QStringLiteral("1.0 KB")},
        {1536, QStringLiteral("1.5 KB")},
        {5 * 1048576 + 104858, QStringLiteral("5.1 MB")},
        {qint64(1536) * 1048576 * 1024, QStringLiteral("1,536.00 GB")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFreeSpace(c.bytes), c.text) << c.bytes;
}

TEST_F(FolderDialogTest, MakeFolderChecksTheNameAndNests) {
    struct Case {
        QString typed;
        bool made;
        QString message;
        QString created; // relative to the parent
    };
    makeFolder(QStringLiteral("EXIST"));
    // A name with a colon is refused, as is an existing name; a name with blanks around it is
    // trimmed, and its backslash is taken as a separator, so nested folders are made.
    const Case cases[] = {
        {QStringLiteral("A:B"), false, QStringLiteral("ﾌｫﾙﾀﾞ名には、以下の文字を使う事はできません。"), {}},
        {QStringLiteral("EXIST"), false, QStringLiteral("指定されたフォルダは既に存在します。"), {}},
        {QStringLiteral("  工事\\写真  "), true, {}, QStringLiteral("工事/写真")},
    };
    for (const Case& c : cases) {
        // Reset for every case, since MakeNewFolder writes the new folder's path back into it.
        QString proposal = QStringLiteral("DATA");
        driver.only([&](QDialog* d) {
            auto* w = qobject_cast<TfrmMakeDir*>(d);
            if (!w)
                return false;
            w->edtDirNew()->setText(c.typed);
            w->okClicked();
            // A refused name keeps the dialog open, so it is rejected here and MakeNewFolder
            // returns false.
            if (w->isVisible())
                d->reject();
            return true;
        });
        messages.clear();
        EXPECT_EQ(MakeNewFolder(nullptr, root(), proposal), c.made) << c.typed.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown(c.message)) << c.typed.toStdString();
        }
        if (c.made) {
            EXPECT_TRUE(QFileInfo(root() + c.created).isDir());
            // The proposal becomes the root plus the trimmed name exactly as typed, backslash
            // included, while the folders on disk are nested.
            EXPECT_EQ(proposal, root() + c.typed.trimmed());
        }
    }
}

TEST_F(FolderDialogTest, MakeFolderOkNeedsAName) {
    TfrmMakeDir dialog(root(), QStringLiteral("DATA"));
    EXPECT_TRUE(dialog.bbtOk()->isEnabled());
    dialog.edtDirNew()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.bbtOk()->isEnabled());
    // A name of only blanks disables OK, and the name box accepts at most 50 characters.
    EXPECT_EQ(dialog.edtDirNew()->maxLength(), 50);
}
