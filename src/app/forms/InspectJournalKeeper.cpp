#include "forms/InspectJournalKeeper.h"

#include "framework/Messages.h"
#include "inspection/InspectData.h"
#include "inspection/InspectJournal.h"
#include "model/ChangeEvents.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <memory>

namespace veritan {

namespace {

// One journal for the construction folder now read. When that folder is freed (the data discarded
// without a close, as a crash-free test run does) the keeper lets go of it, keeping the file.
struct Keeper : TEntityFreedListener {
    std::unique_ptr<TInspectJournal> journal;
    std::unique_ptr<TJournalChangeEventHandler> handler;
    TConstructionFolder* folder = nullptr;
    QPointer<QWidget> window; // the main window, for the failure notice
    QTimer* retry = nullptr;  // while writing fails, tries again now and then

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

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QLabel* statusLabel(bool create) {
    Keeper& k = keeper();
    QWidget* w = k.window ? k.window->window() : QApplication::activeWindow();
    auto* main = qobject_cast<QMainWindow*>(w);
    if (!main)
        return nullptr;
    auto* label = main->statusBar()->findChild<QLabel*>(QStringLiteral("stbJournal"));
    if (!label && create) {
        label = new QLabel(main->statusBar());
        label->setObjectName(QStringLiteral("stbJournal"));
        label->setStyleSheet(QStringLiteral("color: #c00000;"));
        main->statusBar()->addPermanentWidget(label);
    }
    return label;
}

// Writing the journal failed (a full disk): the inspector is told once, the status bar keeps saying it,
// and the journal is written again as soon as it can be.
void writeFailed() {
    Keeper& k = keeper();
    if (QLabel* label = statusLabel(true)) {
        label->setText(qs(JournalFailedStatus));
        label->show();
    }
    if (!k.retry) {
        k.retry = new QTimer;
        k.retry->setInterval(5000);
        QObject::connect(k.retry, &QTimer::timeout, [] {
            Keeper& kk = keeper();
            if (kk.journal)
                kk.journal->Retry();
            else
                kk.retry->stop();
        });
    }
    k.retry->start();
    showWarning(k.window ? k.window.data() : QApplication::activeWindow(), qs(JournalFailedMessage));
}

void writeRecovered() {
    Keeper& k = keeper();
    if (k.retry)
        k.retry->stop();
    if (QLabel* label = statusLabel(false)) {
        label->clear();
        label->hide();
    }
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
        k.journal->OnWriteFailed = writeFailed;
        k.journal->OnWriteRecovered = writeRecovered;
        k.folder = &folder;
    }
    RegisterOnTree(folder, k.handler.get());
}

void OfferJournalRestore(QWidget* parent) {
    Keeper& k = keeper();
    k.window = parent;
    if (!k.journal)
        return;
    // Read once: what could be read is offered, what could not is counted.
    const TJournalContents& contents = k.journal->Load();
    const QString unreadable =
        contents.Unreadable > 0 ? QString::number(contents.Unreadable) + qs(JournalUnreadableSuffix) : QString();
    if (contents.Records.empty()) {
        if (!unreadable.isEmpty())
            showWarning(parent, qs(JournalDamagedMessage) + QStringLiteral("\r\n\r\n") + unreadable);
        return;
    }
    QString text = qs(JournalRestoreQuestion);
    if (!unreadable.isEmpty())
        text += QStringLiteral("\r\n\r\n") + unreadable;
    const MsgButton answer =
        showMessage(parent, {MsgKind::Confirmation, text, {MsgButton::Yes, MsgButton::No}, MsgButton::Yes, {}});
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
    writeRecovered();
}

} // namespace veritan
