#pragma once
// Qt's own texts (file dialogs, message-box buttons, context menus of edits) in Japanese, for every
// program with windows.

class QCoreApplication;

namespace veritan {

// Loads Qt's Japanese texts from the program data's "translations" folder (an installation carries its
// own copy), else from Qt's translations folder; true when they were found and installed.
bool installQtTranslations(QCoreApplication& app);

} // namespace veritan
