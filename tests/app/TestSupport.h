#pragma once
// Helpers shared by the GUI tests: answering message boxes and modal dialogs, and isolating the settings.

#include "base/SettingsStore.h"
#include "framework/Messages.h"
#include "framework/Modal.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

// Lets GoogleTest print Qt strings in its messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace veritan {
class TfrmMain;
}

namespace veritan::test {

// Waits (the event loop running) until the window's read or refresh has ended and the window shows its
// result; false when it has not ended within the time. Returns at once when none runs.
bool waitForRead(TfrmMain& main, int timeoutMs = 60000);

// Records every message box and answers from a queue (default: the box's default button).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    // Queues answers for the next boxes, in order.
    void answer(std::initializer_list<MsgButton> buttons);
    // The texts shown so far, line breaks as they were passed.
    const QStringList& texts() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    bool shown(const QString& fragment) const;
    void clear() { m_texts.clear(); }
    // Called with each text before the box is answered (a test can act "while the box is up").
    std::function<void(const QString&)> onShow;

private:
    QStringList m_texts;
    std::deque<MsgButton> m_answers;
    MessageHook m_previous;
};

// Drives modal dialogs: each handler gets the dialog (already shown) and returns true when it dealt with
// it; a dialog no handler takes is accepted. The result code of the dialog is returned to the caller.
class ModalDriver {
public:
    ModalDriver();
    ~ModalDriver();

    // Handlers are tried in order; each is used any number of times.
    void on(std::function<bool(QDialog*)> handler) { m_handlers.push_back(std::move(handler)); }
    // Replaces every handler by this one.
    void only(std::function<bool(QDialog*)> handler) {
        m_handlers.clear();
        on(std::move(handler));
    }
    // The class names of the dialogs seen, in order.
    const QStringList& seen() const { return m_seen; }

private:
    std::vector<std::function<bool(QDialog*)>> m_handlers;
    QStringList m_seen;
    ModalHook m_previous;
};

// An in-memory settings store for the duration of a test.
class MemorySettings {
public:
    MemorySettings();
    ~MemorySettings();
    std::unique_ptr<TExtRegistry> section(const std::string& name) const;
    const std::shared_ptr<TMemoryHive>& hive() const { return m_hive; }

private:
    std::shared_ptr<TMemoryHive> m_hive;
};

// Lets queued events run (timers with zero delay, deferred deletes, layout requests).
void processEvents(int rounds = 3);

} // namespace veritan::test
