#pragma once
// The photographs of an album as a list model: one row per record, its card picture asked of the picture
// service for the rows the view shows and kept in the service's bounded cache. Each album is a generation
// of its own, so a picture of the last album never lands on a row of the next.

#include "reading/PhotoAlbum.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <memory>
#include <vector>

namespace veritan {
class TPictureService;
struct TPictureResult;
} // namespace veritan

namespace veritan::photoview {


class PhotoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RecordRole = Qt::UserRole + 1, // const PhotoRecord* as quintptr
        PictureStateRole,              // PictureState
    };
    enum class PictureState { Waiting, Ready, Missing, Failed };
    Q_ENUM(PictureState)

    // Size of the card picture.
    static constexpr QSize kPictureBox{128, 96};

    explicit PhotoListModel(QObject* parent = nullptr);
    ~PhotoListModel() override;

    // The album is not owned and must outlive its use here.
    void setAlbum(const PhotoAlbum* album);
    const PhotoRecord* record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The rows now on screen: these are made first, then the rows just beyond them; every other row
    // still waiting is dropped from the queue.
    void setVisibleRows(int first, int last);
    // Rows on screen whose picture is still being made.
    int visibleWaiting() const;
    PictureState pictureState(int row) const;
    // The card picture of a row (null while it is being made or when there is none).
    QPixmap picture(int row) const;

    TPictureService& pictures() const { return *m_service; }

    // Pictures kept; the oldest shown is dropped beyond it.
    static constexpr int kCacheSize = 3000;

Q_SIGNALS:
    // Every row on screen has its picture (or is known to have none).
    void visiblePicturesDone();

private:
    void picturesArrived(const QList<TPictureResult>& results);
    QString pathOf(int row) const;

    const PhotoAlbum* m_album = nullptr;
    std::uint64_t m_generation = 0; // of the album shown; 0 before the first
    std::unique_ptr<TPictureService> m_service;
    QHash<QString, QList<int>> m_rowsOfPath;
    std::vector<bool> m_failed;
    int m_first = 0;
    int m_last = -1;
    QPixmap m_missing; // the placeholder of a missing file
};

} // namespace veritan::photoview
