#pragma once
// A way to drive the whole program from outside without a person at the keyboard, for end-to-end tests
// (e.g. killing a real process after marks and starting it again). Nothing of it is active unless the
// environment variable VERITAN_DRIVE_READ is set:
//
//   VERITAN_DRIVE_READ=DIR       read this deliverable at start instead of showing the set-up wizard
//   VERITAN_DRIVE_OWNER=N        ordering-organisation type (default 1); the first candidate standard
//   VERITAN_DRIVE_MARKS=LIST     after the read, set marks: lines "PATH=STATE[:COMMENT]", PATH an entity
//                                path (model/EntityPath.h), STATE 0, 1 or 2
//   VERITAN_DRIVE_RESTORE=yes|no the answer to the restore question (default yes)
//
// Until the marks are set, every message box is answered without showing (Yes where offered, else its
// default) and its text is written to stdout as "message: TEXT", and modal dialogs are accepted. Then the
// history is written as "history: STATE<TAB>NAME<TAB>FOLDER<TAB>COMMENT" lines followed by "ready", and the
// program goes on as usual (boxes and dialogs show again).

namespace veritan {

class TfrmMain;

// Sets the drive up when VERITAN_DRIVE_READ is set; returns whether it did.
bool installTestDrive(TfrmMain& main);

} // namespace veritan
