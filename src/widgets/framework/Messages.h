#pragma once
// Modal message boxes with the system's fixed texts. Every box of the program goes through showMessage, so
// tests can answer them through a hook instead of a real window.

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace veritan {

enum class MsgKind { Information, Warning, Error, Confirmation };

// The buttons a box can offer; Custom is a third button with a caption of the caller's (e.g. "フォルダ選択").
enum class MsgButton { Ok, Cancel, Yes, No, Retry, Abort, Custom };

struct MessageRequest {
    MsgKind kind = MsgKind::Information;
    QString text;
    QList<MsgButton> buttons{MsgButton::Ok};
    MsgButton defaultButton = MsgButton::Ok;
    QString customCaption;
};

// Shows the box modally and returns the button pressed; closing the box counts as Cancel when offered, else
// No, else the only button.
MsgButton showMessage(QWidget* parent, const MessageRequest& request);

void showInformation(QWidget* parent, const QString& text);
void showWarning(QWidget* parent, const QString& text);
void showError(QWidget* parent, const QString& text);
// A Yes/No confirmation; true for Yes.
bool confirmYesNo(QWidget* parent, const QString& text, bool defaultNo = false);

// Replaces the real boxes (tests). An empty function restores them. Returns the previous hook.
using MessageHook = std::function<MsgButton(const MessageRequest&)>;
MessageHook setMessageHook(MessageHook hook);

// The texts use "\r\n" for line breaks; boxes show them as plain line breaks.
QString crlf();

} // namespace veritan
