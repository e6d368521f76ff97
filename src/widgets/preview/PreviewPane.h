#pragma once
// The preview pane beside the document and file lists: shows the selected file at once without
// leaving the window. PDF documents as pages (zoom, page number, search, outline, copy), pictures
// fitted with zoom and pan (TIFF pages), CAD drawings drawn with their layers, exchange-file headers,
// text files as text, anything else as its icon, size and date with the button that opens it.
//
// Decoding and parsing run off the GUI thread; a result arrives only while its file is still the one
// shown. The pane never takes the keyboard focus on its own, so the lists keep it while the user
// arrows through them.

#include "preview/PreviewKinds.h"
#include "sxf/SxfDrawing.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPdfBookmarkModel;
class QPdfDocument;
class QPdfSearchModel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeView;
class QLineEdit;
class QToolButton;

namespace veritan {
class TCustomEntity;
}

namespace veritan::preview {

class TPdfPageView;
class TPictureDecoder;
class TPictureCanvas;
class TDrawingCanvas;
struct DecodedPicture;

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);
    ~TPreviewPane() override;

    // Shows the file (a native path); an empty path shows the pane's hint. Selecting the file that is
    // already shown does nothing.
    void setFile(const QString& path);
    QString file() const { return m_path; }
    // Shows the file of an entity: a file itself, or the first file of a document; nothing else.
    void showEntity(TCustomEntity* entity);
    // Follow the program's file and document selection while the pane is visible.
    void followSelection();

    PreviewKind kind() const { return m_kind; }
    // True once what was asked for is on screen (or its failure message is).
    bool settled() const { return m_settled; }
    QString message() const;

    // Parts, for tests and the host's settings.
    TPdfPageView* pdfView() const { return m_pdfView; }
    QPdfDocument* pdfDocument() const { return m_pdf; }
    QPdfSearchModel* pdfSearch() const { return m_pdfSearch; }
    QLineEdit* searchField() const { return m_search; }
    TPictureCanvas* pictureCanvas() const { return m_picture; }
    TDrawingCanvas* drawingCanvas() const { return m_drawing; }
    QListWidget* layerList() const { return m_layers; }
    QPlainTextEdit* textView() const { return m_text; }
    QTreeView* outlineView() const { return m_outline; }
    TPictureDecoder* decoder() const { return m_decoder; }

    // The help page of the pane (topic40.html of the help set).
    static constexpr int kHelpContext = 40;
    // Text files are shown up to this many bytes; drawings are read up to their limit.
    static constexpr qint64 kMaxTextBytes = 4 << 20;
    static constexpr qint64 kMaxDrawingBytes = qint64(512) << 20;

Q_SIGNALS:
    // The user asked to open the shown file with its program.
    void openRequested(const QString& path);
    // Something new is on screen (tests wait for it).
    void settledChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showMessage(const QString& text);
    void settle();
    void showPdf();
    void pdfLoaded(const std::shared_ptr<QPdfDocument>& document, int loadError);
    void showPicture();
    void showDrawing();
    void showExchange();
    void showText();
    void showOther();
    void pictureDecoded(quint64 generation, const DecodedPicture& picture);
    void requestSharperPicture();
    void updatePdfPage(int page);
    void runSearch();
    void stepHit(int delta);
    QWidget* buildPdfPage();
    QWidget* buildPicturePage();
    QWidget* buildDrawingPage();
    QWidget* buildInfoPage();

    QString m_path;
    PreviewKind m_kind = PreviewKind::Other;
    bool m_settled = true;
    quint64 m_loadGeneration = 0; // text and drawing loads
    std::shared_ptr<std::atomic<quint64>> m_loadCurrent;

    QLabel* m_title = nullptr;
    QPushButton* m_open = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;

    QPdfDocument* m_pdf = nullptr;            // the document shown (or an empty one)
    std::shared_ptr<QPdfDocument> m_pdfHolder; // owns m_pdf once a file was loaded
    QPdfSearchModel* m_pdfSearch = nullptr;
    QPdfBookmarkModel* m_bookmarks = nullptr;
    TPdfPageView* m_pdfView = nullptr;
    QTreeView* m_outline = nullptr;
    QToolButton* m_outlineButton = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_hits = nullptr;
    int m_hitIndex = -1;
    QWidget* m_pdfPage = nullptr;

    TPictureDecoder* m_decoder = nullptr;
    TPictureCanvas* m_picture = nullptr;
    QWidget* m_picturePage = nullptr;
    QSpinBox* m_tiffPage = nullptr;
    QLabel* m_tiffPages = nullptr;
    QLabel* m_pictureInfo = nullptr;
    quint64 m_pictureGeneration = 0;
    int m_pictureRequestPage = 0;
    QSize m_pictureRequestBox;

    TDrawingCanvas* m_drawing = nullptr;
    QListWidget* m_layers = nullptr;
    QWidget* m_drawingPage = nullptr;
    QLabel* m_drawingInfo = nullptr;

    QPlainTextEdit* m_text = nullptr;

    QWidget* m_infoPage = nullptr;
    QLabel* m_infoIcon = nullptr;
    QLabel* m_infoText = nullptr;

    bool m_following = false;
};

} // namespace veritan::preview
