/*
 * Installs test hooks in place of message boxes, modal dialog loops and the settings factory. Each
 * object keeps the hook it replaced and puts it back when destroyed, so nested objects must be
 * destroyed in reverse order. Message boxes are recorded and answered from a queue. Modal dialogs
 * are shown, offered to the handlers in order, and accepted when none takes them.
 */
#include "TestSupport.h"

#include "forms/MainWindow.h"

#include <QTest>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <stdexcept>

namespace veritan::test {

bool waitForRead(TfrmMain& main, int timeoutMs) {
    // Runs the event loop until the window stops reading. When no read is running it returns true
    // at once.
    return QTest::qWaitFor([&main] { return !main.reading(); }, timeoutMs);
}

MessageRecorder::MessageRecorder() {
    m_previous = setMessageHook([this](const MessageRequest& r) {
        m_texts.append(r.text);
        if (onShow)
            onShow(r.text);
        if (qEnvironmentVariableIsSet("VERITAN_TEST_TRACE"))
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        // A box asked again and again with no answer queued means the code under test loops.
        if (m_texts.size() > 200)
            throw std::runtime_error("too many message boxes: " + r.text.toStdString());
        if (!m_answers.empty()) {
            const MsgButton b = m_answers.front();
            m_answers.pop_front();
            return b;
        }
        return r.defaultButton;
    });
}

MessageRecorder::~MessageRecorder() {
    setMessageHook(std::move(m_previous));
}

void MessageRecorder::answer(std::initializer_list<MsgButton> buttons) {
    for (MsgButton b : buttons)
        m_answers.push_back(b);
}

bool MessageRecorder::shown(const QString& fragment) const {
    for (const QString& t : m_texts)
        if (t.contains(fragment))
            return true;
    return false;
}

ModalDriver::ModalDriver() {
    m_previous = setModalHook([this](QDialog* dialog) {
        m_seen.append(QString::fromLatin1(dialog->metaObject()->className()));
        // Rejected is set first, so a dialog a handler leaves without a choice still returns a
        // defined result.
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        processEvents(1);
        bool handled = false;
        for (auto& h : m_handlers) {
            if (h(dialog)) {
                handled = true;
                break;
            }
        }
        // accept hides the dialog. A dialog a handler left open is hidden below, so it does not
        // stay on screen after the hook returns.
        if (!handled)
            dialog->accept();
        const int result = dialog->result();
        if (dialog->isVisible())
            dialog->hide();
        return result;
    });
}

ModalDriver::~ModalDriver() {
    setModalHook(std::move(m_previous));
}

MemorySettings::MemorySettings() : m_hive(std::make_shared<TMemoryHive>()) {
    // The factory and section() share one hive, so a test reads back exactly what the code under
    // test wrote, until the factory is cleared.
    auto hive = m_hive;
    SetExtRegistryFactory([hive](const std::string& section) -> std::unique_ptr<TExtRegistry> {
        return std::make_unique<TMemoryRegistry>(section, hive);
    });
}

MemorySettings::~MemorySettings() {
    SetExtRegistryFactory({});
}

std::unique_ptr<TExtRegistry> MemorySettings::section(const std::string& name) const {
    return std::make_unique<TMemoryRegistry>(name, m_hive);
}

void processEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        // Deferred deletes are sent by hand, because processEvents alone leaves them queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace veritan::test
