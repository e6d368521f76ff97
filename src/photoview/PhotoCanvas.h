#pragma once
// The large view of one picture: fitted to the window or zoomed about a point, dragged to pan. It shows
// a quick stand-in (the card picture) until the real picture arrives, and says so plainly when the file
// is missing or cannot be shown.

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

namespace veritan::photoview {

class PhotoCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PhotoCanvas(QWidget* parent = nullptr);

    // A picture of a source of `sourceSize` (upright); `full` when it holds every source pixel. Keeps
    // the zoom when `keepView` (a sharper picture of the same photograph), else fits.
    void setPicture(const QPixmap& picture, QSize sourceSize, bool full, bool keepView = false);
    // A stand-in shown stretched while the picture is being made (fits the view).
    void setStandIn(const QPixmap& picture);
    // No picture: `message` in the middle (a missing file, a file that cannot be shown), `detail` below.
    void setMessage(const QString& message, const QString& detail = {});
    // A line shown across the top (what is being shown, when it is not the photograph itself).
    void setBanner(const QString& banner);

    bool hasPicture() const { return !m_picture.isNull() && !m_standIn; }
    bool isStandIn() const { return m_standIn; }
    QString message() const { return m_message; }
    QSize sourceSize() const { return m_source; }
    const QPixmap& picture() const { return m_picture; }

    // Screen pixels per source pixel.
    double scale() const;
    bool isFitted() const { return m_fit; }
    void fitToWindow();
    void setActualSize();
    // Multiplies the scale by `factor`, keeping the source point under `anchor` (view coordinates) in place.
    void zoomBy(double factor, QPointF anchor);
    void zoomIn();
    void zoomOut();
    // Where the picture is drawn, in view coordinates.
    QRectF pictureRect() const;

Q_SIGNALS:
    // The scale or the placement changed.
    void viewChanged();
    // The picture in hand is coarser than the view shows it: a picture of at least `size` is wanted.
    void sharperPictureWanted(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double fitScale() const;
    void setScale(double scale, QPointF anchor);
    void clampOffset();
    void checkSharpness();
    void changed();

    QPixmap m_picture;
    QSize m_source;
    bool m_full = false;
    bool m_standIn = false;
    bool m_fit = true;
    double m_scale = 1.0; // when not fitted
    QPointF m_offset;     // of the picture's centre from the view's centre, when not fitted
    QString m_message;
    QString m_detail;
    QString m_banner;
    bool m_dragging = false;
    QPointF m_dragFrom;
};

} // namespace veritan::photoview
