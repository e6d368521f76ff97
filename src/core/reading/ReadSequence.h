#pragma once
// The reading sequence of a construction switch without windows: the deliverable information is set
// from the set-up choices, the index and binder files are copied to the work folder, the deliverable is
// read medium by medium, and binder information is applied for the standards that have it. The main
// window and veritan-cli both run it; what they show in between comes through the callbacks.

#include "standards/Books.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace veritan {

class TInspectData;
class TXMLContainer;

struct TReadRequest {
    std::filesystem::path DataRoot; // the deliverable (a drive, a folder or the merged copy)
    std::uint8_t OwnerType = 0;     // ordering-organisation type
    TBook Book;                     // the standard chosen in the set-up wizard
    bool Merged = false;            // DataRoot is a merged work copy
    // A photo viewer found outside the program folder: copied into the work folder (with its
    // "PvwView.tin" when one lies beside it), so that media can be changed while it runs. Empty: none.
    std::filesystem::path ViewerProgram;
};

struct TReadCallbacks {
    std::function<void(int steps)> OnSetMax;
    std::function<void(const std::string& displayName)> OnFolder;
    std::function<void(int total)> OnProgress;
    // Asks for the medium; the data root may be changed. False stops reading after the media read so far.
    std::function<bool(int mediumNumber, std::string& dataRoot)> OnNextMedium;
    // Chooses among several standards that fit one folder (the applied one is taken without asking).
    std::function<TBook(const TBooks& candidates)> OnSelectStandard;
    // An error of the medium read or of the binder information. When set, the error is reported here and
    // the sequence goes on with what was read (the window shows the tree it has); when empty, it propagates.
    std::function<void(const std::exception& error)> OnError;
    // Set (from any thread) to stop: the sequence ends with EOperationCancelled (never passed to OnError)
    // before the next folder or medium, and the caller discards what was built.
    const std::atomic<bool>* Cancel = nullptr;
};

// Standards whose deliverables carry binder information.
bool IsBinderCapable(std::uint8_t kind);

// Reads the deliverable into data, which must be freshly created (empty tree, no history entries).
// Errors at the root propagate with their message; what was read so far stays in the tree.
// The work folder is (re)created; the inspection history is attached to the tree afterwards.
// The management files go to container. Nothing process-wide is touched besides the work folder (the
// process-wide data are not used), so the read may run on a worker thread while the window goes on; the
// callbacks are then called on that thread. Without a container the process-wide one is used.
void ReadConstruction(TInspectData& data, TXMLContainer& container, const TReadRequest& request,
                      const TReadCallbacks& callbacks);
void ReadConstruction(TInspectData& data, const TReadRequest& request, const TReadCallbacks& callbacks);

// Reads the medium now at DataPath into the tree already read (folders read before are skipped, files
// found here get their paths), then applies the binder information of the work folder. The data root's
// "BINDER.XML" is copied to the work folder first. Only OnFolder, OnProgress, OnSelectStandard and
// OnError (and Cancel) are used.
void RefreshConstruction(TInspectData& data, TXMLContainer& container, const TReadCallbacks& callbacks);
void RefreshConstruction(TInspectData& data, const TReadCallbacks& callbacks);

// The two halves of RefreshConstruction. The medium read only adds to the tree and records the files
// found; applying the binder information frees the binders of the last application, so a front end
// that reads the medium on another thread applies it on the thread of the tree's holders afterwards.
void RefreshMedium(TInspectData& data, TXMLContainer& container, const TReadCallbacks& callbacks);
void ApplyBinderInformation(TInspectData& data, const TReadCallbacks& callbacks);

// The first file of the folder whose name matches "INDEX*.XML" without regard to case, in name order.
std::filesystem::path FirstIndexFile(const std::filesystem::path& dataRoot);

} // namespace veritan
