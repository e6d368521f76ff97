#include "framework/QtTranslations.h"

#include "base/ProgramFolders.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace veritan {

namespace {

// Texts of Qt's print dialogs that its Japanese catalogue leaves in English. Consulted before the
// catalogue; anything not listed here falls through to it.
class TPrintTextsJa : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Text {
            const char* context;
            const char* source;
            const char* japanese;
        };
        static const Text texts[] = {
            {"QPrintSettingsOutput", "Pages", "ページ指定"},
            {"QPrintSettingsOutput", "All Pages", "すべてのページ"},
            {"QPrintSettingsOutput", "Odd Pages", "奇数ページ"},
            {"QPrintSettingsOutput", "Even Pages", "偶数ページ"},
            {"QPrintSettingsOutput", "Pages Per Sheet:", "1 枚あたりのページ数:"},
            {"QPrintSettingsOutput", "Page Ranges", "ページ範囲"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a "
             "hyphen. E.g: 3,5-7,9",
             "ページまたは範囲をカンマで区切って指定します。範囲はハイフンでつないだ 2 つの番号です。例: 3,5-7,9"},
            {"QPrintDialog", "Pages", "ページ"},
            {"QPrintDialog", "Print range", "印刷範囲"},
            {"QPrintPreviewDialog", "Pages", "ページ"},
            {"QPrintPreviewDialog", "Single page", "単一ページ"},
            {"QPrintPreviewDialog", "Facing pages", "見開きページ"},
            {"QPrintPreviewDialog", "Overview of all pages", "全ページの一覧"},
        };
        for (const Text& t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.japanese);
        return {};
    }
};

} // namespace

bool installQtTranslations(QCoreApplication& app) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QString folders[] = {QString::fromStdString((ProgramFolder() / "translations").string()),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        for (const char* name : {"qtbase", "qt"}) {
            auto* translator = new QTranslator(&app);
            if (translator->load(japanese, QLatin1String(name), QStringLiteral("_"), folder) &&
                QCoreApplication::installTranslator(translator)) {
                // qt_ja is a meta catalogue over qtbase_ja and others: one of them is enough. The texts it
                // lacks come from our own list, installed after it and so asked first.
                QCoreApplication::installTranslator(new TPrintTextsJa(&app));
                return true;
            }
            delete translator;
        }
    }
    return false;
}

} // namespace veritan
