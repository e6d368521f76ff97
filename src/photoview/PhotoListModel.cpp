#include "PhotoListModel.h"

#include "ThumbnailLoader.h"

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
    : QAbstractListModel(parent), m_loader(std::make_unique<ThumbnailLoader>(kPictureBox)) {
    connect(m_loader.get(), &ThumbnailLoader::pictureReady, this, &PhotoListModel::pictureReady,
            Qt::QueuedConnection);
}

PhotoListModel::~PhotoListModel() = default;

void PhotoListModel::setAlbum(const PhotoAlbum* album) {
    beginResetModel();
    m_album = album;
    m_pictures.clear();
    m_order.clear();
    m_orderOf.clear();
    m_first = 0;
    m_last = -1;
    std::vector<std::filesystem::path> files;
    if (album) {
        files.reserve(album->records.size());
        for (const PhotoRecord& r : album->records)
            files.push_back(r.path.value_or(std::filesystem::path()));
    }
    m_failed.assign(files.size(), false);
    m_loader->setFiles(std::move(files));
    endResetModel();
}

const PhotoRecord* PhotoListModel::record(int row) const {
    if (!m_album || row < 0 || row >= static_cast<int>(m_album->records.size()))
        return nullptr;
    return &m_album->records[static_cast<size_t>(row)];
}

int PhotoListModel::rowCount(const QModelIndex& parent) const {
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
    return m_pictures.contains(row) ? PictureState::Ready : PictureState::Waiting;
}

QPixmap PhotoListModel::picture(int row) const {
    const PhotoRecord* r = record(row);
    if (!r)
        return {};
    if (!r->path) {
        if (m_missing.isNull()) {
            // The same picture the workstation's thumbnail views show for a file that is not there.
            FreeTypeTextRenderer text;
            auto* self = const_cast<PhotoListModel*>(this);
            self->m_missing = QPixmap::fromImage(
                toImage(makePlaceholder(-1, kPictureBox.width(), kPictureBox.height(), &text)));
        }
        return m_missing;
    }
    return m_pictures.value(row);
}

void PhotoListModel::setVisibleRows(int first, int last) {
    const int count = rowCount();
    first = std::clamp(first, 0, std::max(0, count - 1));
    last = std::clamp(last, -1, count - 1);
    m_first = first;
    m_last = last;
    if (count == 0 || last < first)
        return;
    std::vector<int> wanted;
    auto want = [&](int row) {
        if (row >= 0 && row < count && pictureState(row) == PictureState::Waiting)
            wanted.push_back(row);
    };
    for (int row = first; row <= last; ++row) {
        want(row);
        touch(row);
    }
    // Then one screen ahead and one behind, nearest first, so that scrolling finds them made.
    const int span = last - first + 1;
    for (int i = 1; i <= span; ++i) {
        want(last + i);
        want(first - i);
    }
    m_loader->setWanted(wanted);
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

void PhotoListModel::touch(int row) {
    auto it = m_orderOf.find(row);
    if (it == m_orderOf.end())
        return;
    m_order.splice(m_order.end(), m_order, it.value());
}

void PhotoListModel::pictureReady(int row, const QImage& image) {
    if (row < 0 || row >= rowCount())
        return;
    if (image.isNull()) {
        m_failed[static_cast<size_t>(row)] = true;
    } else if (!m_pictures.contains(row)) {
        m_pictures.insert(row, QPixmap::fromImage(image));
        m_order.push_back(row);
        m_orderOf.insert(row, std::prev(m_order.end()));
        while (static_cast<int>(m_order.size()) > kCacheSize) {
            const int oldest = m_order.front();
            if (oldest >= m_first && oldest <= m_last)
                break; // never drop a picture on screen
            m_order.pop_front();
            m_orderOf.remove(oldest);
            m_pictures.remove(oldest);
        }
    }
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::DecorationRole, PictureStateRole});
    if (row >= m_first && row <= m_last && visibleWaiting() == 0)
        Q_EMIT visiblePicturesDone();
}

} // namespace veritan::photoview
