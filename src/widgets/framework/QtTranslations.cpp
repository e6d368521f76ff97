#include "framework/QtTranslations.h"

#include "base/ProgramFolders.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace veritan {

bool installQtTranslations(QCoreApplication& app) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QString folders[] = {QString::fromStdString((ProgramFolder() / "translations").string()),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        for (const char* name : {"qtbase", "qt"}) {
            auto* translator = new QTranslator(&app);
            if (translator->load(japanese, QLatin1String(name), QStringLiteral("_"), folder) &&
                QCoreApplication::installTranslator(translator)) {
                // qt_ja is a meta catalogue over qtbase_ja and others: one of them is enough.
                return true;
            }
            delete translator;
        }
    }
    return false;
}

} // namespace veritan
