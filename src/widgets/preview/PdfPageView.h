#pragma once
// The pages of a PDF document one below the other, scrolled continuously: fitted to the width or the
// page, or zoomed in steps and with Ctrl+wheel. Search hits are highlighted, text can be selected with
// the mouse within a page and copied (Ctrl+C). Pages are rendered as they come into view and a few are
// kept; a document with very many pages is laid out as pages of the first page's size, so opening it
// costs the same as a short one.

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <vector>

class QPdfDocument;
class QPdfSearchModel;

namespace veritan::preview {

class TPdfPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, FitPage, Custom };

    explicit TPdfPageView(QWidget* parent = nullptr);

    void setDocument(QPdfDocument* document);
    void setSearchModel(QPdfSearchModel* model);

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    // Points to pixels factor relative to 72 dpi x the screen's dpi (1 = real size).
    double zoomFactor() const;
    void setZoomFactor(double factor);

    int currentPage() const;
    void goToPage(int page, QPointF location = {-1, -1});
    // Makes the search hit visible and marks it as the current one.
    void showHit(int page, const QList<QRectF>& rectangles);

    QString selectedText() const { return m_selectionText; }
    void copySelection() const;

    // Pages laid out one by one up to this count; beyond it every page takes the first page's size.
    static constexpr int kExactLayoutPages = 2000;

Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomChanged(double factor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    double pixelsPerPoint() const;
    QSizeF pageSizePts(int page) const;
    QRectF pageRect(int page) const; // in document pixels
    int pageAt(double y) const;
    QPointF toPagePoints(QPoint viewportPos, int* page) const;
    QImage pageImage(int page, QSize size);
    void emitPageIfChanged();

    QPdfDocument* m_doc = nullptr;
    QPdfSearchModel* m_search = nullptr;
    ZoomMode m_mode = ZoomMode::FitWidth;
    double m_zoom = 1;
    std::vector<QSizeF> m_sizes;    // points; one entry for a uniform layout
    std::vector<double> m_tops;     // points, before scaling (exact layout only)
    double m_maxWidthPts = 0;
    double m_totalHeightPts = 0;
    bool m_uniform = false;
    int m_lastPage = -1;

    struct Cached {
        int page;
        QSize size;
        QImage image;
    };
    std::vector<Cached> m_cache; // most recent last

    int m_hitPage = -1;
    QList<QRectF> m_hitRects;

    int m_selPage = -1;
    QPointF m_selStart;
    QList<QPolygonF> m_selBounds;
    QString m_selectionText;
    bool m_selecting = false;
};

} // namespace veritan::preview
