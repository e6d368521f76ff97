#pragma once
// The graphic formats that can be pictured, registered once for the whole run.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace veritan {

enum class GraphicClass { Metafile, Icon, Bitmap, Jpeg, Tiff };

struct GraphicFormat {
    std::string_view extension;   // lower case, without the dot
    std::string_view description; // shown in file dialogs
    // Set for the classes that are not built into the picture loader and had to be registered with
    // it (only the TIFF graphic).
    bool registeredWithLoader;
    GraphicClass graphicClass;
};

// Every registered format, in the order of registration.
std::span<const GraphicFormat> graphicFormats();

// The format of the file's extension (ASCII case ignored), or nullptr when it cannot be pictured.
const GraphicFormat* findGraphicFormat(const std::filesystem::path& path);

// True exactly when the file's extension is registered.
inline bool canPicture(const std::filesystem::path& path) {
    return findGraphicFormat(path) != nullptr;
}

} // namespace veritan
