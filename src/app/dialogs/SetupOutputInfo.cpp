/*
 * Collects the details printed with the inspection history, then writes the history as a CSV file
 * or shows it in a print preview that can also save a PDF. The constructor fills the rows from the
 * current inspection data and from the settings store behind m_exRg. On OK the ticked boxes and
 * the inspector's name are saved to that same store, and then either writeCsv or print runs. Both
 * outputs take their header pairs from headerPairs(), read from the widgets at that moment. The
 * preview and the PDF writer both draw through PaintHistoryReport, which scales layout units to
 * device pixels.
 */
#include "dialogs/SetupOutputInfo.h"

#include "base/FileUtil.h"
#include "base/SettingsStore.h"
#include "forms/InspectJournalKeeper.h"
#include "framework/Fonts.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "inspection/InspectData.h"
#include "inspection/OutputCSV.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace veritan {

namespace {

constexpr int kHelpContext = 38;
// Background of the inspector's field while it has keyboard focus. eventFilter sets it on FocusIn
// and puts the dialog's Base colour back on FocusOut.
const QColor kFocusColor(192, 255, 255);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Where a file dialog starts: the user's documents folder, else home.
QString documentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location means the platform reports none, and a named folder may not exist on disk;
    // both cases fall back to the home path.
    return docs.isEmpty() || !QDir(docs).exists() ? QDir::homePath() : docs;
}

// The construction name as a file name: characters a file system refuses become '_'.
QString fileNameOf(QString name, const QString& suffix) {
    // `name` is a copy, so the caller's text is unchanged. Each of the nine reserved characters,
    // and each control character below U+0020, is replaced in place; e.g. "A/B:1" becomes "A_B_1".
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    // A name that is blank after trimming gets a fixed fallback, so the proposed file is never
    // just the suffix.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("検査履歴");
    return name + suffix;
}

// The inspector's name and the folders of the last CSV and PDF, kept per user between outputs.
constexpr const char* kInspectorName = "INSPECTOR_NAME";
constexpr const char* kCsvFolder = "CSV_FOLDER";
constexpr const char* kPdfFolder = "PDF_FOLDER";

// A file to write, from the save dialog (through execModal, so tests can answer it), starting in the
// folder of the last file of that kind; the chosen file's folder is remembered. Empty when cancelled.
QString chooseSaveFile(QWidget* parent, TExtRegistry& store, const char* folderKey, const QString& title,
                       const QString& filter, const QString& suffix, const QString& proposed) {
    // An unset key reads as the empty default. A remembered folder that has since been removed
    // also falls back to documentsFolder().
    QString folder = QString::fromStdString(store.ReadString(folderKey, ""));
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = documentsFolder();
    // The start path joins the folder with the proposed name, so the dialog opens inside that
    // folder with the name filled in.
    QFileDialog dialog(parent, title, QDir(folder).filePath(proposed), filter);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A typed name without an extension gets "csv" or "pdf" added.
    dialog.setDefaultSuffix(suffix);
    // Qt's own widget dialog, so it has the object name set above and runs through execModal like
    // the other dialogs.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.selectFile(proposed);
    // Cancel, or acceptance with no file selected, returns an empty QString. Both callers treat
    // that as nothing written.
    if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().first();
    // The folder is stored as soon as a file is chosen, before anything is written, so a failed
    // write still keeps the new folder.
    store.WriteString(folderKey, QFileInfo(file).absolutePath().toStdString());
    return file;
}

// The report is set in a Mincho face. The PDF writer names each glyph by the lowest character that maps
// to it, so the face must give each character a glyph of its own: the Noto CJK faces share the kanji's
// glyphs with the Kangxi radicals (工 read back as ⼯) and lose the digits of the text layer, so IPA
// Mincho comes first; the others only stand in for characters it lacks.
QFont reportFont(int points) {
    QFont f;
    f.setFamilies({QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP"),
                   kFixedFontFamily, kUiFontFamily});
    f.setPointSize(points);
    return f;
}

} // namespace

// ---- the dialog ----------------------------------------------------------------------------------

TfrmSetupOutputInfo::TfrmSetupOutputInfo(bool allEntries, TOutputKind kind, QWidget* parent)
    : QDialog(parent), m_allEntries(allEntries), m_kind(kind),
      m_exRg(CreateExtRegistry(TOutputInfoOptions::SectionName)) {
    setObjectName(QStringLiteral("frmSetCSVInfo"));
    setWindowTitle(QStringLiteral("出力付加情報設定"));
    // Removes the title bar's "?" button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpContext", kHelpContext);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("    チェックをつけた情報は、検査履歴に追加され出力されます。"), this);
    layout->addWidget(header);
    auto* group = new QGroupBox(QStringLiteral(" 出力項目設定 "), this);
    auto* grid = new QGridLayout(group);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnStretch(1, 1);
    m_lblNumber = new QLabel(QStringLiteral("工事番号"), group);
    m_lblNumber->setObjectName(QStringLiteral("lblNumber"));
    m_lblName = new QLabel(QStringLiteral("工事名称"), group);
    m_lblName->setObjectName(QStringLiteral("lblName"));
    m_chkLineName = new QCheckBox(QStringLiteral("対象路線水系名"), group);
    m_chkLineName->setObjectName(QStringLiteral("chkLineName"));
    m_chkConstTarm = new QCheckBox(QStringLiteral("工期"), group);
    m_chkConstTarm->setObjectName(QStringLiteral("chkConstTarm"));
    m_chkInspectDate = new QCheckBox(QStringLiteral("検査日付"), group);
    m_chkInspectDate->setObjectName(QStringLiteral("chkInspectDate"));
    m_chkInspector = new QCheckBox(QStringLiteral("検査担当者"), group);
    m_chkInspector->setObjectName(QStringLiteral("chkInspector"));
    // Row i pairs labels[i] with m_values[i]: 0 number, 1 name, 2 line name, 3 term, 4 date, 5
    // inspector. This indexing is relied on throughout the class.
    QWidget* labels[6] = {m_lblNumber, m_lblName, m_chkLineName, m_chkConstTarm, m_chkInspectDate, m_chkInspector};
    for (int i = 0; i < 6; ++i) {
        m_values[i] = new QLineEdit(group);
        // Rows 0–4 only show values; row 5, the inspector's name, is the only one that can be
        // typed into.
        m_values[i]->setReadOnly(i != 5);
        grid->addWidget(labels[i], i, 0);
        grid->addWidget(m_values[i], i, 1);
    }
    m_values[5]->setObjectName(QStringLiteral("edtInspector"));
    m_values[5]->setMaxLength(254);
    // The dialog sees this field's key and focus events first, in eventFilter.
    m_values[5]->installEventFilter(this);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("bbtOk"));
    // OK is the default button, but Enter in the inspector's field is consumed in eventFilter
    // before it can press it.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_cancel->setObjectName(QStringLiteral("bbtCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setFixedWidth(489);

    // Each toggle re-runs updateFields, so the matching value field is enabled or greyed at once.
    for (QCheckBox* box : {m_chkLineName, m_chkConstTarm, m_chkInspectDate, m_chkInspector})
        connect(box, &QCheckBox::toggled, this, &TfrmSetupOutputInfo::updateFields);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSetupOutputInfo::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The rows: labels from "OutPutInfo.xml" of the first standard, values from the construction.
    TInspectData& data = InspectData();
    std::vector<std::string> names;
    try {
        // If reading fails, names stays empty and Read below gets no names.
        names = OutputElementNames(data.DataInfo());
    } catch (const std::exception&) {
        // An unreadable file leaves the design texts and empty values.
    }
    const TConstructionDetails details = TConstructionDetails::Read(names, data.ConstructionFolder().Node);
    m_lblNumber->setText(qs(details.NumberLabel));
    m_lblName->setText(qs(details.NameLabel));
    m_chkLineName->setText(qs(details.LineNameLabel));
    m_values[0]->setText(qs(details.Number));
    m_values[1]->setText(qs(details.Name));
    m_values[2]->setText(qs(details.LineName));
    m_values[3]->setText(qs(details.Term));
    // The date row always shows today's date, never a stored one.
    m_values[4]->setText(qs(TodayShortDateText()));
    // The name saved by the last OK, empty on first use.
    m_values[5]->setText(qs(m_exRg->ReadString(kInspectorName, "")));

    TOutputInfoOptions options;
    options.Load(*m_exRg);
    m_chkLineName->setChecked(options.LineName);
    m_chkConstTarm->setChecked(options.ConstTerm);
    m_chkInspectDate->setChecked(options.InspectDate);
    m_chkInspector->setChecked(options.Inspector);
    // Called explicitly because setChecked emits toggled only on a change. Without it, boxes
    // loaded unchecked would leave their fields in the default enabled state.
    updateFields();
}

TfrmSetupOutputInfo::~TfrmSetupOutputInfo() = default;

void TfrmSetupOutputInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the inspector's field only when its box is ticked; otherwise it stays where Qt
    // puts it.
    if (m_chkInspector->isChecked())
        m_values[5]->setFocus();
}

void TfrmSetupOutputInfo::updateFields() {
    const QCheckBox* boxes[4] = {m_chkLineName, m_chkConstTarm, m_chkInspectDate, m_chkInspector};
    // boxes[i] controls m_values[i + 2]. Rows 0 and 1 have no box and stay enabled, read-only.
    for (int i = 0; i < 4; ++i)
        m_values[i + 2]->setEnabled(boxes[i]->isChecked());
    QPalette p = m_values[5]->palette();
    // When unticked, the inspector's field also gets the Button colour as its background, so it
    // looks unavailable. When ticked, it gets the dialog's Base colour.
    p.setColor(QPalette::Base, m_chkInspector->isChecked() ? palette().color(QPalette::Base)
                                                           : palette().color(QPalette::Button));
    m_values[5]->setPalette(p);
}

bool TfrmSetupOutputInfo::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the inspector's field moves on to OK; it does not press it.
    if (watched == m_values[5] && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_ok->setFocus(Qt::TabFocusReason);
            // Consuming the key keeps it from reaching the field and the dialog's default button.
            return true;
        }
    }
    // Recolours only while the field is enabled, so focus changes never overwrite the
    // Button-coloured background that updateFields gave a disabled field.
    if (watched == m_values[5] && m_values[5]->isEnabled() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QPalette p = m_values[5]->palette();
        p.setColor(QPalette::Base, event->type() == QEvent::FocusIn ? kFocusColor : palette().color(QPalette::Base));
        m_values[5]->setPalette(p);
    }
    // Focus events still pass on after recolouring, so the field's normal focus handling is kept.
    return QDialog::eventFilter(watched, event);
}

TNameValueList TfrmSetupOutputInfo::headerPairs() const {
    TConstructionDetails details;
    // Labels come from the widgets, so they are the texts read from the file in the constructor,
    // or the design texts if reading failed.
    details.NumberLabel = m_lblNumber->text().toStdString();
    details.NameLabel = m_lblName->text().toStdString();
    details.LineNameLabel = m_chkLineName->text().toStdString();
    details.Number = m_values[0]->text().toStdString();
    details.Name = m_values[1]->text().toStdString();
    details.LineName = m_values[2]->text().toStdString();
    details.Term = m_values[3]->text().toStdString();
    TOutputInfoOptions options;
    options.LineName = m_chkLineName->isChecked();
    options.ConstTerm = m_chkConstTarm->isChecked();
    options.InspectDate = m_chkInspectDate->isChecked();
    options.Inspector = m_chkInspector->isChecked();
    // Date and inspector texts are passed apart from details. BuildHeaderPairs decides from
    // options which pairs appear.
    return BuildHeaderPairs(details, options, m_values[4]->text().toStdString(), m_values[5]->text().toStdString());
}

void TfrmSetupOutputInfo::okClicked() {
    TOutputInfoOptions options;
    options.LineName = m_chkLineName->isChecked();
    options.ConstTerm = m_chkConstTarm->isChecked();
    options.InspectDate = m_chkInspectDate->isChecked();
    options.Inspector = m_chkInspector->isChecked();
    // Options and the name are saved before any output is tried, so they persist even if the file
    // dialog or preview is then cancelled.
    options.Save(*m_exRg);
    m_exRg->WriteString(kInspectorName, m_values[5]->text().toStdString());
    // False, from a cancel or a failure, rejects the dialog. ShowOutputInfo therefore returns
    // Accepted only after a file was written or the report printed or saved.
    const bool done = m_kind == TOutputKind::Csv ? writeCsv() : print();
    if (done)
        accept();
    else
        reject();
}

bool TfrmSetupOutputInfo::writeCsv() {
    // The proposed file name comes from the construction name, row 1, and the CSV folder key keeps
    // this apart from PDF saves.
    const QString file = chooseSaveFile(this, *m_exRg, kCsvFolder, QStringLiteral("CSV出力"), QStringLiteral("CSVファイル (*.csv)"),
                                        QStringLiteral("csv"), fileNameOf(m_values[1]->text(), QStringLiteral(".csv")));
    if (file.isEmpty())
        return false;
    TInspectData& data = InspectData();
    TOutputCSV csv;
    // Entries are the whole history or the filtered ones according to m_allEntries. Header pairs
    // are read from the widgets at this moment.
    if (!csv.Write(pathFromUtf8(file.toStdString()), BuildStandardsList(data.DataInfo().Books),
                   OutputEntries(data.History(), m_allEntries), headerPairs())) {
        // The fixed failure text and the writer's own detail, separated by a blank line.
        showWarning(this, QString::fromUtf8(CsvOutputFailedMessage.data(), CsvOutputFailedMessage.size()) +
                              QStringLiteral("\r\n\r\n") + qs(csv.ErrorDetail()));
        return false;
    }
    // The marks are in a file the inspector keeps now; the crash journal has served, unless the file
    // holds only one state's entries.
    if (OutputHoldsWholeHistory(data.History(), m_allEntries))
        ClearInspectJournal();
    return true;
}

bool TfrmSetupOutputInfo::print() {
    // The chooser takes the preview as parent, so the save dialog opens over the preview rather
    // than over this dialog.
    const auto choosePdf = [this](QWidget* preview) {
        return chooseSaveFile(preview, *m_exRg, kPdfFolder, QStringLiteral("PDFに保存"),
                              QStringLiteral("PDFファイル (*.pdf)"), QStringLiteral("pdf"),
                              fileNameOf(m_values[1]->text(), QStringLiteral(".pdf")));
    };
    return ShowReportPreview(this, HistoryReportLayout(m_allEntries, headerPairs()),
                             QApplication::applicationDisplayName(), choosePdf);
}

bool ShowReportPreview(QWidget* parent, const TPrintLayout& layout, const QString& docName,
                       const std::function<QString(QWidget* preview)>& choosePdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(docName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);

    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("dlgPrintPreview"));
    preview.setWindowTitle(QStringLiteral("印刷プレビュー"));
    // The preview asks for pages whenever it needs them, such as on first show or after a page
    // setup change. Capturing layout by reference is valid because the preview lives only inside
    // this call.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&layout](QPrinter* p) { PaintHistoryReport(*p, layout); });
    bool saved = false;
    // A PDF file beside the system's printers: the record can be handed in without a printer.
    auto* pdf = new QAction(QStringLiteral("PDFに保存..."), &preview);
    pdf->setObjectName(QStringLiteral("actPrintPdf"));
    pdf->setToolTip(QStringLiteral("PDFファイルに出力します"));
    // The action goes on the preview's toolbar when one is found; otherwise it is only added to
    // the dialog itself.
    if (QToolBar* bar = preview.findChild<QToolBar*>())
        bar->addAction(pdf);
    else
        preview.addAction(pdf);
    QObject::connect(pdf, &QAction::triggered, &preview, [&] {
        const QString file = choosePdf(&preview);
        if (file.isEmpty())
            return;
        // A separate PDF printer, so the preview's printer keeps its own settings.
        // PaintHistoryReport sets the writer's page, resolution and margins.
        QPrinter writer(QPrinter::HighResolution);
        writer.setOutputFormat(QPrinter::PdfFormat);
        writer.setOutputFileName(file);
        writer.setDocName(docName);
        PaintHistoryReport(writer, layout);
        saved = true;
        // Accepting closes the preview after the write, so execModal below returns.
        preview.accept();
    });
    const int result = execModal(&preview);
    // True for a PDF save or an accepted preview. A preview closed any other way gives false.
    return saved || result == QDialog::Accepted;
}

// ---- the report ----------------------------------------------------------------------------------

TPrintLayout HistoryReportLayout(bool allEntries, const TNameValueList& headerPairs) {
    TInspectData& data = InspectData();
    return TOutputPrint::Layout(BuildStandardsList(data.DataInfo().Books), headerPairs,
                                OutputEntries(data.History(), allEntries));
}

void PaintHistoryReport(QPrinter& printer, const TPrintLayout& layout) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Set for every device, replacing what the preview's page setup chose; the orientation follows
    // layout.Landscape.
    printer.setPageOrientation(layout.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // A printer keeps its own unprintable edge; a PDF gets the same few millimetres, which the
        // report's 47.5 sixths of an inch leave on A4.
        printer.setResolution(600);
        printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    }
    // Both callers name the document; this gives any other device the application's name.
    if (printer.docName().isEmpty())
        printer.setDocName(QApplication::applicationDisplayName());

    QPainter painter;
    // If the painter cannot start, for example when the PDF file cannot be opened, nothing is
    // painted and the caller is not told.
    if (!painter.begin(&printer))
        return;
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();
    // Layout coordinates are in units per inch, and ux and uy turn them into device pixels. E.g.
    // at 600 dpi with 10 units per inch, X = 12 lands at 720 pixels.
    const double ux = dpiX / layout.UnitsPerInchX;
    const double uy = dpiY / layout.UnitsPerInchY;
    const QFont font = reportFont(layout.FontPoints);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    // The glyphs of a row stand on its lower line; a little room is left for descenders.
    const double descent = metrics.height() * 0.12;

    for (std::size_t i = 0; i < layout.Pages.size(); ++i) {
        // newPage comes before every page but the first; calling it before the first would leave a
        // blank first page.
        if (i > 0)
            printer.newPage();
        const TPrintPage& page = layout.Pages[i];
        for (const TPrintLine& line : page.Lines) {
            QPen pen(Qt::black);
            // PenWidth is used as given, in device pixels, without ux scaling. Square caps let
            // lines that meet close their corners.
            pen.setWidthF(line.PenWidth);
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(line.X1 * ux, line.Y1 * uy), QPointF(line.X2 * ux, line.Y2 * uy));
        }
        painter.setPen(Qt::black);
        for (const TPrintText& text : page.Texts) {
            if (text.Text.empty())
                continue;
            const QString s = QString::fromStdString(text.Text);
            const double width = metrics.horizontalAdvance(s);
            // A row's baseline sits on its lower edge, minus descent. With uy = 100 pixels, row 2
            // gives 300 − descent.
            const double baseline = (text.Row + 1) * uy - descent;
            // A width of zero or less means the text has no box, and X is its centre.
            if (text.Width <= 0) {
                painter.drawText(QPointF(text.X * ux - width / 2, baseline), s);
                continue;
            }
            const double box = text.Width * ux;
            const double left = text.X * ux;
            // A too-wide text with Condense is squeezed to fill exactly its box. E.g. 500 pixels
            // of text in a 400-pixel box scales by 0.8. save and restore keep the transform from
            // reaching the next text.
            if (width > box && text.Condense) {
                painter.save();
                painter.translate(left, baseline);
                painter.scale(box / width, 1.0);
                painter.drawText(QPointF(0, 0), s);
                painter.restore();
                continue;
            }
            // Otherwise the text is placed left, centred or right in its box. A too-wide text
            // without Condense runs past the box: a centred one on both sides, a right-aligned one
            // to the left.
            double x = left;
            if (text.Align == TPrintText::TAlign::Center)
                x = left + (box - width) / 2;
            else if (text.Align == TPrintText::TAlign::Right)
                x = left + box - width;
            painter.drawText(QPointF(x, baseline), s);
        }
    }
    painter.end();
}

int ShowOutputInfo(QWidget* parent, bool allEntries, TOutputKind kind) {
    TfrmSetupOutputInfo dialog(allEntries, kind, parent);
    // The dialog's result, Accepted only when okClicked accepted it after an output.
    return execModal(&dialog);
}

} // namespace veritan
