#pragma once
// The photo viewer seen from the main window: finding the program, checking its version, starting it on
// the deliverable's photo folder, recognising it while it runs and closing it again. On Windows a viewer
// is recognised by its window title (also one the user started); elsewhere by the process this program
// started, which is also how it is closed.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class QWidget;

namespace veritan {

class TPhotoViewer : public QObject {
    Q_OBJECT
public:
    static TPhotoViewer& instance();
    ~TPhotoViewer() override;

    // Full path of the viewer program, or empty (the deliverable, the viewer's installation folders and
    // the program folder are looked at; our own viewer beside the executables comes last).
    QString LocateViewer() const;
    // The located viewer when it must be copied into the work folder before a read (a viewer found
    // outside the program folder); empty for ours, which runs from the program folder.
    QString ViewerToCopy() const;
    // The program exists and meets the version the deliverable needs (ours always does).
    bool ViewerVersionOK(const QString& path) const;
    // A running viewer exists; it is remembered for ActivateViewer.
    bool FindViewerWindow();
    void ActivateViewer();
    // Starts the viewer on the deliverable's photo folder, or explains why not.
    void StartViewer(QWidget* parent);
    // Closes a running viewer when this program has started one.
    void CloseViewer();
    // The explanation when the photo management file is not on the inserted medium.
    QString MissingPhotoMessage() const;

    bool ViewerStarted() const { return m_started; }
    // The process of the viewer started last (null before the first start).
    QProcess* process() const { return m_process; }

    // Tests: the folder where our own viewer is looked for (empty: the executable's folder).
    static void setProgramFolderForTesting(const QString& folder);

private:
    TPhotoViewer() = default;
    QString programFolder() const;

    QPointer<QProcess> m_process;
    quintptr m_window = 0;
    bool m_started = false;
};

// Puts the viewer's operations into the main window's services.
void RegisterPhotoViewerServices();

} // namespace veritan
