#pragma once
// Windows and tools that the main window uses but that come from other parts of the program: the bottom
// pages (search, inspection history), the history export asked for before data is discarded, the checking
// program's set-up and the photo viewer. Each is registered here by the part that provides it, so the main
// window never names them. Whatever is not registered is simply not available (its command is disabled).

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

    // The history output in its save-on-exit mode; true only when the output was made.
    std::function<bool(QWidget* parent)> exportHistoryOnExit;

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
