#pragma once
// The window's side of the journal of unsaved marks: one journal per deliverable read, fed by a handler on
// every entity, offered for restoring when the same deliverable is read again after a crash or a kill.

class QWidget;

namespace veritan {

// After every read into the tree (a first read, a refresh, a binder file): the journal of the deliverable
// now loaded follows every entity (its identity is fixed at the first read: data root and top
// management file).
void JournalTreeRead();

// After a whole deliverable was read: when an earlier run left marks of it unsaved, asks
// "前回保存されていない検査内容があります。復元しますか？"; Yes replays them through the entities, No
// drops them.
void OfferJournalRestore(QWidget* parent);

// The marks were saved as CSV: the journal has served.
void ClearInspectJournal();

// The data goes (close or construction switch, after the unsaved-history question allowed it): the
// journal is cleared, since its marks were saved, deliberately dropped or never made.
void CloseInspectJournal();

} // namespace veritan
