// veritan-gen: makes a deliverable of any standard code (see Generator.h).
//
//   veritan-gen [options] OUTPUT-FOLDER
//     --code N          standard code 1 to 74 (default 52)
//     --photos N        photograph records (30)          --documents N   records per document folder (4)
//     --media K         number of media (1)              --seed S        reproducible variation (1)
//     --borings N       borings (2)                      --core-photos N core photographs per boring (2)
//     --sub-folders N   ORGnnn folders (2)               --ref-drawings N photographs with a reference
//     drawing (1)
//     --width W --height H --quality Q                   photograph size and JPEG quality (1024 768 85)
//     --omit A,B        top-level folders to leave out   --no-binder     no BINDER.XML
//     --distinct-pictures N   N distinct pictures per kind, the other files hard links to them (0: all
//                       distinct); for deliverables of 100,000 photographs

#include "delivgen/Generator.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const kUsage =
    "usage: veritan-gen [--code N] [--photos N] [--documents N] [--media K] [--seed S]\n"
    "                   [--borings N] [--core-photos N] [--sub-folders N] [--ref-drawings N]\n"
    "                   [--width W] [--height H] [--quality Q] [--omit A,B] [--no-binder]\n"
    "                   [--distinct-pictures N] OUTPUT\n"
    "       veritan-gen --help | --version\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

bool toInt(const std::string& text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    veritan::gen::GenOptions options;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto number = [&](auto& target) {
            long long value = 0;
            if (i + 1 >= argc || !toInt(argv[i + 1], value) || value < 0)
                return false;
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
            ++i;
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "veritan-gen " << VERITAN_VERSION << "\n";
            return 0;
        }
        if (arg == "--code")
            ok = number(options.code);
        else if (arg == "--photos")
            ok = number(options.photos);
        else if (arg == "--documents")
            ok = number(options.documents);
        else if (arg == "--media")
            ok = number(options.media);
        else if (arg == "--seed")
            ok = number(options.seed);
        else if (arg == "--borings")
            ok = number(options.borings);
        else if (arg == "--core-photos")
            ok = number(options.corePhotos);
        else if (arg == "--sub-folders")
            ok = number(options.subFolders);
        else if (arg == "--ref-drawings")
            ok = number(options.refDrawings);
        else if (arg == "--width")
            ok = number(options.photoWidth);
        else if (arg == "--height")
            ok = number(options.photoHeight);
        else if (arg == "--quality")
            ok = number(options.jpegQuality);
        else if (arg == "--distinct-pictures")
            ok = number(options.distinctPictures);
        else if (arg == "--no-binder")
            options.binder = false;
        else if (arg == "--omit" && i + 1 < argc) {
            std::istringstream list(argv[++i]);
            std::string name;
            while (std::getline(list, name, ','))
                if (!name.empty())
                    options.omit.insert(name);
        } else if (!arg.empty() && arg[0] != '-' && output.empty())
            output = arg;
        else
            ok = false;
        if (!ok) {
            std::cerr << "veritan-gen: bad argument " << arg << "\n";
            return usage();
        }
    }
    if (output.empty())
        return usage();
    options.outDir = output;
    try {
        auto result = veritan::gen::generateDeliverable(options);
        std::cout << "code " << result.code << " (deliverable of code " << result.mainCode
                  << "): " << result.managementFiles.size() << " management files, " << result.files.size()
                  << " files on " << result.mediaRoots.size() << " medium/media in " << output << "\n";
    } catch (const std::exception& e) {
        std::cerr << "veritan-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
