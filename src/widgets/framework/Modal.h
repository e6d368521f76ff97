#pragma once
// Every modal dialog of the program runs through execModal, so tests can drive the real dialog (click its
// buttons, fill its fields) instead of a nested event loop that nobody answers.

#include <functional>

class QDialog;

namespace veritan {

// Runs the dialog modally (or hands it to the installed hook) and returns its result code.
int execModal(QDialog* dialog);

// The hook gets the dialog, may show and operate it, and returns the result code. An empty function
// restores exec(). Returns the previous hook.
using ModalHook = std::function<int(QDialog*)>;
ModalHook setModalHook(ModalHook hook);

} // namespace veritan
