#pragma once
// The original-file search page of the bottom panel: the texts to look for (each box remembers its last
// ten), the case and scope options, and the list of the files found. A double click jumps to a file.

#include "framework/PartForm.h"
#include "relations/SearchHistory.h"
#include "relations/SearchScope.h"

#include <QAbstractTableModel>
#include <QComboBox>

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;

namespace veritan {

class TExtRegistry;
class TModelChangeEventHandler;

// A combo box that remembers what was entered: on losing the focus its text goes to the top of the
// history, which is kept in a file of the per-user work root. Light cyan while it has the focus.
class TMovComboAddHist : public QComboBox {
    Q_OBJECT
public:
    explicit TMovComboAddHist(QWidget* parent = nullptr);
    void SetHistoryFolder(const QString& folder);
    void SetHistoryFileName(const QString& name);
    // Takes the current text into the history (what losing the focus does).
    void AddCurrentText();
    const TSearchHistory& history() const { return m_history; }

Q_SIGNALS:
    // Enter (or Return) was pressed in the box, once per key press.
    void enterPressed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadItems();
    void setEditing(bool editing);

    TSearchHistory m_history;
};

// The rows of the result list.
class TSearchResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSearchResultModel(QObject* parent = nullptr);
    void setHits(std::vector<TSearchHit> hits);
    const TSearchHit* hitAt(int row) const;
    // Recomputes every row's icon (after the medium was changed).
    void refreshIcons();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TSearchHit> m_hits;
    std::vector<QIcon> m_icons;
};

class TfrmSearchEdlFile : public TForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 29;

    explicit TfrmSearchEdlFile(QWidget* parent = nullptr);
    ~TfrmSearchEdlFile() override;

    void formCreate() override;
    void formDestroy() override;
    // The medium was refreshed: only the icons are recomputed.
    void RefreshView() override;

    // "検索実行".
    void RunSearch();
    // A double click on a row: selects its file through the observer's jump.
    void JumpToRow(int row);

    TMovComboAddHist* cbxSearchInfo() const { return m_cbxSearchInfo; }
    TMovComboAddHist* cbxSearchFileName() const { return m_cbxSearchFileName; }
    QPushButton* btnSearchStart() const { return m_btnSearchStart; }
    QCheckBox* chkMatchCase() const { return m_chkMatchCase; }
    QGroupBox* gbxSearchScope() const { return m_gbxSearchScope; }
    QRadioButton* rbtSelectedFolder() const { return m_rbtSelectedFolder; }
    QRadioButton* rbtAllFiles() const { return m_rbtAllFiles; }
    QTreeView* lvwSearchRes() const { return m_lvwSearchRes; }
    QLabel* pnlExplain() const { return m_pnlExplain; }
    QToolButton* sbtClose() const { return m_sbtClose; }
    TSearchResultModel* results() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSearchButton();
    void updateScope();
    void updateExplain();
    void placeExplain();
    void registerHandlers();
    void unregisterHandlers();
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TExtRegistry> m_exRg;
    TMovComboAddHist* m_cbxSearchInfo = nullptr;
    TMovComboAddHist* m_cbxSearchFileName = nullptr;
    QPushButton* m_btnSearchStart = nullptr;
    QCheckBox* m_chkMatchCase = nullptr;
    QGroupBox* m_gbxSearchScope = nullptr;
    QRadioButton* m_rbtSelectedFolder = nullptr;
    QRadioButton* m_rbtAllFiles = nullptr;
    QTreeView* m_lvwSearchRes = nullptr;
    QLabel* m_pnlExplain = nullptr;
    QToolButton* m_sbtClose = nullptr;
    TSearchResultModel* m_model = nullptr;
    TModelChangeEventHandler* m_folderHandler = nullptr;
    TModelChangeEventHandler* m_binderHandler = nullptr;
    bool m_searched = false;
    bool m_settingsLoaded = false;
};

// Puts the search page into the main window's services.
void RegisterSearchPageService();

} // namespace veritan
