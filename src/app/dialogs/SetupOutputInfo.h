#pragma once
// The output-information dialog ("出力付加情報設定"): the construction details that go with the history,
// then the CSV file or the printed report. Printing goes through Qt's print support with a preview; a
// PDF file is always offered as a destination, so an inspector without a printer can hand in the record.

#include "inspection/OutPutInfo.h"
#include "inspection/OutputPrint.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPrinter;
class QPushButton;

namespace veritan {

class TExtRegistry;

enum class TOutputKind { Csv = 0, Print = 1 };

class TfrmSetupOutputInfo : public QDialog {
    Q_OBJECT
public:
    // allEntries: the whole history (the save question), else the entries of the display filter.
    TfrmSetupOutputInfo(bool allEntries, TOutputKind kind, QWidget* parent = nullptr);
    ~TfrmSetupOutputInfo() override;

    // The header pairs for both outputs, from the rows and ticked boxes as they stand.
    TNameValueList headerPairs() const;

    QLabel* lblNumber() const { return m_lblNumber; }
    QLabel* lblName() const { return m_lblName; }
    QLineEdit* edtNumber() const { return m_values[0]; }
    QLineEdit* edtName() const { return m_values[1]; }
    QCheckBox* chkLineName() const { return m_chkLineName; }
    QCheckBox* chkConstTarm() const { return m_chkConstTarm; }
    QCheckBox* chkInspectDate() const { return m_chkInspectDate; }
    QCheckBox* chkInspector() const { return m_chkInspector; }
    QLineEdit* edtInspector() const { return m_values[5]; }
    QPushButton* bbtOk() const { return m_ok; }
    QPushButton* bbtCancel() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okClicked();
    void updateFields();
    bool writeCsv();
    bool print();

    bool m_allEntries;
    TOutputKind m_kind;
    std::unique_ptr<TExtRegistry> m_exRg;
    QLabel* m_lblNumber = nullptr;
    QLabel* m_lblName = nullptr;
    QCheckBox* m_chkLineName = nullptr;
    QCheckBox* m_chkConstTarm = nullptr;
    QCheckBox* m_chkInspectDate = nullptr;
    QCheckBox* m_chkInspector = nullptr;
    QLineEdit* m_values[6] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Runs the dialog for the history (OK only when the output was written or printed). A finished CSV
// export clears the journal of unsaved marks; the history-modified flag is the caller's.
int ShowOutputInfo(QWidget* parent, bool allEntries, TOutputKind kind);

// Paints the report onto a printer or PDF writer already set up (A4 landscape is set here), one page of
// the device per page of the layout, exactly where the layout places each text and line.
void PaintHistoryReport(QPrinter& printer, const TPrintLayout& layout);

// Shows a report in the print preview (A4 landscape), which prints it or, by its "PDFに保存..." action,
// writes it as a PDF to the file that choosePdf asks for (an empty name saves nothing). True when the
// report was printed or saved.
bool ShowReportPreview(QWidget* parent, const TPrintLayout& layout, const QString& docName,
                       const std::function<QString(QWidget* preview)>& choosePdf);

// The entries, standards and header pairs of an output, as one report layout.
TPrintLayout HistoryReportLayout(bool allEntries, const TNameValueList& headerPairs);

} // namespace veritan
