#pragma once
// The persistent settings store: QSettings below "Software\Varnel" (the registry on Windows, the INI file
// Varnel/Veritan.ini in the user's configuration folder elsewhere), behind the core's TExtRegistry.

#include "base/SettingsStore.h"

#include <QString>

#include <memory>

class QSettings;

namespace veritan {

// One open store; every section made by its factory shares it. Written back when freed.
class TQtSettingsStore {
public:
    // The user's store.
    TQtSettingsStore();
    // An INI file of the caller's (tests, portable set-ups).
    explicit TQtSettingsStore(const QString& iniFile);
    ~TQtSettingsStore();
    TQtSettingsStore(const TQtSettingsStore&) = delete;
    TQtSettingsStore& operator=(const TQtSettingsStore&) = delete;

    QSettings& settings() const { return *m_settings; }
    // A section over this store.
    std::unique_ptr<TExtRegistry> section(const std::string& name) const;
    // Makes this store the one CreateExtRegistry hands out (until the store is freed).
    void install();

private:
    std::unique_ptr<QSettings> m_settings;
    bool m_installed = false;
};

class TQtRegistry : public TExtRegistry {
public:
    TQtRegistry(std::string section, QSettings& settings);

protected:
    std::optional<TRegValue> readValue(const std::string& keyPath, const std::string& name) const override;
    void writeValue(const std::string& keyPath, const std::string& name, const TRegValue& value) override;

private:
    QSettings& m_settings;
};

} // namespace veritan
