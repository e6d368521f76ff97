/*
 * Connects the widgets to the external photo viewer. It locates the viewer from the deliverable's
 * data path, the registry values and the program folder, checks its version, starts it as a
 * QProcess on the photo folder, and finds, activates or closes it. A single TPhotoViewer serves
 * the whole process, and RegisterPhotoViewerServices puts lambdas that call it into TAppServices.
 * Where windows can be found by title, the window found is kept in m_window; otherwise the state
 * of m_process stands in for it.
 */
#include "framework/PhotoViewerControl.h"

#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "base/SettingsStore.h"
#include "framework/Messages.h"
#include "framework/Platform.h"
#include "framework/Services.h"
#include "inspection/InspectData.h"
#include "reading/MediaMerge.h"
#include "reading/PhotoViewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace veritan {

namespace fs = std::filesystem;

namespace {

// When empty, the program folder is the application's directory.
QString g_programFolderForTesting;

fs::path toPath(const QString& s) {
    return fs::path(s.toStdString());
}
QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// True unless SystemDrives reports the drive as removable or the file system type is a listed
// network type. An empty or unknown type is not in the list, so it counts as fixed.
bool onFixedDrive(const fs::path& file) {
    if (SystemDrives().IsRemovable(file))
        return false;
    const QByteArray type = QStorageInfo(qs(file)).fileSystemType();
    static const QByteArrayList network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p"};
    return !network.contains(type);
}

QStringList titlePrefixes() {
    QStringList prefixes;
    for (const char* prefix : kViewerTitlePrefixes)
        prefixes.append(QString::fromUtf8(prefix));
    return prefixes;
}

// The deliverable's photo folder as it is spelt on disc, with a trailing separator; empty without one.
QString photoFolder() {
    const std::string& root = InspectData().DataInfo().DataPath;
    if (root.empty())
        return {};
    const auto folder = PathResolver(root).resolve("PHOTO");
    // The separator is appended after the conversion, so it matches the native separators of the
    // path.
    return folder ? QDir::toNativeSeparators(qs(*folder)) + QDir::separator() : QString();
}

bool photoManagementFileExists() {
    const std::string& root = InspectData().DataInfo().DataPath;
    // False without a data path; otherwise PathResolver looks for the management file below the
    // root.
    return !root.empty() && PathResolver(root).fileExists("PHOTO\\PHOTO.XML");
}

} // namespace

TPhotoViewer& TPhotoViewer::instance() {
    static TPhotoViewer* viewer = new TPhotoViewer; // lives until exit, like the process it may have started
    return *viewer;
}

TPhotoViewer::~TPhotoViewer() = default;

void TPhotoViewer::setProgramFolderForTesting(const QString& folder) {
    g_programFolderForTesting = folder;
}

QString TPhotoViewer::programFolder() const {
    return g_programFolderForTesting.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolderForTesting;
}

// Fills a TViewerSearch and hands it to the free LocateViewer. The install folders are read from
// the viewer's registry key with UseAppName off, and the check for fixed drives is passed in as a
// callback. An empty result means no viewer was found.
QString TPhotoViewer::LocateViewer() const {
    TViewerSearch search;
    search.DataRoot = InspectData().DataInfo().DataPath;
    auto installed = CreateExtRegistry("PvwXMLVIEWER");
    installed->UseAppName = false;
    search.LastInsFolder = installed->ReadString("LastInsFolder", "");
    search.InsFolder = installed->ReadString("InsFolder", "");
    search.ProgramFolder = toPath(programFolder());
    search.OnFixedDrive = onFixedDrive;
    return qs(veritan::LocateViewer(search));
}

QString TPhotoViewer::ViewerToCopy() const {
    const QString viewer = LocateViewer();
    // The own viewer runs in place, so only a viewer from elsewhere is named for copying.
    return viewer.isEmpty() || IsOwnViewer(toPath(viewer)) ? QString() : viewer;
}

bool TPhotoViewer::ViewerVersionOK(const QString& path) const {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // Any other file passes only when the leading part of its product version meets the minimum
    // for the deliverable's books.
    if (IsOwnViewer(toPath(path)))
        return true; // built and shipped with this program
    const QString version = fileVersionString(path, QStringLiteral("ProductVersion"), true);
    return VersionMeets(LeadingVersion(version.toStdString()), RequiredViewerVersion(InspectData().DataInfo().Books));
}

bool TPhotoViewer::FindViewerWindow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool found = false;
    // Where title search exists, a window whose title starts with one of the prefixes counts as
    // found and is kept for activation and closing. Otherwise only a process that is still running
    // counts, and m_window is left as it was.
    if (canFindWindowsByTitle()) {
        m_window = findTopLevelWindow(titlePrefixes());
        found = m_window != 0;
    } else {
        found = m_process && m_process->state() != QProcess::NotRunning;
    }
    QApplication::restoreOverrideCursor();
    return found;
}

void TPhotoViewer::ActivateViewer() {
    // Without window enumeration the viewer's window cannot be raised from here; it is in front already
    // whenever the window manager gives new windows the focus.
    if (canFindWindowsByTitle())
        activateTopLevelWindow(m_window);
}

QString TPhotoViewer::MissingPhotoMessage() const {
    return QString::fromStdString(veritan::MissingPhotoMessage(InspectData().DataInfo().PhotoMedia));
}

void TPhotoViewer::StartViewer(QWidget* parent) {
    // Without the photo management file, only the missing-photo message is shown and nothing
    // starts.
    if (!photoManagementFileExists()) {
        showInformation(parent, MissingPhotoMessage());
        return;
    }
    const QString folder = photoFolder();
    auto settings = CreateExtRegistry("PvwXMLViewer\\FrmViewer");
    // The photo folder is written to the viewer's settings before the process starts.
    settings->WriteString("Directory", folder.toStdString());

    const QString located = LocateViewer();
    QString program;
    if (!located.isEmpty()) {
        // A viewer from elsewhere runs from its copy in the work folder, so that media can be changed.
        program = IsOwnViewer(toPath(located))
                      ? located
                      : qs(WorkFolder() / ViewerFileName(toPath(located)));
    }
    // A previous process that has finished is scheduled for deletion before a new one is made.
    if (m_process && m_process->state() == QProcess::NotRunning)
        m_process->deleteLater();
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments({folder});
    // The viewer lives on its own: its output is not ours to read.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    // An empty program is checked here too, since start() cannot succeed without a program. The
    // wait is at most 10 s; on failure m_started is left as it was.
    if (program.isEmpty() || !process->waitForStarted(10000)) {
        process->deleteLater();
        showError(parent, QStringLiteral("XMLビューアが起動できませんでした。"));
        return;
    }
    m_process = process;
    m_started = true;
}

void TPhotoViewer::CloseViewer() {
    // Nothing is done unless a start has succeeded; m_started is never reset, so each later call
    // tries again.
    if (!m_started)
        return;
    if (canFindWindowsByTitle()) {
        // Here a close request is posted to the viewer's window, and the call does not wait for
        // the viewer to exit.
        if (FindViewerWindow())
            postCloseToWindow(m_window);
        return;
    }
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Asks the viewer to end, waits up to 3 s, then kills it and waits up to 1 s more.
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void RegisterPhotoViewerServices() {
    TAppServices& s = TAppServices::instance();
    // Each service calls instance() when it runs, so registering does not depend on the viewer
    // being constructed yet.
    auto v = [] () -> TPhotoViewer& { return TPhotoViewer::instance(); };
    s.locateViewer = [v] { return v().LocateViewer(); };
    s.viewerToCopy = [v] { return v().ViewerToCopy(); };
    s.viewerVersionOK = [v](const QString& path) { return v().ViewerVersionOK(path); };
    s.findViewerWindow = [v] { return v().FindViewerWindow(); };
    s.activateViewer = [v] { v().ActivateViewer(); };
    s.startViewer = [v](QWidget* parent) { v().StartViewer(parent); };
    s.closeViewer = [v] { v().CloseViewer(); };
}

} // namespace veritan
