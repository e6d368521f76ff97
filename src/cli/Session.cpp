/*
 * Turns the command line into a read deliverable: readDeliverable picks the ordering organisation,
 * checks the folder, picks the standard, then runs ReadConstruction with callbacks that answer the
 * reader's prompts from the options instead of dialogs and feed progress(). chooseStandard settles
 * the standard, throwing ChoiceError with the candidates as JSON where picking with --standard
 * could help, and CommandError or UsageError otherwise. Message texts meant for dialogs have their
 * carriage returns removed before they reach the terminal.
 */
#include "Session.h"

#include "Progress.h"
#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "inspection/InspectData.h"
#include "reading/MediaMerge.h"
#include "reading/ReadSequence.h"
#include "reading/SetUpRules.h"
#include "standards/FolderProperty.h"
#include "standards/OwnerData.h"

#include <algorithm>
#include <iostream>

namespace veritan::cli {

namespace fs = std::filesystem;

namespace {

// Message texts carry "\r\n" for line breaks; a terminal wants "\n".
std::string forTerminal(std::string text) {
    // Drops every '\r', so "a\r\nb" becomes "a\nb" and a lone '\r' disappears as well.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace

Organisation chooseOrganisation(const CliOptions& options) {
    TOwnerDatas owners = ListOwnerDatas((ProgramFolder() / "OwnerDat").string());
    if (owners.empty())
        throw CommandError("発注機関のデータがありません: " + (ProgramFolder() / "OwnerDat").string());
    // Without --owner the first organisation listed is used.
    if (!options.value("owner"))
        return {owners.front()->Name, owners.front()->OwnerType};
    int wanted = options.intValue("owner", 0);
    for (const auto& owner : owners)
        if (owner->OwnerType == wanted)
            return {owner->Name, owner->OwnerType};
    // A --owner value matching no organisation's OwnerType is a usage error.
    throw UsageError("--owner " + std::to_string(wanted) + ": no such ordering organisation");
}

fs::path deliverableFolder(const CliOptions& options) {
    if (options.positional.empty())
        throw UsageError(options.command + " needs the deliverable folder");
    fs::path folder = options.positional.front();
    std::error_code ec;
    // The error_code overload reports problems as "not a directory" instead of throwing.
    if (!fs::is_directory(folder, ec))
        throw CommandError(folder.string() + "が存在しません。");
    folder = fs::absolute(folder, ec);
    // No top management file is reported separately from a deliverable that has one but cannot be
    // read.
    if (TopManagementFileName(folder).empty())
        throw CommandError("'" + folder.string() +
                           "' に成果品の管理ファイル (INDEX_C.XML など) がありません。");
    if (!IsReadableDeliverable(folder))
        throw CommandError(forTerminal("成果品に異常があるため、\r\n読み込むことができません。"));
    return folder;
}

Json candidatesToJson(const TBooks& candidates) {
    Json list = Json::array();
    for (const auto& book : candidates)
        list.push_back({{"kind", book->Kind},
                        {"name", book->Name},
                        {"history", book->History},
                        {"xml_name", book->XMLName}});
    return list;
}

TBook chooseStandard(const CliOptions& options, const fs::path& folder, const Organisation& owner) {
    fs::path ownerFolder = OwnerDataFolder(owner.ownerType);
    TBooks candidates;
    FindCandidateStandards(folder, ownerFolder, candidates);
    // A lone candidate of Kind 0 is taken to mean that no standard fits.
    bool none = candidates.Count() == 1 && candidates.Items(0).Kind == 0;

    if (auto code = options.value("standard")) {
        int kind = options.intValue("standard", 0);
        // Kinds are stored as uint8_t, so the range is checked first; e.g. 300 is refused instead
        // of wrapping to 44.
        if (kind < 1 || kind > 255)
            throw UsageError("--standard needs a standard code, got '" + *code + "'");
        // A candidate chosen by code must still have an XML name matching the deliverable.
        if (const TBook* found = candidates.FindByKind(static_cast<std::uint8_t>(kind))) {
            TBook chosen = *found;
            if (!XMLNameMatches(chosen, folder))
                throw ChoiceError(forTerminal(XMLNameMismatchMessage(chosen)), candidatesToJson(candidates));
            return chosen;
        }
        // A standard the deliverable's type declaration does not name: accepted when the organisation
        // knows it and its top management file is the deliverable's.
        TSTDNavigator navigator;
        navigator.LoadOwnerData(ownerFolder.string());
        std::string standardFolder = navigator.StandardFolder(static_cast<std::uint8_t>(kind));
        if (standardFolder.empty())
            throw ChoiceError("standard " + *code + " is not known to " + owner.name,
                              candidatesToJson(candidates));
        // The name, history and first XML name come from FolderProperty.XML in the standard's
        // folder.
        TStandardTitle title = ReadStandardTitle((fs::path(standardFolder) / "FolderProperty.XML").string());
        TBook chosen;
        chosen.Kind = static_cast<std::uint8_t>(kind);
        chosen.Name = title.Name;
        chosen.History = title.History;
        chosen.XMLName = title.FirstXMLName;
        if (!XMLNameMatches(chosen, folder))
            throw ChoiceError(forTerminal(XMLNameMismatchMessage(chosen)), candidatesToJson(candidates));
        return chosen;
    }

    // Without --standard: no fit is an error, exactly one is used after the same XML name check,
    // several need a choice.
    if (none)
        throw CommandError(forTerminal(NoStandardMessage(owner.name)));
    if (candidates.Count() == 1) {
        TBook chosen = candidates.Items(0);
        if (!XMLNameMatches(chosen, folder))
            throw CommandError(forTerminal(XMLNameMismatchMessage(chosen)));
        return chosen;
    }
    throw ChoiceError("several standards fit this deliverable; choose one with --standard",
                      candidatesToJson(candidates));
}

TBook chooseSubFolderStandard(const TBooks& candidates) {
    // The window's rule without its dialog.
    TBooks copy;
    copy.Assign(candidates);
    const TDataInfo& info = InspectData().DataInfo();
    // Decided from the data being read: its Books and its organisation's data folder, taken from
    // InspectData's DataInfo.
    return ChooseStandard(copy, info.Books, OwnerDataFolder(info.OwnerType).string(), {});
}

std::vector<fs::path> readDeliverable(const CliOptions& options) {
    // Checked before chooseOrganisation, which would otherwise fail first when no organisation
    // data exists.
    if (options.positional.empty()) // a usage error before any data is looked at
        throw UsageError(options.command + " needs the deliverable folder");
    Organisation owner = chooseOrganisation(options);
    fs::path folder = deliverableFolder(options);
    TBook book = chooseStandard(options, folder, owner);

    TReadRequest request;
    request.DataRoot = folder;
    request.OwnerType = owner.ownerType;
    request.Book = book;

    // Used in the order given; nextMedium counts how many requests have consumed one.
    std::vector<std::string> media = options.values("medium");
    std::size_t nextMedium = 0;
    std::vector<fs::path> roots{folder};
    TReadCallbacks callbacks;
    // Each --medium answers one request, as a folder chosen at the prompt does: a folder of another
    // deliverable is refused with the prompt's message, and the data root stays as it was.
    callbacks.OnNextMedium = [&](int, std::string& dataRoot) {
        // No --medium left: false tells the reader that no further medium is supplied.
        if (nextMedium >= media.size())
            return false;
        std::error_code ec;
        fs::path chosen = fs::absolute(media[nextMedium++], ec);
        fs::path chosenIndex = FirstIndexFile(chosen);
        fs::path workIndex = FirstIndexFile(WorkFolder());
        // Accepted only when both folders have a first index file and the two name the same
        // deliverable.
        if (!chosenIndex.empty() && !workIndex.empty() && SameDeliverable(workIndex, chosenIndex)) {
            dataRoot = chosen.string();
            // Each accepted medium is added to the folders returned to the caller.
            roots.push_back(chosen);
        } else
            std::cerr << forTerminal("読み込まれている XML "
                                     "データが異なります。\r\n\r\n別の成果品データを指定してください。")
                      << " (" << chosen.string() << ")\n";
        // A refused folder still uses up its --medium and answers true, leaving dataRoot
        // unchanged.
        return true;
    };
    callbacks.OnSelectStandard = [](const TBooks& candidates) { return chooseSubFolderStandard(candidates); };
    // Progress: the folder being read, against the read's steps.
    std::string folderName;
    int stepsDone = 0;
    // Restarts the phase once the reader knows its number of steps.
    callbacks.OnSetMax = [&](int steps) { progress().start("読み込み中", steps); };
    // The folder name is kept so later step counts show it too; each update also lets an interrupt
    // throw out of the read.
    callbacks.OnFolder = [&](const std::string& name) {
        folderName = name;
        progress().update(stepsDone, folderName);
    };
    callbacks.OnProgress = [&](int total) {
        stepsDone = total;
        progress().update(stepsDone, folderName);
    };
    // Started with an unknown total, so the line shows before OnSetMax supplies one.
    progress().start("読み込み中", 0);
    ReadConstruction(InspectData(), request, callbacks);
    // Reached only when the read returns normally; an exception, Interrupted included, passes
    // through without finish.
    progress().finish();
    return roots;
}

} // namespace veritan::cli
