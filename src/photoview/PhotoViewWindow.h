#pragma once
// The photo viewer's window: the strip of card pictures along the bottom, the selected photograph large,
// its management information and reference drawings at the right.

#include "reading/PhotoAlbum.h"

#include <QCache>
#include <QMainWindow>
#include <QPixmap>
#include <QThreadPool>

#include <filesystem>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QTableWidget;

namespace veritan {
class TFormControl;
}

namespace veritan::photoview {

class PhotoCanvas;
class PhotoListModel;
class PhotoStripDelegate;

class PhotoViewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PhotoViewWindow(QWidget* parent = nullptr);
    ~PhotoViewWindow() override;

    // Reads the folder's management file; shows the first photograph. Throws EPhotoAlbumError.
    void open(const std::filesystem::path& folder);
    // An album read already.
    void setAlbum(PhotoAlbum album);

    const PhotoAlbum& album() const { return m_album; }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    void next();
    void previous();

    // The reference drawing `index` of the current photograph is shown instead of it; -1: the photograph.
    void showDrawing(int index);
    int shownDrawing() const { return m_drawing; }

    // The first screen is up: the current picture is shown (or known to be missing) and every card
    // on screen has its picture.
    bool firstScreenReady() const;

    PhotoCanvas* canvas() const { return m_canvas; }
    QListView* strip() const { return m_strip; }
    PhotoListModel* model() const { return m_model; }
    QTableWidget* infoTable() const { return m_info; }
    QListWidget* drawingList() const { return m_drawings; }
    // The value shown for an information item ("写真タイトル"...); empty when it is not listed.
    QString infoValue(const QString& item) const;

Q_SIGNALS:
    void currentChanged(int row);
    // The large picture of the current photograph (or drawing) is in place.
    void pictureShown();
    void firstScreenShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Decoded;
    void buildActions();
    void buildLayout();
    void currentFromView(const QModelIndex& index);
    void showInformation();
    void showDrawings();
    void showCurrentPicture();
    void requestPicture(const std::filesystem::path& path, QSize box);
    void pictureDecoded(quint64 ticket, const QString& key, const QImage& image, QSize source, bool full,
                        const QString& error);
    void prefetchNeighbours();
    void updateVisibleRows();
    void updateStatus();
    void checkFirstScreen();
    QSize displayBox() const;
    std::optional<std::filesystem::path> shownFile() const;
    void restoreLayout();
    void saveLayout();

    PhotoAlbum m_album;
    int m_current = -1;
    int m_drawing = -1;
    PhotoListModel* m_model = nullptr;
    PhotoStripDelegate* m_delegate = nullptr;
    QListView* m_strip = nullptr;
    PhotoCanvas* m_canvas = nullptr;
    QTableWidget* m_info = nullptr;
    QListWidget* m_drawings = nullptr;
    QLabel* m_drawingsEmpty = nullptr;
    QSplitter* m_mainSplit = nullptr;
    QSplitter* m_sideSplit = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QAction* m_next = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_first = nullptr;
    QAction* m_last = nullptr;
    QAction* m_fit = nullptr;
    QAction* m_actual = nullptr;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
    QAction* m_back = nullptr;
    TFormControl* m_formControl = nullptr;

    // Large pictures: decoded on their own small pool, so that the one asked for never waits behind
    // card pictures; the last few are kept for stepping back and forth.
    QThreadPool m_decodePool;
    quint64 m_ticket = 0; // of the picture the view waits for
    QString m_wantedKey;  // file of that picture
    bool m_pictureShown = false;
    bool m_layoutRestored = false; // stored splitter sizes applied at the first show
    bool m_firstScreenSignalled = false;
    struct CachedPicture {
        QPixmap pixmap;
        QSize source;
        bool full = false;
    };
    QCache<QString, CachedPicture> m_pictures;
    QSize m_requestedSharper;
};

} // namespace veritan::photoview
