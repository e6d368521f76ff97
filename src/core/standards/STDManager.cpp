/*
 * Applies one standard code. TSTDNavigator reads the organisation's OwnerData.xml to find the
 * standard folder, whose FolderProperty file fills m_properties, and the code is recorded in the
 * applied books if it is not there yet. Then, for codes 1 to 74 only, the survey or boring
 * sub-tree may be built with a fresh folders factory, and the code's set-up routine runs. Routines
 * are letters mapped to step lists in a static table. RoutineRunner walks one list in order: each
 * step copies a property entry onto a named folder, loads structures into the info manager, or
 * ends the routine early. The organisation name is written last, so a throw on the way leaves the
 * previous name in place.
 */
#include "standards/STDManager.h"

#include "model/EntityTree.h"
#include "standards/DataFiles.h"
#include "standards/StandardKinds.h"

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <vector>

namespace veritan {

// std::to_string promotes the uint8_t to int, so code 10 prints as "(10)" and not as a character.
// The owner folder already ends with a delimiter when ApplyStandard throws this.
EStandardNotListed::EStandardNotListed(std::uint8_t kind, const std::string& ownerFolder)
    : VeritanError(ownerFolder + kOwnerDataFileName + "に適用要領基準(" + std::to_string(kind) +
                   ")のフォルダがありません。") {}

namespace {

// One step of a set-up routine. The routines are data so that their order can be read at a glance.
enum class Op {
    // Prologue uses the first property entry's Attr, not the step's name. Returning false on a
    // reapplication skips every later step of routines A, B, C, F, G, H to K, S, T, V to Y.
    Prologue,           // root property and structure from the first entry; ends when applied before
    Take,               // take property X
    TakeWithOrg,        // take property X, then structure X in Base and Org ("X+")
    Structure,          // structure X (Base)
    StructureWithOrg,   // structure X in Base and Org
    StructureIfMissing, // structure X (Base) unless already loaded
    StructureWithOrgIfMissing,
    EnsureAttrs,      // read the standard's ElmtProp unless a group X is loaded
    EndIfLoaded,      // end the routine when structure X is loaded
    View5,            // folder X shows the folder information view
    RenameTo,         // folder X, when it exists, is renamed to the step's argument
    BoringFirstChild, // routine R: the boring folder's first child without TEST and OTHRS
    Boring,           // boring routine without the basic soil-test list
    BoringWithBasic,  // boring routine with it
};

// name is a folder, structure or property-entry name, depending on op. argument is read only by
// RenameTo. Both point to string literals, so the steps own nothing.
struct Step {
    Op op;
    const char* name = nullptr;
    const char* argument = nullptr;
};

using Steps = std::vector<Step>;

// The head is copied and the tail appended, so a derived routine runs all base steps first. For
// example, B is A's five steps followed by plus("FACILITY").
Steps join(const Steps& head, std::initializer_list<Step> tail) {
    Steps steps = head;
    steps.insert(steps.end(), tail);
    return steps;
}

const Step prologue{Op::Prologue};
Step take(const char* name) {
    return {Op::Take, name};
}
Step plus(const char* name) {
    return {Op::TakeWithOrg, name};
}
Step structure(const char* name) {
    return {Op::Structure, name};
}
Step structureOrg(const char* name) {
    return {Op::StructureWithOrg, name};
}
Step ensure(const char* name) {
    return {Op::EnsureAttrs, name};
}
Step endIfLoaded(const char* name) {
    return {Op::EndIfLoaded, name};
}
Step view5(const char* name) {
    return {Op::View5, name};
}

// The table is built once, on the first call. An entry built from another must come after it:
// t['B'] reads t['A'] through operator[], which would insert an empty list if A were not set yet.
const std::map<char, Steps>& routines() {
    static const std::map<char, Steps> table = [] {
        std::map<char, Steps> t;
        t['A'] = {prologue, take("SPEC"), plus("MEET"), plus("PLAN"), plus("OTHRS")};
        t['B'] = join(t['A'], {plus("FACILITY")});
        t['C'] = {prologue, plus("REPORT"), take("ICON")};
        // D and E have no prologue and never end early. The drawing structure is loaded only when
        // absent, but the property steps run on every application.
        t['D'] = {ensure("DRAWING"),
                  {Op::StructureIfMissing, "DRAWING"},
                  take("DRAWINGS"),
                  take("DRAWINGF"),
                  take("DRAWING")};
        t['E'] = {ensure("DRAWING"),
                  {Op::StructureIfMissing, "DRAWING"},
                  take("DRAWINGS"),
                  take("D_DRAWF"),
                  take("DRAWING")};
        t['F'] = {prologue,         take("SPEC"),  plus("PLAN"), plus("MEET"),
                  plus("REGISTER"), plus("OTHRS"), take("ICON")};
        t['G'] = {prologue,         take("SPEC"),  plus("PLAN"),    plus("MEET"),
                  plus("REGISTER"), plus("OTHRS"), plus("FACILITY")};
        const Steps mechanical = {prologue,       take("SPEC"),    plus("MEET"),   plus("PLAN"),
                                  plus("B_SPC"),  plus("B_CHECK"), plus("B_INST"), plus("B_DEVICE"),
                                  plus("B_EXAM"), plus("B_MANUAL")};
        t['H'] = join(mechanical, {plus("OTHRS"), plus("K_LDR"), view5("K_BOOK")});
        // The D_ folders share the structures of their B_ counterparts: only their properties are taken.
        t['I'] =
            join(mechanical, {plus("D_LDR"), take("D_SPC"), take("D_CHECK"), take("D_DEVICE"), take("D_EXAM"),
                              take("D_MANUAL"), plus("OTHRS"), view5("K_BOOK"), view5("K_DRAW")});
        // REGIST_K_LDR is given its property and structures before RenameTo, because after the
        // rename FindFolder("REGIST_K_LDR") no longer finds the folder.
        t['J'] = join(mechanical, {plus("OTHRS"),
                                   plus("REGISTER"),
                                   plus("REGIST_K_LDR"),
                                   {Op::RenameTo, "REGIST_K_LDR", "REGISTER"},
                                   view5("K_BOOK")});
        t['K'] = join(t['J'], {take("ICON")});
        // Attributes are ensured before the end check, so they are read even when the photo
        // structure is already loaded.
        t['L'] = {ensure("PHOTO"), endIfLoaded("PHOTO"), take("PHOTO"), structure("PHOTO")};
        // SURV is loaded in Base and Org without taking any property. The take steps after it
        // assign entries only to folders that exist.
        const Steps survey = {ensure("SURVEY"),    endIfLoaded("SURVEY"), take("SURVEY"),
                              structure("SURVEY"), structureOrg("SURV"),  take("KITEN"),
                              take("SUIJUN"),      take("CHIKEI"),        take("ROSEN"),
                              take("KASEN"),       take("YOUCHI")};
        t['M'] = join(survey, {take("DOC")});
        t['N'] = join(survey, {take("OTHRSOYO"), structure("SURV_DOC"), take("DOC")});
        t['O'] = join(survey, {take("KAKUTE"), take("DOC")});
        // The boring routines are single composite steps because they walk the BORING folder's
        // first child, the TEST folder and OTHRS below BORING.
        t['P'] = {{Op::Boring}};
        t['Q'] = {{Op::BoringWithBasic}};
        t['R'] = {{Op::BoringFirstChild}};
        t['S'] = {prologue,         take("PLAN"),    take("SCHEDULE"),     take("MEET"),
                  take("MATERIAL"), take("PROCESS"), take("INSPECT"),      take("SALVAGE"),
                  take("MAINT"),    take("OTHRS"),   structureOrg("EZDOC")};
        t['T'] = {prologue, take("REPORT"), structureOrg("EZDOC")};
        t['U'] = {ensure("EZDRAWING"),
                  {Op::StructureWithOrgIfMissing, "EZDRAWING"},
                  take("DRAWINGF"),
                  take("DRAWING")};
        t['V'] = {
            prologue,         take("DRAWINGF"), structureOrg("EZDRAWING"), take("MAINT"),   take("PLAN"),
            take("SCHEDULE"), take("MEET"),     take("MATERIAL"),          take("PROCESS"), take("INSPECT"),
            take("SALVAGE"),  take("OTHRS"),    structureOrg("EZDOC")};
        t['W'] = join(t['V'], {take("ICON")});
        t['X'] = {prologue, take("DRAWING"), structureOrg("EZDRAWING"), take("REPORT"),
                  structureOrg("EZDOC")};
        t['Y'] = join(t['X'], {take("ICON")});
        return t;
    }();
    return table;
}

// Runs the steps of one routine against the standard folder S.
class RoutineRunner {
public:
    // The runner keeps references to the tree, the info manager and the properties. ApplyStandard
    // uses it only as a temporary within the call.
    RoutineRunner(TConstructionFolder& root, TInfoManager& info, const TFolderProperties& properties,
                  std::string standardFolder, std::string propertiesFile)
        : m_root(root), m_info(info), m_properties(properties), m_folder(std::move(standardFolder)),
          m_propertiesFile(std::move(propertiesFile)) {}

    // Only Prologue and EndIfLoaded can return false. The first false abandons the remaining
    // steps.
    void run(const Steps& steps) {
        for (const Step& step : steps)
            if (!perform(step))
                return;
    }

private:
    // False ends the routine.
    bool perform(const Step& step) {
        // Every enumerator has a case. The final return is reached only for a value outside the
        // enumeration.
        switch (step.op) {
        case Op::Prologue:
            return prologue();
        case Op::Take:
            takeProperty(step.name);
            return true;
        case Op::TakeWithOrg:
            takeProperty(step.name);
            loadWithOrg(step.name);
            return true;
        case Op::Structure:
            load(step.name, TStructureVariant::Base);
            return true;
        case Op::StructureWithOrg:
            loadWithOrg(step.name);
            return true;
        case Op::StructureIfMissing:
            if (!m_info.HasStructure(step.name))
                load(step.name, TStructureVariant::Base);
            return true;
        case Op::StructureWithOrgIfMissing:
            if (!m_info.HasStructure(step.name))
                loadWithOrg(step.name);
            return true;
        case Op::EnsureAttrs:
            ensureAttrs(step.name);
            return true;
        case Op::EndIfLoaded:
            return !m_info.HasStructure(step.name);
        case Op::View5:
            view5(step.name);
            return true;
        case Op::RenameTo:
            // Only the Name changes. The search starts at the root, and an absent folder makes
            // this step a no-op.
            if (TEdlFolder* folder = m_root.FindFolder(step.name))
                folder->Name = step.argument;
            return true;
        case Op::BoringFirstChild:
            boringFirstChild();
            return true;
        case Op::Boring:
            boring(false);
            return true;
        case Op::BoringWithBasic:
            boring(true);
            return true;
        }
        return true;
    }

    void load(const std::string& name, TStructureVariant variant) {
        m_info.LoadStructure(m_folder, name, variant);
    }

    void loadWithOrg(const std::string& name) {
        load(name, TStructureVariant::Base);
        load(name, TStructureVariant::Org);
    }

    // The check is by group name, but the load reads the standard folder's element attributes as a
    // whole.
    void ensureAttrs(const std::string& name) {
        if (!m_info.HasElementAttrs(name))
            m_info.LoadElementAttrs(m_folder);
    }

    // The entry of the folder's own name, when both exist.
    void assignOwnEntry(TEdlFolder& folder) {
        // The entry is looked up by the folder's current Name, so a folder already renamed takes
        // the entry of its new name.
        if (const TFolderProperty* entry = m_properties.FindByName(folder.Name))
            folder.Property.Assign(*entry);
    }

    void takeProperty(const std::string& name) {
        if (TEdlFolder* folder = m_root.FindFolder(name))
            assignOwnEntry(*folder);
    }

    void view5(const std::string& name) { setView5(m_root.FindFolder(name)); }

    static void setView5(TEdlFolder* folder) {
        if (folder)
            folder->Property.ViewType = vtFolderInfo;
    }

    // An empty property list throws, because the root needs the first entry. The first entry's
    // Attr names both the root structure and the attribute group that is checked.
    bool prologue() {
        if (m_properties.Count() == 0)
            throw EStructureErrorException(m_propertiesFile + "にフォルダ属性がありません。");
        const TFolderProperty& first = m_properties.Items(0);
        ensureAttrs(first.Attr);
        if (m_info.HasStructure(first.Attr))
            return false; // applied before
        m_root.Property.Assign(first);
        load(first.Attr, TStructureVariant::Base);
        return true;
    }

    // The boring folder's first child, when it is a boring folder.
    TBoringFolder* firstBoringFolder(TEdlFolder* boringRoot) const {
        // dynamic_cast yields null when the first child is not a TBoringFolder, and the callers
        // then skip the hole set-up.
        if (!boringRoot || boringRoot->Children.empty())
            return nullptr;
        return dynamic_cast<TBoringFolder*>(boringRoot->Children.Items(0));
    }

    void assignEntry(TEdlFolder& folder, const std::string& entryName) {
        if (const TFolderProperty* entry = m_properties.FindByName(entryName))
            folder.Property.Assign(*entry);
    }

    // Unlike boring(), this step handles only the first hole: it touches no TEST, OTHRS, COREPIC
    // or sub-property structures.
    void boringFirstChild() {
        ensureAttrs("BORING");
        if (m_info.HasStructure("BORING"))
            return;
        TEdlFolder* boringRoot = m_root.FindFolder("BORING");
        if (TBoringFolder* hole = firstBoringFolder(boringRoot)) {
            setView5(boringRoot);
            assignEntry(*hole, "BORING");
            load("BORING", TStructureVariant::Base);
        }
    }

    // The early return on a loaded BORING structure skips the whole routine, TEST and OTHRS
    // included. When no hole is found, TEST and OTHRS are still set up.
    void boring(bool withBasicList) {
        ensureAttrs("BORING");
        if (m_info.HasStructure("BORING"))
            return;

        TEdlFolder* boringRoot = m_root.FindFolder("BORING");
        if (TBoringFolder* hole = firstBoringFolder(boringRoot)) {
            setView5(boringRoot);
            assignEntry(*hole, "BORING");
            load("BORING", TStructureVariant::Base);
            // A copy of the COREPIC entry is appended to the hole's sub-properties. The loop below
            // then loads the structure of every sub-property, COREPIC included.
            if (const TFolderProperty* corePictures = m_properties.FindByName("COREPIC")) {
                auto copy = std::make_unique<TFolderProperty>();
                copy->Assign(*corePictures);
                hole->SubProperties.Add(std::move(copy));
            }
            for (const auto& sub : hole->SubProperties)
                load(sub->Attr, TStructureVariant::Base);
        }

        if (TEdlFolder* test = m_root.FindFolder("TEST")) {
            assignOwnEntry(*test);
            load("TEST", TStructureVariant::Base);
            // STLIST is loaded in its title and exam variants, and in the basic variant only for
            // routine Q.
            load("STLIST", TStructureVariant::STListTitle);
            load("STLIST", TStructureVariant::STListExam);
            if (withBasicList)
                load("STLIST", TStructureVariant::STListBasic);
            // Any of these three sub-folders of TEST that is absent is skipped by setView5's null
            // check.
            for (const char* part : {"当該ボーリング孔の調査", "既設孔の調査", "上記以外"})
                setView5(test->FindFolder(part));
        }

        // OTHRS is searched below the boring folder, not from the root as in the other routines.
        if (boringRoot)
            if (TEdlFolder* others = boringRoot->FindFolder("OTHRS")) {
                assignOwnEntry(*others);
                load("OTHRS", TStructureVariant::Base);
            }
    }

    TConstructionFolder& m_root;
    TInfoManager& m_info;
    const TFolderProperties& m_properties;
    std::string m_folder;
    std::string m_propertiesFile;
};

} // namespace

TSTDManager::TSTDManager(TConstructionFolder& root, TInfoManager& infoManager, TDataInfo& dataInfo,
                         TFoldersFactoryMaker makeFactory)
    : m_root(root), m_info(infoManager), m_dataInfo(dataInfo), m_makeFactory(std::move(makeFactory)) {}

void TSTDManager::ApplyStandard(std::uint8_t kind, const std::string& ownerFolder) {
    // Code 0 returns before any file is read, so the books and the owner name stay untouched.
    if (kind == 0)
        return;
    const std::string owner = withTrailingDelimiter(ownerFolder);

    // This throws when OwnerData.xml is missing or cannot be parsed, before anything is changed.
    m_navigator.LoadOwnerData(owner);
    const std::string standardFolder = m_navigator.StandardFolder(kind);
    // Without a listed folder the properties would be looked for in the current directory.
    if (standardFolder.empty())
        throw EStandardNotListed(kind, owner);
    const std::string propertiesFile = locateDataFile(standardFolder, kFolderPropertyFileName);
    m_properties.LoadFromFile(propertiesFile);

    // A code is recorded once. Name and History come from the FolderProperty file loaded by this
    // call. Codes above 74 are still recorded here but run no routine.
    if (!m_dataInfo.Books.FindByKind(kind)) {
        TBook& book = m_dataInfo.Books.Add();
        book.Name = m_properties.Name;
        book.History = m_properties.History;
        book.Kind = kind;
    }

    if (const TStandardKind* known = StandardKindOf(kind)) {
        if (known->SubTreeFolder)
            if (TEdlFolder* folder = m_root.FindFolder(known->SubTreeFolder)) {
                // A factory is required only when the standard names a sub-tree folder and that
                // folder exists in the tree.
                if (!m_makeFactory)
                    throw std::logic_error(
                        "TSTDManager: no folders factory for the survey and boring standards");
                // The standard is applied again on every medium and refresh; a folder whose data was
                // read and shown must not be hidden again by the structure's declared visibility.
                const bool shownByData = folder->Visible && folder->IsRead;
                // Each build gets a new factory. FolderStructure.xml is read from the organisation
                // folder, not from the standard folder.
                auto factory = m_makeFactory();
                factory->LoadFromFile(locateDataFile(owner, kFolderStructureFileName));
                factory->Build(*folder, kind);
                if (shownByData)
                    folder->Visible = true;
            }
        // Every Routine letter in the kinds table, A to Y, has an entry here, so at() finds it.
        RoutineRunner(m_root, m_info, m_properties, standardFolder, propertiesFile)
            .run(routines().at(known->Routine));
    }

    // The name comes from the Info element loaded at the start of this call.
    m_dataInfo.OwnerName = m_navigator.OwnerName();
}

} // namespace veritan
