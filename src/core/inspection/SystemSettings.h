#pragma once
// The user's inspection options, kept in the settings store (section "SystemSettings"), and the flag
// that says whether the history changed since it was last exported.

#include "base/SettingsStore.h"
#include "model/ChangeEvents.h"

#include <memory>

namespace veritan {

class TSystemSettings {
public:
    static constexpr const char* SectionName = "SystemSettings";

    // Reads the three stored options from store (each defaults to true when missing or unreadable).
    explicit TSystemSettings(std::unique_ptr<TExtRegistry> store);
    // Writes the three stored options back; a store that refuses is ignored.
    ~TSystemSettings();
    TSystemSettings(const TSystemSettings&) = delete;
    TSystemSettings& operator=(const TSystemSettings&) = delete;

    bool ExcecInspectState = true; // opening an item for viewing turns "－" into "検査済"
    bool CommentSetting = true;    // typing a comment turns the state into "指摘あり"
    bool HistoryModified = false; // a state or comment changed since the last finished CSV export; not stored
    bool ShowInspectState = true; // the state pane is shown in the main window

    void Load();
    void Save();

private:
    std::unique_ptr<TExtRegistry> m_store;
};

// The process-wide settings, created (and loaded from CreateExtRegistry("SystemSettings")) on first use.
TSystemSettings& SystemSettings();
// Frees the process-wide settings, writing them back; the next use loads them again.
void FreeSystemSettings();

// The main window's handler on every entity: any state or comment change marks the history modified.
class THistoryModifiedHandler : public TModelChangeEventHandler {
public:
    explicit THistoryModifiedHandler(TSystemSettings& settings) : m_settings(settings) {}
    void Changed(TModelObject*) override { m_settings.HistoryModified = true; }

private:
    TSystemSettings& m_settings;
};

} // namespace veritan
