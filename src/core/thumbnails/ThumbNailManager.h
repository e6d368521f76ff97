#pragma once
// The thumbnail cache of one open deliverable: pictures per file path, placeholders per medium
// number for files that are not on the inserted medium, and the views to tell before a picture is
// made. Single-threaded, like the views that use it.

#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"
#include "thumbnails/TextRenderer.h"
#include "thumbnails/ThumbNailMaker.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace veritan {

// A cached picture: the path exactly as given (the key, compared case-sensitively) and its bitmap.
struct TThumbNail {
    std::filesystem::path Path;
    Bitmap Picture;
};

// Owning list of pictures with add-by-path and find-by-path.
class TThumbNails {
public:
    TThumbNail& Add(const std::filesystem::path& path, Bitmap picture);
    // nullptr when the path has no picture.
    const TThumbNail* Find(const std::filesystem::path& path) const;
    std::size_t Count() const { return m_items.size(); }

private:
    std::vector<std::unique_ptr<TThumbNail>> m_items;
    std::unordered_map<std::filesystem::path::string_type, TThumbNail*> m_byPath;
};

// A placeholder picture for the files of one medium (-1: the medium is not known).
struct TDmyThumbNail {
    int MediaNo = -1;
    Bitmap Picture;
};

// Owning list of placeholders with add-by-number and find-by-number.
class TDmyThumbNails {
public:
    TDmyThumbNail& Add(int mediaNo, Bitmap picture);
    // nullptr when the number has no placeholder.
    const TDmyThumbNail* Find(int mediaNo) const;
    std::size_t Count() const { return m_items.size(); }

private:
    std::vector<std::unique_ptr<TDmyThumbNail>> m_items;
};

// Objects with one of their methods, told in reverse order of registration.
class TNotifyList {
public:
    using Method = void (*)(void* object);

    // Adding an entry that is already present does nothing.
    void Add(void* object, Method method);
    void Remove(void* object, Method method);
    // Removes every entry of the object (for an object that goes away).
    void RemoveObject(void* object);
    // Calls the entries from the last to the first; an entry removed by an earlier call is skipped.
    void Notify();
    std::size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        void* object;
        Method method;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> m_entries;
};

// Draws the placeholder for files of medium `mediaNo` (-1: unknown) into a white bitmap.
Bitmap makePlaceholder(int mediaNo, int width, int height, TextRenderer* text);

class TThumbNailManager {
public:
    // `text` draws the placeholders (a FreeType renderer when none is given). The manager never decodes:
    // pictures are made off the window's thread by the picture service and stored here.
    explicit TThumbNailManager(std::unique_ptr<TextRenderer> text = nullptr);

    // The cached picture of a path, or nullptr; never decodes.
    const Bitmap* Cached(const std::filesystem::path& path) const;
    // Caches a picture made elsewhere (a background decode), then tells the registered views. A path
    // that has a picture already keeps it. The bitmap lives as long as the manager.
    const Bitmap* StorePicture(const std::filesystem::path& path, Bitmap picture);
    // The placeholder for files of a medium that is not inserted (-1: unknown medium), made on first
    // request at that size. Never touches the disc.
    const Bitmap* Placeholder(int MediaNo, int height, int width);

    // A view's method to be called whenever a picture was stored.
    void AddListener(void* view, TNotifyList::Method method) { m_listeners.Add(view, method); }
    void RemoveListener(void* view, TNotifyList::Method method) { m_listeners.Remove(view, method); }
    template <auto Method, class View> void AddListener(View* view) {
        m_listeners.Add(view, &thunk<Method, View>);
    }
    template <auto Method, class View> void RemoveListener(View* view) {
        m_listeners.Remove(view, &thunk<Method, View>);
    }
    // Removes every registration of a view that goes away.
    void RemoveView(void* view) { m_listeners.RemoveObject(view); }

    const TThumbNails& Thumbnails() const { return m_thumbnails; }
    const TDmyThumbNails& Placeholders() const { return m_placeholders; }
    TextRenderer* Text() const { return m_text.get(); }

private:
    template <auto Method, class View> static void thunk(void* view) {
        (static_cast<View*>(view)->*Method)();
    }
    std::unique_ptr<TextRenderer> m_text;
    TThumbNails m_thumbnails;
    TDmyThumbNails m_placeholders;
    TNotifyList m_listeners;
};

} // namespace veritan
