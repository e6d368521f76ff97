// The main window's reading sequences: the construction switch, the refresh from another medium and the
// binder import, with everything refreshed after them (tree, views, caption, status bar, commands).

#include "forms/MainWindow.h"

#include "base/Errors.h"
#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "dialogs/FolderChecks.h"
#include "dialogs/ReaderProgress.h"
#include "dialogs/SelBookDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
#include "framework/WorkRunner.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "framework/MultiFormContainer.h"
#include "framework/Services.h"
#include "framework/ViewBase.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "reading/BinderReader.h"
#include "reading/DeliveredDataReader.h"
#include "reading/MediaMerge.h"
#include "reading/ReadSequence.h"
#include "reading/XmlContainer.h"
#include "standards/DataInfo.h"
#include "standards/OwnerData.h"
#include "standards/StructureManager.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace veritan {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A file of the folder by name, matched without regard to case.
std::optional<fs::path> fileInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty())
        return std::nullopt;
    return PathResolver(folder).resolve(name);
}

fs::path workFile(const std::string& name) {
    return WorkFolder() / name;
}

// The wait cursor while a read runs; lifted while a question is put to the user.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    void off() {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }
    void on() {
        if (!m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }

private:
    bool m_on = true;
};

std::unique_ptr<Hourglass> g_hourglass;

// Runs a question to the user with the hourglass lifted.
template <class F> auto withoutHourglass(F&& question) {
    if (g_hourglass)
        g_hourglass->off();
    struct Restore {
        ~Restore() {
            if (g_hourglass)
                g_hourglass->on();
        }
    } restore;
    return question();
}

} // namespace

// What one read or refresh works on, shared by the window and the read's thread. The thread touches it
// only until it ends; the window reads the outcome only after that (finished() of the runner).
struct TfrmMain::ReadJob {
    bool refresh = false;
    // A full read builds data and documents of its own, taken over as the current ones when it ends
    // and freed on the read's thread when it was stopped.
    std::unique_ptr<TInspectData> data;
    std::unique_ptr<TXMLContainer> container;
    bool cancelled = false;
    std::string error; // an error that ended the read (what was read so far stays)
};

// ---- construction switch -------------------------------------------------------------------------

bool TfrmMain::ConstructionSwitch() {
    if (m_reading)
        return false;
    if (InspectData().DataInfo().Merged)
        showMergedNotice();

    TSetUpResult setUp;
    const bool proceed = ShowSetUpMedia(this, setUp);
    if (!proceed) {
        if (!m_dataLoaded)
            setCommandsEnabled(false);
        return false;
    }
    enableCommandsForData();
    return ReadDeliverable(setUp);
}

void TfrmMain::enableCommandsForData() {
    if (!m_commandsEnabled) {
        m_commandsEnabled = true;
        setCommandsEnabled(true);
    }
}

void TfrmMain::setBusy(bool busy) {
    // The menus and panels are disabled rather than the window itself, so that the prompts shown over it
    // during a read stay usable. Shortcuts reach an action past a disabled menu bar: every action of the
    // window waits as well. The actions' states are taken before the menu bar changes, which sets the
    // menus' own actions to its state.
    if (busy) {
        if (m_actionsBeforeBusy.empty())
            for (QAction* a : findChildren<QAction*>()) {
                m_actionsBeforeBusy.emplace_back(a, a->isEnabled());
                a->setEnabled(false);
            }
        menuBar()->setEnabled(false);
        centralWidget()->setEnabled(false);
    } else {
        menuBar()->setEnabled(true);
        centralWidget()->setEnabled(true);
        for (const auto& [action, enabled] : m_actionsBeforeBusy)
            if (action)
                action->setEnabled(enabled);
        m_actionsBeforeBusy.clear();
    }
}

void TfrmMain::discardData() {
    closeBottomPages();
    if (const auto& closed = TAppServices::instance().deliverableClosed)
        closed();
    letGoOfTree();
    if (HasInspectData() && m_stateHandler)
        UnregisterFromTree(InspectData().ConstructionFolder(), m_stateHandler.get());
    DiscardInspectData();
    DiscardXMLContainer();
    removeTree(WorkFolder());
    if (TAppServices::instance().closeViewer)
        TAppServices::instance().closeViewer();
    setBusy(true);
    // The window repaints while the next read runs: it names no deliverable meanwhile.
    updateCaption();
    updateStatusBar();
}

void TfrmMain::showProgressWindow(int maximum, bool stoppable) {
    m_progress = new TfrmReaderProgress(this);
    m_progress->setMaximum(maximum);
    m_progress->btnStop()->setVisible(stoppable);
    connect(m_runner, &TWorkRunner::maximumChanged, m_progress, &TfrmReaderProgress::setMaximum);
    connect(m_runner, &TWorkRunner::folderChanged, m_progress, &TfrmReaderProgress::showFolder);
    connect(m_runner, &TWorkRunner::positionChanged, m_progress, &TfrmReaderProgress::setPosition);
    connect(m_progress, &TfrmReaderProgress::stopRequested, m_runner, &TWorkRunner::requestStop);
    m_progress->showCentred();
    g_hourglass = std::make_unique<Hourglass>();
}

TReadCallbacks TfrmMain::readCallbacks(const TInspectData& target) {
    TWorkRunner* runner = m_runner;
    TReadCallbacks callbacks;
    callbacks.Cancel = runner->cancelFlag();
    callbacks.OnSetMax = [runner](int steps) { runner->reportMaximum(steps); };
    callbacks.OnFolder = [runner](const std::string& name) { runner->reportFolder(qs(name)); };
    callbacks.OnProgress = [runner](int total) { runner->reportPosition(total); };
    // The read waits for the answer, so the window may look at its data meanwhile.
    callbacks.OnSelectStandard = [this, runner, &target](const TBooks& candidates) {
        return runner->ask<TBook>([this, &candidates, &target] { return chooseStandard(candidates, target); },
                                  candidates.Items(0));
    };
    // What was read so far stays and is shown; the user learns why the rest is missing.
    callbacks.OnError = [this, runner](const std::exception& e) {
        const QString text = qs(e.what());
        runner->ask<bool>(
            [this, text] {
                withoutHourglass([&] { showError(this, text); });
                return true;
            },
            true);
    };
    return callbacks;
}

bool TfrmMain::ReadDeliverable(const TSetUpResult& setUp) {
    if (m_reading || m_runner->running())
        return false; // one read at a time
    m_reading = true;
    discardData();

    TReadRequest request;
    request.DataRoot = setUp.DataPath;
    request.OwnerType = setUp.OwnerType;
    request.Book.Assign(setUp.Book);
    request.Merged = setUp.Merged;
    if (const auto& toCopy = TAppServices::instance().viewerToCopy)
        request.ViewerProgram = toCopy().toStdString();

    // Made here, so that nothing process-wide is created on the read's thread.
    auto job = std::make_shared<ReadJob>();
    job->data = std::make_unique<TInspectData>();
    job->container = std::make_unique<TXMLContainer>();
    m_job = job;

    showProgressWindow(1, true);
    TReadCallbacks callbacks = readCallbacks(*job->data);
    TWorkRunner* runner = m_runner;
    ReadJob* reading = job.get();
    callbacks.OnNextMedium = [this, runner, reading](int number, std::string& dataRoot) {
        // Taken on the read's thread, before the question: the tree is the read's until it ends.
        const std::string indexName = reading->data->ConstructionFolder().Property.XMLName;
        auto [accepted, root] = runner->ask<std::pair<bool, std::string>>(
            [this, number, indexName, dataRoot] {
                std::string root = dataRoot;
                const bool accepted = askNextMedium(number, indexName, root);
                return std::make_pair(accepted, root);
            },
            {false, dataRoot});
        dataRoot = root;
        return accepted;
    };
    m_runner->start([job, request, callbacks] {
        TPrivateTreeScope unseen; // no window knows this tree before the read has ended
        try {
            ReadConstruction(*job->data, *job->container, request, callbacks);
        } catch (const EOperationCancelled&) {
            job->cancelled = true;
        } catch (const std::exception& e) {
            job->error = e.what();
        }
        if (job->cancelled) {
            job->data.reset();
            job->container.reset();
        }
    });
    return true;
}

void TfrmMain::readEnded() {
    const std::shared_ptr<ReadJob> job = std::move(m_job);
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    g_hourglass.reset();
    if (!job)
        return;
    if (job->refresh)
        refreshEnded(*job);
    else
        deliverableReadEnded(*job);
    if (m_closeWhenRead) {
        m_closeWhenRead = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfrmMain::deliverableReadEnded(ReadJob& job) {
    if (job.cancelled) {
        // Stopped: nothing of it is shown. The window is as before any read, the switch command ready.
        removeTree(WorkFolder());
        m_dataLoaded = false;
        setBusy(false);
        m_commandsEnabled = false;
        setCommandsEnabled(false);
        updateCaption();
        updateStatusBar();
        m_reading = false;
        Q_EMIT readFinished(false);
        return;
    }
    InstallXMLContainer(std::move(job.container));
    InstallInspectData(std::move(job.data));
    if (!job.error.empty())
        showError(this, qs(job.error));

    m_dataLoaded = true;
    // The actions get back their states first: showing the tree and its view sets some of them anew.
    setBusy(false);
    afterRead();
    updateCaption();

    m_reading = false;
    AppliedStandardsCommand();

    updateStatusBar();
    updateRefreshCommand();
    updatePhotoCommand();
    updateBinderCommand();
    if (const auto& deliverableRead = TAppServices::instance().deliverableRead)
        deliverableRead(this);
    Q_EMIT readFinished(true);
}

void TfrmMain::afterRead() {
    TConstructionFolder& construction = InspectData().ConstructionFolder();
    if (m_stateHandler)
        RegisterOnTree(construction, m_stateHandler.get());
    m_tree->SetConstructionFolder(&construction);
    m_tree->show();
    RealignChildren(m_tree);
    m_tree->AttachStateHandler();
    SelectView(1);
    for (TfrmViewBase* v : m_views)
        if (v)
            v->ReloadParts();
    if (m_inspectState)
        m_inspectState->RefreshView();
    InspectData().History().Attach();
    if (const auto& treeRead = TAppServices::instance().treeRead)
        treeRead();
    // The tree is visible already, so its show step (selecting the construction folder) is run here.
    m_tree->ShowTree();
}

TBook TfrmMain::chooseStandard(const TBooks& candidates, const TInspectData& data) {
    TBooks copy;
    copy.Assign(candidates);
    const TDataInfo& info = data.DataInfo();
    return withoutHourglass([&] {
        return ChooseStandard(copy, info.Books, OwnerDataFolder(info.OwnerType).string(),
                              [this](const TBooks& c) { return SelectBook(this, c); });
    });
}

// ---- next medium ---------------------------------------------------------------------------------

// The read sequence stores the data root it gives back and copies that medium's binder file.
bool TfrmMain::askNextMedium(int number, const std::string& indexName, std::string& dataRoot) {
    return withoutHourglass([&] {
        for (;;) {
            const MsgButton b = showMessage(
                this, {MsgKind::Confirmation,
                       QString::number(number) + QStringLiteral(" 枚目のメディアをセットしてください。"),
                       {MsgButton::Ok, MsgButton::Cancel, MsgButton::Custom},
                       MsgButton::Ok,
                       QStringLiteral("フォルダ選択")});
            if (b == MsgButton::Ok)
                return true;
            if (b == MsgButton::Custom) {
                TSelectFolderDialog dialog(this);
                dialog.Options = sfCanSelectReadOnly;
                dialog.Path = qs(dataRoot);
                dialog.OnSelectFolder = [&indexName](QObject*, const QString& path, bool& ok) {
                    ok = ok && fileInFolder(path.toStdString(), indexName).has_value();
                };
                if (!dialog.Execute())
                    continue;
                const std::string chosen = withTrailingSeparator(dialog.Path.toStdString());
                const auto mine = fileInFolder(WorkFolder().string(), indexName);
                const auto theirs = fileInFolder(chosen, indexName);
                if (mine && theirs && SameDeliverable(*mine, *theirs))
                    dataRoot = chosen;
                else
                    showInformation(this, QStringLiteral("読み込まれている XML データが異なります。\r\n\r\n"
                                                         "別の成果品データを指定してください。"));
                return true;
            }
            if (showMessage(this, {MsgKind::Warning,
                                   QStringLiteral("全てのメディアが読み込まれていません。\r\n\r\n"
                                                  "このメディア以降のデータ読み込みを中止しますか？"),
                                   {MsgButton::Yes, MsgButton::No},
                                   MsgButton::No,
                                   {}}) == MsgButton::Yes)
                return false;
        }
    });
}

// ---- refresh -------------------------------------------------------------------------------------

void TfrmMain::RefreshCommand() {
    if (m_reading || !m_dataLoaded || m_runner->running())
        return;
    m_reading = true;
    setBusy(true);
    auto finish = [this] {
        setBusy(false);
        m_reading = false;
    };
    TDataInfo& info = InspectData().DataInfo();
    const TDriveQuery& drives = SystemDrives();
    if (drives.IsRemovable(info.DataPath)) {
        while (drives.FreeSpace(info.DataPath) < 0) {
            if (showMessage(
                    this, {MsgKind::Warning,
                           QStringLiteral("メディアが挿入されていないか、デバイスの準備ができていません。\r\n"
                                          "メディアを確認してください。"),
                           {MsgButton::Abort, MsgButton::Retry},
                           MsgButton::Retry,
                           {}}) == MsgButton::Abort)
                return finish();
        }
    } else {
        TSelectFolderDialog dialog(this);
        dialog.Options = sfCanSelectReadOnly;
        dialog.Path = qs(info.DataPath);
        if (!dialog.Execute())
            return finish();
        info.DataPath = withTrailingSeparator(dialog.Path.toStdString());
    }

    TConstructionFolder& construction = InspectData().ConstructionFolder();
    const std::string indexName = construction.Property.XMLName;
    const auto mine = fileInFolder(WorkFolder().string(), indexName);
    const auto theirs = fileInFolder(info.DataPath, indexName);
    if (!mine || !theirs || !SameDeliverable(*mine, *theirs)) {
        showInformation(this, QStringLiteral("読み込まれている XML データが異なります。\r\n\r\n"
                                             "別の成果品データを指定してください。"));
        return finish();
    }
    if (const auto& changing = TAppServices::instance().treeChanging)
        changing();
    // The medium is read into the tree on the read's thread: until it has ended no window may look at
    // the tree, so every view lets go of it (afterRead gives it back). The medium read only adds
    // entities; the binder information, which frees some, is applied here afterwards.
    letGoOfTree();
    m_bottomWasVisible = m_pnlBottom->isVisible();
    m_pnlBottom->hide();

    auto job = std::make_shared<ReadJob>();
    job->refresh = true;
    m_job = job;
    // A medium half read cannot be taken back out of the tree: a refresh runs to its end.
    showProgressWindow(construction.ProgressCount(), false);
    const TReadCallbacks callbacks = readCallbacks(InspectData());
    TInspectData* data = &InspectData();
    TXMLContainer* container = &XMLContainer();
    m_runner->start([job, data, container, callbacks] {
        try {
            RefreshMedium(*data, *container, callbacks);
        } catch (const std::exception& e) {
            job->error = e.what();
        }
    });
}

void TfrmMain::refreshEnded(ReadJob& job) {
    if (!job.error.empty())
        showError(this, qs(job.error));
    TReadCallbacks callbacks;
    callbacks.OnError = [this](const std::exception& e) { showError(this, qs(e.what())); };
    ApplyBinderInformation(InspectData(), callbacks);

    setBusy(false);
    afterRead();
    m_pnlBottom->setVisible(m_bottomWasVisible);
    if (m_searchPage)
        m_searchPage->RefreshView();
    else if (m_historyPage)
        m_historyPage->RefreshView();
    m_reading = false;
    updateStatusBar();
    updatePhotoCommand();
    Q_EMIT readFinished(true);
}

// ---- binder information --------------------------------------------------------------------------

void TfrmMain::ImportBinderCommand() {
    if (m_reading || !m_dataLoaded)
        return;
    QString chosen;
    for (;;) {
        QFileDialog dialog(this, QStringLiteral("バインダ情報ファイル取り込み"),
                           qs(InspectData().DataInfo().DataPath));
        dialog.setObjectName(QStringLiteral("dlgOpenBinder"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("バインダ情報ファイル(*.XML *.xml)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        chosen = dialog.selectedFiles().first();
        if (QFileInfo(chosen).isFile())
            break;
        showWarning(this, QStringLiteral("BINDER.XML\r\nファイルが見つかりません。\r\n"
                                         "指定したファイル名が正しいかどうか確認してください。"));
    }
    TXMLBinderReader reader;
    try {
        reader.LoadFromFile(chosen.toStdString());
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
        return;
    }
    if (std::string(reader.DocumentElement().name()) != "BinderData") {
        showInformation(this, QStringLiteral("バインダ情報ファイルではありません。\r\n\r\n"
                                             "バインダ情報ファイルを選択してください。"));
        return;
    }
    copyFileOverwrite(chosen.toStdString(), workFile("BINDER.XML"));
    if (const auto& changing = TAppServices::instance().treeChanging)
        changing();
    EntityObserver().Clear();
    try {
        reader.Apply(InspectData().ConstructionFolder());
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
    }
    afterRead();
    m_tree->setFocus();
}

// ---- status, caption and command state -----------------------------------------------------------

void TfrmMain::updateStatusBar() {
    const pugi::xml_node root = InspectData().ConstructionFolder().Node;
    const int number = MediaNumberOf(root);
    const int count = MediaCountOf(root);
    auto text = [](int v) { return v < 0 ? QStringLiteral("?") : QString::number(v); };
    m_stbMedia->setText(QStringLiteral("メディア番号：%1 / %2      ").arg(text(number), text(count)));
}

void TfrmMain::updateRefreshCommand() {
    const bool several = MediaCountOf(InspectData().ConstructionFolder().Node) > 1;
    m_miRefresh->setEnabled(several);
    m_tbnRefresh->setEnabled(several);
}

bool TfrmMain::photoManagementFileExists() const {
    const std::string& root = InspectData().DataInfo().DataPath;
    return !root.empty() && PathResolver(root).fileExists("Photo\\Photo.XML");
}

void TfrmMain::updatePhotoCommand() {
    const TEdlFolder* photo = InspectData().ConstructionFolder().FindFolder("PHOTO");
    const bool visible = photo && photo->Visible;
    m_miPhoto->setVisible(visible);
    m_miPhotoSeparator->setVisible(visible);
    m_tbnPhoto->setVisible(visible);
    m_tbnPhotoSeparator->setVisible(visible);

    const TAppServices& s = TAppServices::instance();
    const TDataInfo& info = InspectData().DataInfo();
    const QString viewer = s.locateViewer ? s.locateViewer() : QString();
    bool enabled = visible && photo->Property.structureCode() == 8 && !viewer.isEmpty() &&
                   QFileInfo(viewer).isFile() && !info.PhotoMedia.empty();
    const bool exempt = info.Books.FindByKind(28) || info.Books.FindByKind(29);
    if (enabled && !exempt)
        enabled = s.viewerVersionOK && s.viewerVersionOK(viewer);
    m_miPhoto->setEnabled(enabled);
    m_tbnPhoto->setEnabled(enabled);
}

void TfrmMain::updateBinderCommand() {
    const TDataInfo& info = InspectData().DataInfo();
    m_miBinder->setVisible(!info.Books.empty() && IsBinderCapable(info.Books.Items(0).Kind));
}

void TfrmMain::updateCaption() {
    const TDataInfo& info = InspectData().DataInfo();
    if (info.Books.empty()) {
        setWindowTitle(QStringLiteral("Veritan"));
        return;
    }
    const TBook& book = info.Books.Items(0);
    setWindowTitle(QStringLiteral("%1 【 %2[ %3 %4 ] 】")
                       .arg(QStringLiteral("Veritan"), qs(info.OwnerName), qs(book.Name), qs(book.History)));
}

void TfrmMain::showMergedNotice() {
    const std::string& root = InspectData().DataInfo().DataPath;
    fs::path p(root);
    if (!p.has_filename())
        p = p.parent_path();
    const QString last = qs(p.filename().string());
    showInformation(
        this, QStringLiteral("結合した成果品データが以下のフォルダに保存されています。\r\n'%1'\r\n\r\n"
                             "結合したデータが不必要な場合は、検査終了後に '%2' フォルダを削除してください。")
                  .arg(qs(root), last));
}

} // namespace veritan
