/*
 * Sends every message box through one function: when a hook is installed, the request goes to it
 * unchanged and its answer is returned without any window. Otherwise a QMessageBox gets its icon
 * and title from the kind, the text gets its line breaks normalised, and each requested button
 * becomes a push button with a fixed caption; the box runs through execModal and the clicked
 * button is mapped back to a MsgButton. The wrappers below only fill a MessageRequest with one Ok
 * or a Yes/No pair.
 */
#include "framework/Messages.h"

#include "framework/Modal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace veritan {

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; it starts empty, so real boxes are shown.
MessageHook& hook() {
    static MessageHook h;
    return h;
}

// Custom yields NoButton, but showMessage never asks for it: a Custom button is added by caption
// instead.
QMessageBox::StandardButton standardOf(MsgButton b) {
    switch (b) {
    case MsgButton::Ok:
        return QMessageBox::Ok;
    case MsgButton::Cancel:
        return QMessageBox::Cancel;
    case MsgButton::Yes:
        return QMessageBox::Yes;
    case MsgButton::No:
        return QMessageBox::No;
    case MsgButton::Retry:
        return QMessageBox::Retry;
    case MsgButton::Abort:
        return QMessageBox::Abort;
    case MsgButton::Custom:
        break;
    }
    return QMessageBox::NoButton;
}

// These captions overwrite the texts Qt gives the standard buttons; Custom has none of its own and
// takes request.customCaption instead.
QString captionOf(MsgButton b) {
    switch (b) {
    case MsgButton::Ok:
        return QStringLiteral("OK");
    case MsgButton::Cancel:
        return QStringLiteral("ｷｬﾝｾﾙ");
    case MsgButton::Yes:
        return QStringLiteral("はい(&Y)");
    case MsgButton::No:
        return QStringLiteral("いいえ(&N)");
    case MsgButton::Retry:
        return QStringLiteral("再試行(&R)");
    case MsgButton::Abort:
        return QStringLiteral("中止(&A)");
    case MsgButton::Custom:
        break;
    }
    return {};
}

// The answer when the box closed without a click on an offered button. {Yes, No} gives No, {Retry,
// Abort} gives Abort, {Ok} gives Ok, {Yes, Custom} gives Yes (the first), and an empty list gives
// Ok.
MsgButton escapeAnswer(const QList<MsgButton>& buttons) {
    if (buttons.contains(MsgButton::Cancel))
        return MsgButton::Cancel;
    if (buttons.contains(MsgButton::No))
        return MsgButton::No;
    if (buttons.contains(MsgButton::Abort))
        return MsgButton::Abort;
    return buttons.isEmpty() ? MsgButton::Ok : buttons.first();
}

} // namespace

// showMessage turns this pair into one plain line break.
QString crlf() {
    return QStringLiteral("\r\n");
}

// The previous hook is returned so a test can put it back after its own run.
MessageHook setMessageHook(MessageHook h) {
    MessageHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

MsgButton showMessage(QWidget* parent, const MessageRequest& request) {
    // The hook sees the raw text, with its CR characters, and gets no parent.
    if (hook())
        return hook()(request);

    QMessageBox box(parent);
    switch (request.kind) {
    case MsgKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("情報"));
        break;
    case MsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("警告"));
        break;
    case MsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("エラー"));
        break;
    case MsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("確認"));
        break;
    }
    QString text = request.text;
    // Line breaks come as CR LF, as LF CR (the missing-file messages) and as a lone CR.
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    // The LF CR pair must go first: "a\n\rb" becomes "a\nb", whereas replacing lone CRs first
    // would give two breaks. After both pairs are gone, any CR left is a lone one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);

    // Maps each created button back to its MsgButton, since clickedButton only gives the widget.
    std::map<QAbstractButton*, MsgButton> answers;
    for (MsgButton b : request.buttons) {
        QPushButton* pb = nullptr;
        if (b == MsgButton::Custom) {
            pb = box.addButton(request.customCaption, QMessageBox::ActionRole);
        } else {
            pb = box.addButton(standardOf(b));
            // Overrides Qt's own text for the standard button with the fixed caption.
            pb->setText(captionOf(b));
        }
        answers[pb] = b;
        // A default button that is not among request.buttons leaves the box without a default.
        if (b == request.defaultButton)
            box.setDefaultButton(pb);
    }
    // Through execModal, so tests can look at the real box while it is up (stacking, focus).
    execModal(&box);
    // A box closed by Escape or its title bar has no clicked button in the map, so escapeAnswer
    // decides.
    const auto it = answers.find(box.clickedButton());
    return it != answers.end() ? it->second : escapeAnswer(request.buttons);
}

// One Ok button, also the default; the answer is dropped.
void showInformation(QWidget* parent, const QString& text) {
    showMessage(parent, {MsgKind::Information, text, {MsgButton::Ok}, MsgButton::Ok, {}});
}

void showWarning(QWidget* parent, const QString& text) {
    showMessage(parent, {MsgKind::Warning, text, {MsgButton::Ok}, MsgButton::Ok, {}});
}

void showError(QWidget* parent, const QString& text) {
    showMessage(parent, {MsgKind::Error, text, {MsgButton::Ok}, MsgButton::Ok, {}});
}

// Closing the box counts as No here, so it returns false.
bool confirmYesNo(QWidget* parent, const QString& text, bool defaultNo) {
    return showMessage(parent, {MsgKind::Confirmation,
                                text,
                                {MsgButton::Yes, MsgButton::No},
                                defaultNo ? MsgButton::No : MsgButton::Yes,
                                {}}) == MsgButton::Yes;
}

} // namespace veritan
