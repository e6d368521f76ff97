#pragma once
// The deliverable set-up wizard: where the deliverable lies (and whether its media are merged first), which
// ordering organisation issued it and which standard it follows. Every page is checked before it is left.

#include "forms/MainWindow.h"
#include "standards/Books.h"
#include "standards/OwnerData.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace veritan {

class TDriveQuery;

// The wizard frame: hidden-tab pages and the buttons "戻る", "次へ" and "ｷｬﾝｾﾙ".
class TfrmWizardOrign : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWizardOrign(QWidget* parent = nullptr);

    // The next or previous page.
    virtual void NextPage(bool forward);
    virtual bool IsLastPage() const;
    // "開始" with the OK glyph on the last page, "次へ" with the next glyph elsewhere.
    virtual void UpdateNextButton();
    // "戻る" is visible except on the first page.
    virtual void UpdatePrevButton();
    // Modal; true when closed with OK.
    virtual bool Execute();

    QStackedWidget* pgcWizardOption() const { return m_pages; }
    QPushButton* bbtPrev() const { return m_prev; }
    QPushButton* bbtNext() const { return m_next; }
    QPushButton* bbtCancel() const { return m_cancel; }
    int activePage() const;

Q_SIGNALS:
    // After every page change.
    void pageChanged();

protected:
    // The shared click handler of "戻る" and "次へ".
    virtual void buttonClicked(bool forward);
    QWidget* addPage(const QString& caption);
    QVBoxLayout* frameLayout() const { return m_frame; }

private:
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QVBoxLayout* m_frame = nullptr;
};

// Adds the white caption panel showing two blanks and the active page's caption; centred on the screen.
class TfrmWizard : public TfrmWizardOrign {
    Q_OBJECT
public:
    explicit TfrmWizard(QWidget* parent = nullptr);

    QLabel* pnlCaption() const { return m_caption; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_caption = nullptr;
};

class TfrmSetUpMedia : public TfrmWizard {
    Q_OBJECT
public:
    explicit TfrmSetUpMedia(QWidget* parent = nullptr);
    ~TfrmSetUpMedia() override;

    static constexpr int kHelpContext = 23;

    // The folder named by the program's first argument (preselected when it holds a deliverable).
    static void setCommandLineFolder(const QString& folder);
    static QString commandLineFolder();

    // ---- state after the run ----
    QString dataPath() const { return m_dataPath; }
    QString mergedPath() const { return m_mergedPath; }
    bool merge() const;
    bool mergedOk() const { return m_mergedOk; }
    bool started() const { return m_started; }
    const TOwnerData* selectedOwner() const;
    const TBook* selectedBook() const;
    const TBooks& candidates() const { return m_candidates; }

    // ---- controls (named as the window calls them) ----
    QLineEdit* edtDataPath() const { return m_edtDataPath; }
    QToolButton* btnDataPath() const { return m_btnDataPath; }
    QCheckBox* chkMerge() const { return m_chkMerge; }
    QLineEdit* edtMergedPath() const { return m_edtMergedPath; }
    QToolButton* btnMergedPath() const { return m_btnMergedPath; }
    QTreeWidget* lvwSelOwner() const { return m_lvwSelOwner; }
    QCheckBox* chkNextOwner() const { return m_chkNextOwner; }
    QTreeWidget* lvwSelBook() const { return m_lvwSelBook; }
    QPlainTextEdit* memConfirm() const { return m_memConfirm; }

    // Sets the data path as the folder dialog would (tests, drag and drop).
    void setDataPath(const QString& path);
    void setMergedPath(const QString& path);
    // The drive facts used by the checks (tests replace them).
    void setDriveQuery(const TDriveQuery* drives) { m_drives = drives; }

    void UpdateNextButton() override;

protected:
    void buttonClicked(bool forward) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    void reject() override;
    void done(int result) override;

private:
    void buildPage0(QWidget* page);
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    void fillOwners();
    void updateMergeControls();
    void showDataPath();
    bool mediumReady();
    bool startStep();
    void rebuildSummary();
    void chooseDataFolder();
    void chooseMergedFolder();
    bool askCancel();

    QString m_dataPath;
    QString m_mergedPath;
    QString m_savedOwner;
    TOwnerDatas m_owners;
    TBooks m_candidates;
    bool m_started = false;
    bool m_merging = false;
    bool m_mergedOk = false;
    const TDriveQuery* m_drives = nullptr;

    QLineEdit* m_edtDataPath = nullptr;
    QToolButton* m_btnDataPath = nullptr;
    QCheckBox* m_chkMerge = nullptr;
    QLineEdit* m_edtMergedPath = nullptr;
    QToolButton* m_btnMergedPath = nullptr;
    QTreeWidget* m_lvwSelOwner = nullptr;
    QCheckBox* m_chkNextOwner = nullptr;
    QTreeWidget* m_lvwSelBook = nullptr;
    QPlainTextEdit* m_memConfirm = nullptr;
};

// Runs the wizard. True when it was closed with OK and, with merging, the merge succeeded. The outputs
// are set whatever the result.
bool ShowSetUpMedia(QWidget* parent, TSetUpResult& result);

} // namespace veritan
