/*
 * Serves an album's records as list rows and gets each row's card picture from an owned picture
 * service that decodes on request and caches within a byte bound. setAlbum raises the generation
 * that the service reads through its provider, and it rebuilds the index from path to rows.
 * setVisibleRows asks the service for the waiting rows on screen and for one screen either side.
 * Results come back through picturesArrived, which marks failures, sends one dataChanged range for
 * the batch and emits visiblePicturesDone once no row on screen is waiting. A row's picture state
 * is worked out on each call from its path, its failure flag and the service cache.
 */
#include "PhotoListModel.h"

#include "pictures/PictureService.h"

#include "thumbnails/TextRenderer.h"
#include "thumbnails/ThumbNailManager.h"

#include "PictureDecode.h"

#include <algorithm>

namespace veritan::photoview {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

PhotoListModel::PhotoListModel(QObject* parent)
    : QAbstractListModel(parent), m_service(std::make_unique<TPictureService>()) {
    // The service calls back for the generation instead of being handed a value, so it always
    // reads the current m_generation, including after setAlbum raises it.
    m_service->setGenerationProvider([this] { return m_generation; });
    m_service->setDecoder([](const std::string& path, QSize box) { return makeCardPicture(path, box); });
    // The bound is in bytes: kCacheSize cards of kPictureBox at 4 bytes per pixel, 3000 × 128 × 96
    // × 4 = 147,456,000. The product is formed in qint64 because the first factor is cast.
    m_service->setCacheLimit(static_cast<qint64>(kCacheSize) * kPictureBox.width() * kPictureBox.height() * 4);
    connect(m_service.get(), &TPictureService::picturesArrived, this, &PhotoListModel::picturesArrived);
}

PhotoListModel::~PhotoListModel() = default;

void PhotoListModel::setAlbum(const PhotoAlbum* album) {
    beginResetModel();
    m_service->forget(this);
    m_album = album;
    ++m_generation; // the pictures and results of the last album are its own
    m_first = 0;
    // With m_last below m_first no row counts as visible, so visibleWaiting returns 0 until
    // setVisibleRows sets a range.
    m_last = -1;
    m_rowsOfPath.clear();
    const int count = album ? static_cast<int>(album->records.size()) : 0;
    m_rowsOfPath.reserve(count);
    // Rows without a path get no entry. Rows sharing one path are all listed under it, so a single
    // result updates every one of them.
    for (int row = 0; row < count; ++row)
        if (const auto& path = album->records[static_cast<size_t>(row)].path)
            m_rowsOfPath[QString::fromStdString(path->string())].append(row);
    // There is one flag per row, all cleared. pictureState indexes this vector by row, so its size
    // must match the record count.
    m_failed.assign(static_cast<size_t>(count), false);
    endResetModel();
}

QString PhotoListModel::pathOf(int row) const {
    const PhotoRecord* r = record(row);
    return r && r->path ? QString::fromStdString(r->path->string()) : QString();
}

const PhotoRecord* PhotoListModel::record(int row) const {
    if (!m_album || row < 0 || row >= static_cast<int>(m_album->records.size()))
        return nullptr;
    return &m_album->records[static_cast<size_t>(row)];
}

int PhotoListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children, and there are no rows without an album.
    return parent.isValid() || !m_album ? 0 : static_cast<int>(m_album->records.size());
}

QVariant PhotoListModel::data(const QModelIndex& index, int role) const {
    const PhotoRecord* r = record(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return r->title.empty() ? text(r->fileName) : text(r->title);
    case Qt::ToolTipRole: {
        QString tip = text(r->title);
        if (!r->fileName.empty())
            tip += QStringLiteral("\n") + text(r->fileName);
        if (!r->path)
            tip += QStringLiteral("\nファイルが見つかりません。");
        return tip;
    }
    case Qt::DecorationRole:
        return picture(index.row());
    case RecordRole:
        // The record's address is passed as an integer; the delegate casts it back. It stays valid
        // only while the album it points into is alive and unchanged.
        return QVariant::fromValue(reinterpret_cast<quintptr>(r));
    case PictureStateRole:
        return QVariant::fromValue(pictureState(index.row()));
    default:
        return {};
    }
}

PhotoListModel::PictureState PhotoListModel::pictureState(int row) const {
    const PhotoRecord* r = record(row);
    if (!r || !r->path)
        return PictureState::Missing;
    if (m_failed[static_cast<size_t>(row)])
        return PictureState::Failed;
    // A row with a path that is neither failed nor cached counts as Waiting, whether or not it has
    // been asked for yet.
    return m_service->cached(pathOf(row), kPictureBox).isNull() ? PictureState::Waiting : PictureState::Ready;
}

QPixmap PhotoListModel::picture(int row) const {
    const PhotoRecord* r = record(row);
    if (!r)
        return {};
    if (!r->path) {
        // The placeholder is built once, on first need, and reused for every missing row. The
        // const_cast is there because data() is const.
        if (m_missing.isNull()) {
            // The same picture the workstation's thumbnail views show for a file that is not there.
            FreeTypeTextRenderer text;
            auto* self = const_cast<PhotoListModel*>(this);
            self->m_missing = QPixmap::fromImage(
                toImage(makePlaceholder(-1, kPictureBox.width(), kPictureBox.height(), &text)));
        }
        return m_missing;
    }
    // This gives a null pixmap until the service has the picture cached.
    return QPixmap::fromImage(m_service->cached(pathOf(row), kPictureBox));
}

void PhotoListModel::setVisibleRows(int first, int last) {
    const int count = rowCount();
    // The range is clamped to the rows: with 10 rows, first -3 becomes 0 and last 20 becomes 9.
    // With no rows, first becomes 0 and last becomes -1.
    first = std::clamp(first, 0, std::max(0, count - 1));
    last = std::clamp(last, -1, count - 1);
    m_first = first;
    m_last = last;
    if (count == 0 || last < first)
        return;
    std::vector<TPictureRequest> wanted;
    // Only Waiting rows are requested, so Ready, Failed and Missing rows are never asked for
    // again. Waiting implies a path, so dereferencing path is sound here.
    auto want = [&](int row) {
        if (row >= 0 && row < count && pictureState(row) == PictureState::Waiting)
            wanted.push_back({record(row)->path->string(), true, kPictureBox});
    };
    for (int row = first; row <= last; ++row)
        want(row);
    // Then one screen ahead and one behind, nearest first, so that scrolling finds them made.
    const int span = last - first + 1;
    // Rows beyond the screen alternate after and before it, nearest first. For rows 10–14 (span 5)
    // the order is 15, 9, 16, 8, … up to 19 and 5.
    for (int i = 1; i <= span; ++i) {
        want(last + i);
        want(first - i);
    }
    m_service->want(this, std::move(wanted));
    // If every row on screen was already cached, no result will come back to trigger the signal,
    // so it is emitted here.
    if (visibleWaiting() == 0)
        Q_EMIT visiblePicturesDone();
}

int PhotoListModel::visibleWaiting() const {
    int waiting = 0;
    for (int row = m_first; row <= m_last; ++row)
        if (pictureState(row) == PictureState::Waiting)
            ++waiting;
    return waiting;
}

void PhotoListModel::picturesArrived(const QList<TPictureResult>& results) {
    int top = -1, bottom = -1;
    for (const TPictureResult& result : results) {
        // Results of another size are not card pictures of this model and are ignored.
        if (result.size != kPictureBox)
            continue;
        const auto it = m_rowsOfPath.constFind(result.path);
        if (it == m_rowsOfPath.constEnd())
            continue;
        for (int row : *it) {
            // A failure sets the flag for every row sharing the path. A later success never clears
            // it; only setAlbum does.
            if (result.outcome != TPictureOutcome::Picture)
                m_failed[static_cast<size_t>(row)] = true;
            // top and bottom grow to span every affected row, so one dataChanged covers the whole
            // batch.
            top = top < 0 ? row : std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (top < 0)
        return;
    // One notice for the batch.
    Q_EMIT dataChanged(index(top), index(bottom), {Qt::DecorationRole, PictureStateRole});
    // The signal is checked only when the batch touches the range on screen.
    if (bottom >= m_first && top <= m_last && visibleWaiting() == 0)
        Q_EMIT visiblePicturesDone();
}

} // namespace veritan::photoview
