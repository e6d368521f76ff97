/*
 * Drives a full read and a set of marks from environment variables, with no one at the keyboard.
 * installTestDrive hooks message boxes and modal dialogs so they answer themselves, then queues
 * the read on the event loop. When the main window reports readFinished, a one-shot handler sets
 * the marks, prints the history and "ready", and removes both hooks. Every output line goes
 * through say, so a test reading stdout sees one line per event, in order.
 */
#include "forms/TestDrive.h"

#include "base/ProgramFolders.h"
#include "forms/MainWindow.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "inspection/InspectData.h"
#include "inspection/InspectJournal.h"
#include "inspection/InspectRules.h"
#include "inspection/OutputCSV.h"
#include "inspection/SystemSettings.h"
#include "model/EntityPath.h"
#include "reading/SetUpRules.h"

#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <string>

namespace veritan {

namespace {

// Newlines inside a message become spaces so each call is exactly one stdout line; the flush lets
// a reader of the pipe see it at once, even if the process is killed right after.
void say(const QString& line) {
    QString flat = line;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs((flat + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void setMarks(const QString& list) {
    TConstructionFolder& root = InspectData().ConstructionFolder();
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const std::string text = line.toStdString();
        const std::size_t eq = findPathEnd(text);
        if (eq == std::string::npos) {
            say(QStringLiteral("error: ") + line);
            continue;
        }
        TCustomEntity* entity = findEntityByPath(root, std::string_view(text).substr(0, eq));
        const QString rest = QString::fromStdString(text.substr(eq + 1));
        const int colon = rest.indexOf(QLatin1Char(':'));
        // For "PATH=2:note" the rest is "2:note", so the state is 2 and the comment "note";
        // without a colon the whole rest is the state, and text that is not a number reads as 0.
        const int state = (colon < 0 ? rest : rest.left(colon)).toInt();
        // A line whose path finds no entity, or an entity that cannot carry an inspection state,
        // is reported and skipped; the lines after it still run.
        if (!entity || !inspectCarrier(entity)) {
            say(QStringLiteral("error: ") + line);
            continue;
        }
        setStateByHand(entity, static_cast<std::uint8_t>(state));
        // The comment is entered only when a colon is present; "PATH=1:" enters an empty comment.
        if (colon >= 0)
            enterComment(entity, rest.mid(colon + 1).toStdString(), SystemSettings());
    }
}

} // namespace

bool installTestDrive(TfrmMain& main) {
    const QString dir = qEnvironmentVariable("VERITAN_DRIVE_READ");
    if (dir.isEmpty())
        return false;
    main.suppressFirstSwitch();
    // Any value other than exactly "no" counts as yes, an unset variable included.
    const bool restore = qEnvironmentVariable("VERITAN_DRIVE_RESTORE", QStringLiteral("yes")) != QStringLiteral("no");
    setMessageHook([restore](const MessageRequest& r) {
        say(QStringLiteral("message: ") + r.text);
        // The restore question is recognised by how its text starts; every other box gets Yes when
        // offered, else its default button.
        if (r.text.startsWith(QString::fromUtf8(JournalRestoreQuestion.data(), static_cast<int>(JournalRestoreQuestion.size()))))
            return restore ? MsgButton::Yes : MsgButton::No;
        return r.buttons.contains(MsgButton::Yes) ? MsgButton::Yes : r.defaultButton;
    });
    setModalHook([](QDialog* d) {
        d->accept();
        return static_cast<int>(QDialog::Accepted);
    });
    // The zero-delay timer starts the read only once the event loop runs; its context is main, so
    // the queued call is dropped if main is gone.
    QTimer::singleShot(0, &main, [&main, dir] {
        TSetUpResult setUp;
        setUp.DataPath = dir.toStdString();
        // An unset, zero or negative owner falls back to 1.
        setUp.OwnerType = static_cast<std::uint8_t>(qEnvironmentVariableIntValue("VERITAN_DRIVE_OWNER") > 0
                                                        ? qEnvironmentVariableIntValue("VERITAN_DRIVE_OWNER")
                                                        : 1);
        TBooks candidates;
        FindCandidateStandards(setUp.DataPath, OwnerDataFolder(setUp.OwnerType), candidates);
        // Only the first candidate is used; a first candidate of kind 0 counts as no fit, and
        // nothing is read.
        if (candidates.empty() || candidates.Items(0).Kind == 0) {
            say(QStringLiteral("error: no standard fits ") + dir);
            return;
        }
        setUp.Book = candidates.Items(0);
        main.enableCommandsForData(); // as after the set-up wizard, so the window is usable afterwards
        // The read runs on a thread of its own; the marks are set once the window shows its tree.
        auto* connection = new QMetaObject::Connection;
        *connection = QObject::connect(&main, &TfrmMain::readFinished, &main, [connection](bool read) {
            // The connection lives on the heap so the handler can disconnect itself on the first
            // readFinished and then free the holder, which makes it run once.
            QObject::disconnect(*connection);
            delete connection;
            // Marks are set only after a successful read; the history and "ready" are printed
            // either way.
            if (read)
                setMarks(qEnvironmentVariable("VERITAN_DRIVE_MARKS"));
            for (const TCustomEntity* e : InspectData().History()) {
                const THistoryRow row = HistoryRowOf(*e);
                say(QStringLiteral("history: ") + QString::fromStdString(row.StateText + "\t" + row.Name + "\t" +
                                                                         row.FolderPath + "\t" + row.Comment));
            }
            say(QStringLiteral("ready"));
            // From here on the program is the user's again: boxes and dialogs show as usual.
            setMessageHook({});
            // The hooks come off only after "ready", so every box raised while marking is still
            // answered without showing.
            setModalHook({});
        });
        // The connection is made before this call, so a read that finishes quickly still reaches
        // the handler.
        main.ReadDeliverable(setUp);
    });
    return true;
}

} // namespace veritan
