/*
 * Backs the core's TExtRegistry with one QSettings owned by TQtSettingsStore. Sections made by
 * section() or by the installed factory hold only a reference to that QSettings, so the store must
 * outlive every section. Each read or write turns a key path and name into one slash-separated
 * QSettings key. Strings, integers and byte arrays are written, and a read picks the kind from the
 * stored variant's type.
 */
#include "framework/QtRegistry.h"

#include <QSettings>

namespace veritan {

namespace {

// "Veritan\frmMain" + "PANEL_LEFT_WIDTH" -> "Veritan/frmMain/PANEL_LEFT_WIDTH".
QString qtKey(const std::string& keyPath, const std::string& name) {
    // QSettings separates groups with '/', so backslashes become slashes; an empty key path gives
    // just the name.
    QString key = QString::fromStdString(keyPath);
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!key.isEmpty())
        key += QLatin1Char('/');
    return key + QString::fromStdString(name);
}

} // namespace

TQtSettingsStore::TQtSettingsStore() {
#ifdef Q_OS_WIN
    // Native format on Windows writes straight under this registry path; elsewhere an INI file for
    // organisation "Varnel", application "Veritan" in the user scope.
    m_settings = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Varnel"),
                                             QSettings::NativeFormat);
#else
    m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Varnel"), QStringLiteral("Veritan"));
#endif
}

TQtSettingsStore::TQtSettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

TQtSettingsStore::~TQtSettingsStore() {
    // The factory's lambda holds a raw pointer to m_settings, so it is cleared before that object
    // is freed.
    if (m_installed)
        SetExtRegistryFactory({});
    // Flushes pending writes to the registry or file before the QSettings is destroyed.
    m_settings->sync();
}

std::unique_ptr<TExtRegistry> TQtSettingsStore::section(const std::string& name) const {
    return std::make_unique<TQtRegistry>(name, *m_settings);
}

void TQtSettingsStore::install() {
    QSettings* settings = m_settings.get();
    // Captures the QSettings pointer, not the store, so later calls only work while the store
    // lives.
    SetExtRegistryFactory([settings](const std::string& section) -> std::unique_ptr<TExtRegistry> {
        return std::make_unique<TQtRegistry>(section, *settings);
    });
    m_installed = true;
}

TQtRegistry::TQtRegistry(std::string section, QSettings& settings)
    : TExtRegistry(std::move(section)), m_settings(settings) {}

std::optional<TRegValue> TQtRegistry::readValue(const std::string& keyPath, const std::string& name) const {
    const QVariant v = m_settings.value(qtKey(keyPath, name));
    if (!v.isValid())
        return std::nullopt;
    // The kind comes from the variant's stored type; a missing key has already returned nullopt.
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return TRegValue::bytes(std::string(b.constData(), static_cast<std::size_t>(b.size())));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // All four integer types are read through toInt.
        return TRegValue::number(v.toInt());
    case QMetaType::Bool:
        // A stored boolean reads as the number 1 or 0.
        return TRegValue::number(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        return TRegValue::text(v.toString().toStdString());
    default:
        // Lists and other kinds are nothing this program writes: treat as unreadable.
        return std::nullopt;
    }
}

void TQtRegistry::writeValue(const std::string& keyPath, const std::string& name, const TRegValue& value) {
    const QString key = qtKey(keyPath, name);
    switch (value.kind) {
    case TRegValue::Kind::String:
        m_settings.setValue(key, QString::fromStdString(value.data));
        break;
    case TRegValue::Kind::Integer:
        m_settings.setValue(key, value.integer);
        break;
    case TRegValue::Kind::Binary:
        m_settings.setValue(key, QByteArray(value.data.data(), static_cast<qsizetype>(value.data.size())));
        break;
    }
}

} // namespace veritan
