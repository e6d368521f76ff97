/*
 * Holds the cache's bitmaps and the views to tell. StorePicture adds a picture once per path and
 * notifies the listeners only when it added one; Placeholder draws one bitmap per medium number
 * through makePlaceholder with the manager's renderer. Items live in unique_ptr nodes, so the
 * pointers handed out stay valid as the vectors grow.
 */
#include "thumbnails/ThumbNailManager.h"

#include <algorithm>
#include <system_error>

namespace veritan {

TThumbNail& TThumbNails::Add(const std::filesystem::path& path, Bitmap picture) {
    // A repeated path replaces the bitmap in place, keeping the node and every pointer to it; keys
    // are native path strings, with no normalisation or case folding.
    if (auto it = m_byPath.find(path.native()); it != m_byPath.end()) {
        it->second->Picture = std::move(picture);
        return *it->second;
    }
    m_items.push_back(std::make_unique<TThumbNail>(TThumbNail{path, std::move(picture)}));
    m_byPath.emplace(path.native(), m_items.back().get());
    return *m_items.back();
}

const TThumbNail* TThumbNails::Find(const std::filesystem::path& path) const {
    const auto it = m_byPath.find(path.native());
    return it == m_byPath.end() ? nullptr : it->second;
}

TDmyThumbNail& TDmyThumbNails::Add(int mediaNo, Bitmap picture) {
    // No duplicate check here: Find returns the first match, and Placeholder looks before it adds.
    m_items.push_back(std::make_unique<TDmyThumbNail>(TDmyThumbNail{mediaNo, std::move(picture)}));
    return *m_items.back();
}

const TDmyThumbNail* TDmyThumbNails::Find(int mediaNo) const {
    for (const auto& item : m_items)
        if (item->MediaNo == mediaNo)
            return item.get();
    return nullptr;
}

void TNotifyList::Add(void* object, Method method) {
    const Entry entry{object, method};
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        m_entries.push_back(entry);
}

void TNotifyList::Remove(void* object, Method method) {
    std::erase(m_entries, Entry{object, method});
}

void TNotifyList::RemoveObject(void* object) {
    std::erase_if(m_entries, [object](const Entry& e) { return e.object == object; });
}

void TNotifyList::Notify() {
    // A listener may remove itself or others while being told: walk a copy and skip what is gone.
    const std::vector<Entry> snapshot = m_entries;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (std::find(m_entries.begin(), m_entries.end(), *it) != m_entries.end())
            it->method(it->object);
}

Bitmap makePlaceholder(int mediaNo, int width, int height, TextRenderer* text) {
    Bitmap picture(std::max(width, 0), std::max(height, 0));
    // Without a renderer the placeholder stays a blank bitmap of the requested size.
    if (!text || picture.empty())
        return picture;
    // The two lines meet at the middle: with height 85 the first starts textHeight(10) above row
    // 42 and the second starts at row 42.
    const int centre = picture.height() / 2;
    const auto centred = [&](std::string_view line, int pointSize, int top) {
        // x is half the spare width, so a text wider than the bitmap gets a negative x.
        text->drawText(picture, (picture.width() - text->textWidth(line, pointSize)) / 2, top, line,
                       pointSize);
    };
    if (mediaNo == -1) {
        centred("ファイルが", 10, centre - text->textHeight(10));
        centred("見つかりません。", 10, centre);
    } else {
        centred("メディア番号", 10, centre - text->textHeight(10));
        centred(std::to_string(mediaNo), 20, centre);
    }
    return picture;
}

TThumbNailManager::TThumbNailManager(std::unique_ptr<TextRenderer> text)
    : m_text(text ? std::move(text) : std::make_unique<FreeTypeTextRenderer>()) {}

const Bitmap* TThumbNailManager::Cached(const std::filesystem::path& path) const {
    const TThumbNail* cached = m_thumbnails.Find(path);
    return cached ? &cached->Picture : nullptr;
}

const Bitmap* TThumbNailManager::StorePicture(const std::filesystem::path& path, Bitmap picture) {
    // An existing picture wins: the new bitmap is dropped and no listener is told.
    if (const TThumbNail* cached = m_thumbnails.Find(path))
        return &cached->Picture;
    const Bitmap* stored = &m_thumbnails.Add(path, std::move(picture)).Picture;
    m_listeners.Notify();
    return stored;
}

// Takes height before width and hands them to makePlaceholder in its width, height order; the
// cache is keyed by number only, so a later request at another size gets the bitmap made first.
const Bitmap* TThumbNailManager::Placeholder(int MediaNo, int height, int width) {
    if (const TDmyThumbNail* placeholder = m_placeholders.Find(MediaNo))
        return &placeholder->Picture;
    return &m_placeholders.Add(MediaNo, makePlaceholder(MediaNo, width, height, m_text.get())).Picture;
}

} // namespace veritan
