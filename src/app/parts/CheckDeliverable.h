#pragma once
// The deliverable check page of the bottom panel: runs the built-in check of the deliverable read in the
// background (the window stays usable, progress is shown), lists the findings with their level, rule,
// entity and message, filters them by level and rule, jumps to a finding's entity on a double click
// (as the search page does), and puts the findings out as CSV or on the printer as the history does.

#include "check/DeliverableCheck.h"
#include "framework/PartForm.h"
#include "model/EntityTree.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeView;

namespace veritan {

class TExtRegistry;

// The findings of the last run and the rows the filter leaves. Entities freed under it (binder
// information applied again) are forgotten, so a row never points at a freed entity.
class TCheckFindingModel : public QAbstractTableModel, private TEntityFreedListener {
    Q_OBJECT
public:
    enum Column { colLevel, colRule, colEntity, colFile, colMessage, colCount };

    explicit TCheckFindingModel(QObject* parent = nullptr);
    ~TCheckFindingModel() override;

    void setFindings(std::vector<TCheckFinding> findings);
    void clear();
    // Shows the findings of these levels only; rule "" is every rule.
    void setFilter(bool errors, bool warnings, bool infos, const std::string& rule);
    const TCheckFinding* findingAt(int row) const;
    // The rows the filter leaves, in list order.
    std::vector<const TCheckFinding*> visibleFindings() const;
    int totalCount() const { return static_cast<int>(m_findings.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void EntityFreed(TCustomEntity* entity) override;
    void applyFilter();

    std::vector<TCheckFinding> m_findings;
    std::vector<QString> m_entityTexts; // per finding
    std::vector<int> m_rows; // indexes into m_findings
    bool m_levels[3] = {true, true, true};
    std::string m_rule;
    QIcon m_icons[3];
};

class TfrmCheckDeliverable : public TForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 45;

    explicit TfrmCheckDeliverable(QWidget* parent = nullptr);
    ~TfrmCheckDeliverable() override;

    void formDestroy() override;

    // "チェック実行": starts the check in the background (nothing when one runs or nothing is read).
    void RunCheck();
    // Stops a running check and waits for it; the list keeps what it had.
    void StopCheck();
    // The tree is about to change (another medium, binder information): a running check stops and the
    // list, whose rows name entities of the old tree, is emptied.
    void TreeChanging();
    bool running() const { return m_worker.joinable(); }
    // A double click on a row: the finding's entity is selected through the observer's jump.
    void JumpToRow(int row);
    // "CSV出力" to a file chosen in the save dialog; "結果印刷" with the print preview.
    void ExportCsv();
    void PrintFindings();

    QPushButton* btnRun() const { return m_btnRun; }
    QCheckBox* chkPictures() const { return m_chkPictures; }
    QCheckBox* chkLevel(int level) const { return m_chkLevels[level]; }
    QComboBox* cbxRule() const { return m_cbxRule; }
    QTreeView* lvwFindings() const { return m_lvwFindings; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* lblSummary() const { return m_lblSummary; }
    QPushButton* btnCsv() const { return m_btnCsv; }
    QPushButton* btnPrint() const { return m_btnPrint; }
    TCheckFindingModel* findings() const { return m_model; }

Q_SIGNALS:
    // A run ended (also when it was stopped); the list holds its findings.
    void checkFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finished(std::shared_ptr<TCheckResult> result);
    void updateFilter();
    void updateButtons();
    void updateSummary();
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TExtRegistry> m_exRg;
    QPushButton* m_btnRun = nullptr;
    QCheckBox* m_chkPictures = nullptr;
    QCheckBox* m_chkLevels[3] = {};
    QComboBox* m_cbxRule = nullptr;
    QTreeView* m_lvwFindings = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_lblSummary = nullptr;
    QPushButton* m_btnCsv = nullptr;
    QPushButton* m_btnPrint = nullptr;
    QToolButton* m_sbtClose = nullptr;
    TCheckFindingModel* m_model = nullptr;

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    bool m_ran = false;
    bool m_settingsLoaded = false;
    int m_counts[3] = {0, 0, 0};
    std::vector<int> m_missingMedia; // media read whose discs were not at hand for the last run
};

// Puts the check page into the main window's services.
void RegisterCheckPageService();

} // namespace veritan
