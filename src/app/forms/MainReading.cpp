// The main window's reading sequences: the construction switch, the refresh from another medium and the
// binder import, with everything refreshed after them (tree, views, caption, status bar, commands).

#include "forms/MainWindow.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "dialogs/FolderChecks.h"
#include "dialogs/ReaderProgress.h"
#include "dialogs/SelBookDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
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

} // namespace

// The wait cursor for the duration of a scope; it can be lifted while a question is asked.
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

namespace {

Hourglass* g_hourglass = nullptr;

} // namespace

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
    ReadDeliverable(setUp);
    return true;
}

void TfrmMain::enableCommandsForData() {
    if (!m_commandsEnabled) {
        m_commandsEnabled = true;
        setCommandsEnabled(true);
    }
}

void TfrmMain::setBusy(bool busy) {
    // The menus and panels are disabled rather than the window itself, so that the prompts shown over it
    // during a read stay usable.
    menuBar()->setEnabled(!busy);
    centralWidget()->setEnabled(!busy);
}

void TfrmMain::discardData() {
    for (TfrmViewBase* v : m_views)
        if (v)
            v->hide();
    m_pnlInspectState->hide();
    closeBottomPages();
    if (const auto& closed = TAppServices::instance().deliverableClosed)
        closed();
    QApplication::processEvents();
    DiscardXMLContainer();
    removeTree(WorkFolder());
    if (TAppServices::instance().closeViewer)
        TAppServices::instance().closeViewer();
    setBusy(true);
    m_tree->ClearTree();
    if (const auto& close = TAppServices::instance().closeRelationViews)
        close();
    if (HasInspectData() && m_stateHandler)
        UnregisterFromTree(InspectData().ConstructionFolder(), m_stateHandler.get());
    DiscardInspectData();
    EntityObserver().Clear();
}

void TfrmMain::ReadDeliverable(const TSetUpResult& setUp) {
    m_reading = true;
    discardData();

    TReadRequest request;
    request.DataRoot = setUp.DataPath;
    request.OwnerType = setUp.OwnerType;
    request.Book.Assign(setUp.Book);
    request.Merged = setUp.Merged;
    if (const auto& toCopy = TAppServices::instance().viewerToCopy)
        request.ViewerProgram = toCopy().toStdString();

    m_progress = new TfrmReaderProgress(this);
    m_progress->showCentred();
    QApplication::processEvents();
    {
        Hourglass hourglass;
        g_hourglass = &hourglass;
        TReadCallbacks callbacks = progressCallbacks(hourglass);
        callbacks.OnSetMax = [this](int steps) { m_progress->setMaximum(steps); };
        callbacks.OnNextMedium = [this](int number, std::string& root) { return askNextMedium(number, root); };
        ReadConstruction(InspectData(), request, callbacks);
        g_hourglass = nullptr;
    }
    m_progress->close();
    m_progress->deleteLater();
    m_progress = nullptr;

    m_dataLoaded = true;
    afterRead();
    updateCaption();

    setBusy(false);
    m_reading = false;
    QApplication::processEvents();
    AppliedStandardsCommand();

    updateStatusBar();
    updateRefreshCommand();
    updatePhotoCommand();
    updateBinderCommand();
    if (const auto& deliverableRead = TAppServices::instance().deliverableRead)
        deliverableRead(this);
}

TReadCallbacks TfrmMain::progressCallbacks(Hourglass& hourglass) {
    TReadCallbacks callbacks;
    callbacks.OnFolder = [this](const std::string& name) { m_progress->showFolder(qs(name)); };
    callbacks.OnProgress = [this](int total) { m_progress->setPosition(total); };
    callbacks.OnSelectStandard = [this](const TBooks& candidates) { return chooseStandard(candidates); };
    // What was read so far stays and is shown; the user learns why the rest is missing.
    callbacks.OnError = [this, &hourglass](const std::exception& e) {
        hourglass.off();
        showError(this, qs(e.what()));
        hourglass.on();
    };
    return callbacks;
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

TBook TfrmMain::chooseStandard(const TBooks& candidates) {
    TBooks copy;
    copy.Assign(candidates);
    const TDataInfo& info = InspectData().DataInfo();
    const bool lift = g_hourglass != nullptr;
    if (lift)
        g_hourglass->off();
    TBook chosen = ChooseStandard(copy, info.Books, OwnerDataFolder(info.OwnerType).string(),
                                  [this](const TBooks& c) { return SelectBook(this, c); });
    if (lift)
        g_hourglass->on();
    return chosen;
}

// ---- next medium ---------------------------------------------------------------------------------

bool TfrmMain::askNextMedium(int number, std::string& dataRoot) {
    if (g_hourglass)
        g_hourglass->off();
    const std::string indexName = InspectData().ConstructionFolder().Property.XMLName;
    bool accepted = false;
    for (;;) {
        const MsgButton b = showMessage(
            this, {MsgKind::Confirmation,
                   QString::number(number) + QStringLiteral(" 枚目のメディアをセットしてください。"),
                   {MsgButton::Ok, MsgButton::Cancel, MsgButton::Custom},
                   MsgButton::Ok,
                   QStringLiteral("フォルダ選択")});
        if (b == MsgButton::Ok) {
            accepted = true;
            break;
        }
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
            accepted = true;
            break;
        }
        if (showMessage(this, {MsgKind::Warning,
                               QStringLiteral("全てのメディアが読み込まれていません。\r\n\r\n"
                                              "このメディア以降のデータ読み込みを中止しますか？"),
                               {MsgButton::Yes, MsgButton::No},
                               MsgButton::No,
                               {}}) == MsgButton::Yes)
            break;
    }
    // The read sequence stores the data root and copies the medium's binder file.
    if (g_hourglass)
        g_hourglass->on();
    return accepted;
}

// ---- refresh -------------------------------------------------------------------------------------

void TfrmMain::RefreshCommand() {
    if (m_reading || !m_dataLoaded)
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
    EntityObserver().Clear();

    m_progress = new TfrmReaderProgress(this);
    m_progress->setMaximum(construction.ProgressCount());
    m_progress->showCentred();
    QApplication::processEvents();
    {
        Hourglass hourglass;
        g_hourglass = &hourglass;
        RefreshConstruction(InspectData(), progressCallbacks(hourglass));
        g_hourglass = nullptr;
    }
    m_progress->close();
    m_progress->deleteLater();
    m_progress = nullptr;

    afterRead();
    if (m_searchPage)
        m_searchPage->RefreshView();
    else if (m_historyPage)
        m_historyPage->RefreshView();
    finish();
    updateStatusBar();
    updatePhotoCommand();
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
