#include "forms/InspectJournalKeeper.h"

#include "framework/Messages.h"
#include "inspection/InspectData.h"
#include "inspection/InspectJournal.h"
#include "model/ChangeEvents.h"

#include <memory>

namespace veritan {

namespace {

// One journal for the construction folder now read. When that folder is freed (the data discarded
// without a close, as a crash-free test run does) the keeper lets go of it, keeping the file.
struct Keeper : TEntityFreedListener {
    std::unique_ptr<TInspectJournal> journal;
    std::unique_ptr<TJournalChangeEventHandler> handler;
    TConstructionFolder* folder = nullptr;

    Keeper() { AddEntityFreedListener(this); }
    void EntityFreed(TCustomEntity* entity) override {
        if (folder && entity == static_cast<TCustomEntity*>(folder)) {
            folder = nullptr;
            handler.reset();
            journal.reset();
        }
    }
};

Keeper& keeper() {
    // Never freed: entities may be freed at process exit after static destruction began.
    static Keeper* k = new Keeper;
    return *k;
}

} // namespace

void JournalTreeRead() {
    Keeper& k = keeper();
    TInspectData& data = InspectData();
    TConstructionFolder& folder = data.ConstructionFolder();
    if (!k.journal || k.folder != &folder) {
        k.handler.reset();
        k.journal = std::make_unique<TInspectJournal>(JournalFolder(), data.DataInfo().DataPath,
                                                      folder.Property.XMLName);
        k.handler = std::make_unique<TJournalChangeEventHandler>(*k.journal);
        k.folder = &folder;
    }
    RegisterOnTree(folder, k.handler.get());
}

void OfferJournalRestore(QWidget* parent) {
    Keeper& k = keeper();
    if (!k.journal || !k.journal->HasPending())
        return;
    const MsgButton answer = showMessage(
        parent, {MsgKind::Confirmation,
                 QString::fromUtf8(JournalRestoreQuestion.data(), static_cast<int>(JournalRestoreQuestion.size())),
                 {MsgButton::Yes, MsgButton::No},
                 MsgButton::Yes,
                 {}});
    if (answer == MsgButton::Yes)
        k.journal->Replay(InspectData().ConstructionFolder());
    else
        k.journal->Clear();
}

void ClearInspectJournal() {
    if (keeper().journal)
        keeper().journal->Clear();
}

void CloseInspectJournal() {
    Keeper& k = keeper();
    if (k.journal) {
        if (HasInspectData() && k.folder == &InspectData().ConstructionFolder())
            UnregisterFromTree(*k.folder, k.handler.get());
        k.journal->Clear();
    }
    k.handler.reset();
    k.journal.reset();
    k.folder = nullptr;
}

} // namespace veritan
