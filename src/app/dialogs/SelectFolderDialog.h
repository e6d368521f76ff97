#pragma once
// The program's own folder selection dialog: a folder tree with OK, Cancel and an optional "ﾌｫﾙﾀﾞ作成"
// button, the chosen path and a status line. Callers set the properties of TSelectFolderDialog and may veto
// a folder while the user moves through the tree (OnSelectFolder) and when OK is pressed (OnOKClick).

#include "dialogs/FolderTree.h"

#include <QDialog>
#include <QFlags>
#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;

namespace veritan {

class TFormControl;

enum TSelectFolderOption {
    sfMakeDir = 0x1,           // show the "ﾌｫﾙﾀﾞ作成" button
    sfCanSelectReadOnly = 0x2, // no writability test on OK
    sfShowDiskFree = 0x4,      // the status line shows the free space of the selected folder's volume
    sfCanSelectSpecial = 0x8,  // no special-folder test on OK
};
Q_DECLARE_FLAGS(TSelectFolderOptions, TSelectFolderOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSelectFolderOptions)

// Asked with the sender (the tree or the OK button), the folder ('/'-terminated) and the current verdict;
// the handler may change the verdict.
using TSelectFolderEvent = std::function<void(QObject* sender, const QString& selectPath, bool& selectOK)>;

class TfrmSelectFolder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectFolder(QWidget* parent = nullptr);
    ~TfrmSelectFolder() override;

    // Copies of the component's settings, filled before each showing.
    QString path;
    int maxLength = 0;
    TSelectFolderOptions options;
    TFVShowFolder2 showFolder = TFVShowFolder2::fvAuto;
    TSelectFolderEvent onSelectFolder;
    TSelectFolderEvent onOKClick;
    void setStatusText(const QString& text);

    // The chosen folder after OK.
    QString chosenPath() const { return m_chosen; }

    TFolderViewLT* fvlSelectFolder() const { return m_tree; }
    QLabel* lblPath() const { return m_lblPath; }
    QPushButton* bbtOK() const { return m_ok; }
    QPushButton* bbtCancel() const { return m_cancel; }
    QPushButton* bbtMakeDir() const { return m_makeDir; }
    QStatusBar* STB() const { return m_stb; }

    // The OK button's handler (public so the caller's tests can press it like the user).
    void okClicked();
    void makeDirClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changePath(const QString& selected);
    void updateButtons();
    void showPathLabel();

    TFolderViewLT* m_tree = nullptr;
    QLabel* m_lblPath = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_makeDir = nullptr;
    QStatusBar* m_stb = nullptr;
    TFormControl* m_fmc = nullptr;
    QString m_chosen;
    QString m_fullPath;
};

class TSelectFolderDialog : public QObject {
    Q_OBJECT
public:
    explicit TSelectFolderDialog(QWidget* owner = nullptr);
    ~TSelectFolderDialog() override;

    QString Caption;
    // In: the folder to start at. Out (after OK): the chosen folder, ending in '/'.
    QString Path;
    // When above 0, the longest path (CP932 bytes, final delimiter included) that may be chosen.
    int MaxLength = 0;
    TSelectFolderOptions Options;
    TFVShowFolder2 ShowFolder = TFVShowFolder2::fvAuto;
    TSelectFolderEvent OnSelectFolder;
    TSelectFolderEvent OnOKClick;

    QString StatusText() const { return m_statusText; }
    // Stores the text and shows it at once while the window exists and sfShowDiskFree is not set.
    void SetStatusText(const QString& text);

    // Shows the dialog modally; true when closed with OK (Path then holds the chosen folder).
    bool Execute();

    TfrmSelectFolder* window() const { return m_window.get(); }

private:
    std::unique_ptr<TfrmSelectFolder> m_window;
    QString m_statusText;
};

// Asks for a new folder's name below parent (the proposal in the edit). True when a folder was made;
// proposal then holds parent (with its final '/') followed by the trimmed name.
bool MakeNewFolder(QWidget* owner, const QString& parent, QString& proposal);

} // namespace veritan
