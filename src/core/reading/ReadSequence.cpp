/*
 * Reads a deliverable into an inspection data object, either in full or one further medium at a
 * time. ReadConstruction fills the data info from the request and rebuilds the work folder with
 * copies of the index, binder and viewer files. It then runs a TDeliveredDataReader wired to the
 * caller's callbacks, applies binder information for kinds that carry it, and attaches the
 * history. RefreshConstruction does the same for one more medium as RefreshMedium followed by
 * ApplyBinderInformation. Binder information is read only from the work folder's BINDER.XML copy,
 * so each medium's binder has to be copied there before it is applied.
 */
#include "reading/ReadSequence.h"

#include "base/Errors.h"
#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "inspection/InspectData.h"
#include "reading/BinderReader.h"
#include "reading/DeliveredDataReader.h"
#include "reading/XmlContainer.h"

#include <algorithm>
#include <system_error>

namespace veritan {

namespace fs = std::filesystem;

namespace {

// Whatever spelling the data root uses, the work-folder copy is always written under this exact
// name, which is the name applyBinders looks for.
constexpr const char* kBinderFileName = "BINDER.XML";

// The binder file of a data root as it is spelt on disc.
std::optional<fs::path> binderFileOf(const fs::path& dataRoot) {
    PathResolver resolver(dataRoot);
    if (!resolver.fileExists(kBinderFileName))
        return std::nullopt;
    return resolver.resolve(kBinderFileName);
}

// The copy overwrites, so a later medium's binder replaces an earlier one; a data root without a
// binder leaves the previous copy in the work folder.
void copyBinderToWorkFolder(const fs::path& dataRoot) {
    if (auto binder = binderFileOf(dataRoot))
        copyFileOverwrite(*binder, WorkFolder() / kBinderFileName);
}

void copyViewer(const fs::path& program) {
    // An empty path means there is no viewer to copy.
    if (program.empty())
        return;
    // The "PvwView.tin" beside the program is only copied when the program itself was copied.
    if (copyFileOverwrite(program, WorkFolder() / program.filename())) {
        const fs::path tin = program.parent_path() / "PvwView.tin";
        if (fileExists(tin))
            copyFileOverwrite(tin, WorkFolder() / "PvwView.tin");
    }
}

// Runs one step; with an error callback its failure is reported and the sequence goes on.
template <class F> void guarded(const TReadCallbacks& callbacks, F&& step) {
    // Without OnError the step runs unguarded, so any exception, cancellation included, reaches
    // the caller.
    if (!callbacks.OnError) {
        step();
        return;
    }
    try {
        step();
    } catch (const EOperationCancelled&) {
        throw; // not an error of the deliverable: the caller stops
    } catch (const std::exception& e) {
        callbacks.OnError(e);
    }
}

// Works from the work-folder copy rather than the data root, so it still works after the disc has
// changed; with no copy there is nothing to apply.
void applyBinders(TInspectData& data, const TReadCallbacks& callbacks) {
    const fs::path binder = WorkFolder() / kBinderFileName;
    if (!fileExists(binder))
        return;
    guarded(callbacks, [&] {
        TXMLBinderReader binders;
        binders.LoadFromFile(binder.string());
        binders.Apply(data.ConstructionFolder());
    });
}

void stopWhenCancelled(const TReadCallbacks& callbacks) {
    // A null Cancel pointer means the read can never be cancelled.
    if (callbacks.Cancel && callbacks.Cancel->load())
        throw EOperationCancelled();
}

} // namespace

bool IsBinderCapable(std::uint8_t kind) {
    // Linear search over a fixed list of kind codes; any kind not listed returns false.
    static constexpr std::uint8_t kCodes[] = {1, 4, 14, 17, 30, 39, 40, 44, 45, 52, 55};
    return std::find(std::begin(kCodes), std::end(kCodes), kind) != std::end(kCodes);
}

fs::path FirstIndexFile(const fs::path& dataRoot) {
    // An empty path stands for "no index file", and callers test for it with empty().
    return FirstIndexFile(PathResolver(dataRoot)).value_or(fs::path());
}

void ReadConstruction(TInspectData& data, const TReadRequest& request, const TReadCallbacks& callbacks) {
    // Uses the process-wide container.
    ReadConstruction(data, XMLContainer(), request, callbacks);
}

void ReadConstruction(TInspectData& data, TXMLContainer& container, const TReadRequest& request,
                      const TReadCallbacks& callbacks) {
    TDataInfo& info = data.DataInfo();
    // Stored with a trailing separator, the same form the OnNextMedium wrapper below stores for
    // later media.
    info.DataPath = withTrailingSeparator(request.DataRoot.string());
    info.OwnerType = request.OwnerType;
    info.Merged = request.Merged;
    // Books is left holding only the chosen book; RefreshMedium later takes its kind from item 0.
    info.Books.Clear();
    info.Books.Add().Assign(request.Book);

    // Copies that must survive a change of disc.
    fs::path work = WorkFolder();
    // The work folder is removed and recreated, so no file of an earlier read, a binder in
    // particular, can be applied to this one.
    removeTree(work);
    std::error_code ec;
    fs::create_directories(work, ec);
    if (fs::path index = FirstIndexFile(request.DataRoot); !index.empty())
        copyFileOverwrite(index, work / index.filename());
    copyBinderToWorkFolder(request.DataRoot);
    copyViewer(request.ViewerProgram);

    TDeliveredDataReader reader(data.InfoManager(), info, container);
    reader.Cancel = callbacks.Cancel;
    reader.OnSetMax = callbacks.OnSetMax;
    reader.OnFolder = callbacks.OnFolder;
    reader.OnProgress = callbacks.OnProgress;
    reader.OnSelectStandard = callbacks.OnSelectStandard;
    reader.OnPhotoXMLFound = [&info](int medium) { info.AddPhotoMedium(medium); };
    // The wrapper is installed only when the caller supplies OnNextMedium. It normalises the
    // returned root and stores it in DataPath even when refused, but copies that medium's binder
    // only when accepted.
    if (callbacks.OnNextMedium) {
        reader.OnNextMedium = [&info, &callbacks](int medium, std::string& dataRoot) {
            bool accepted = callbacks.OnNextMedium(medium, dataRoot);
            dataRoot = withTrailingSeparator(dataRoot);
            info.DataPath = dataRoot;
            if (accepted)
                copyBinderToWorkFolder(dataRoot);
            return accepted;
        };
    }

    std::uint8_t kind = request.Book.Kind;
    // With OnError set, a read failure is reported and binders are still applied to whatever was
    // read.
    guarded(callbacks, [&] {
        reader.Read(data.ConstructionFolder(), info.DataPath, kind, OwnerDataFolder(request.OwnerType).string());
    });

    if (IsBinderCapable(kind))
        applyBinders(data, callbacks);
    // A stop asked for while the last steps ran still counts: the caller is told the read was stopped.
    stopWhenCancelled(callbacks);
    data.History().Attach();
}

void RefreshConstruction(TInspectData& data, const TReadCallbacks& callbacks) {
    // Uses the process-wide container.
    RefreshConstruction(data, XMLContainer(), callbacks);
}

void RefreshConstruction(TInspectData& data, TXMLContainer& container, const TReadCallbacks& callbacks) {
    // The medium is read first so the binder application covers the files the read has just found.
    RefreshMedium(data, container, callbacks);
    ApplyBinderInformation(data, callbacks);
}

void RefreshMedium(TInspectData& data, TXMLContainer& container, const TReadCallbacks& callbacks) {
    TDataInfo& info = data.DataInfo();
    // Takes the binder of the medium now at DataPath, replacing the work-folder copy before
    // ApplyBinderInformation reads it.
    copyBinderToWorkFolder(info.DataPath);
    TDeliveredDataReader reader(data.InfoManager(), info, container);
    reader.Cancel = callbacks.Cancel;
    reader.OnFolder = callbacks.OnFolder;
    reader.OnProgress = callbacks.OnProgress;
    reader.OnSelectStandard = callbacks.OnSelectStandard;
    reader.OnPhotoXMLFound = [&info](int medium) { info.AddPhotoMedium(medium); };
    // Kind 0 is used when no book is recorded.
    const std::uint8_t kind = info.Books.empty() ? 0 : info.Books.Items(0).Kind;
    guarded(callbacks, [&] {
        reader.ReadMedium(data.ConstructionFolder(), info.DataPath, kind, OwnerDataFolder(info.OwnerType).string());
    });
}

void ApplyBinderInformation(TInspectData& data, const TReadCallbacks& callbacks) {
    applyBinders(data, callbacks);
    // Attached again after the binders, matching the last step of ReadConstruction.
    data.History().Attach();
}

} // namespace veritan
