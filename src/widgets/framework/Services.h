#pragma once
// Windows and tools that the main window uses but that come from other parts of the program: the bottom
// pages (search, inspection history), the history export asked for before data is discarded, the checking
// program's set-up and the photo viewer. The program wires them once at start-up (WireAppServices, above
// the windows), so the main window never names them. Whatever is not wired is simply not available (its
// command is disabled).

#include <QString>

#include <functional>

class QWidget;

namespace veritan {

class TEdlDocument;
class TForm;

struct TAppServices {
    static TAppServices& instance();

    // The bottom pages; a page asks to be closed through TForm::closeRequested.
    std::function<TForm*()> createSearchPage;
    std::function<TForm*()> createHistoryPage;
    std::function<TForm*()> createCheckPage;
    // The tree is about to change under a read of another medium or new binder information: work in the
    // background on the tree stops first.
    std::function<void()> treeChanging;

    // The history output in its save-on-exit mode; true only when the output was made.
    std::function<bool(QWidget* parent)> exportHistoryOnExit;

    // The journal of unsaved marks: after every read into the tree, after a whole deliverable was read
    // (the restore offer), and when the data goes after the unsaved-history question allowed it.
    std::function<void()> treeRead;
    std::function<void(QWidget* parent)> deliverableRead;
    std::function<void()> deliverableClosed;

    // The checking program's set-up: shows the current path, returns the chosen one (or the current one).
    std::function<QString(QWidget* parent, const QString& current)> setUpCheckSystem;

    // The relation view of a document (the document list's "関連資料" button).
    std::function<void(QWidget* parent, TEdlDocument* document)> openRelationView;
    // Closes every relation window before the data they show is discarded.
    std::function<void()> closeRelationViews;

    // The photo viewer.
    std::function<QString()> locateViewer; // full path, or empty when there is none
    // The viewer to copy into the work folder before a read (one found outside the program folder), or empty.
    std::function<QString()> viewerToCopy;
    std::function<bool(const QString& path)> viewerVersionOK;
    std::function<bool()> findViewerWindow;
    std::function<void()> activateViewer;
    std::function<void(QWidget* parent)> startViewer;
    std::function<void()> closeViewer;
};

} // namespace veritan
