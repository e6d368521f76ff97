/*
 * Reads the three stored options when constructed and writes them back when destroyed; one lazily
 * created instance serves the process until FreeSystemSettings destroys it, which saves it.
 */
#include "inspection/SystemSettings.h"

namespace veritan {

namespace {
// One store key per stored option; HistoryModified has no key, so it is never read or written.
constexpr const char* kShowInspectState = "SHOW_INSPECT_STATE";
constexpr const char* kExcecInspectState = "EXCEC_INSPECT_STATE";
constexpr const char* kCommentSetting = "COMMENT_SETTING";
} // namespace

TSystemSettings::TSystemSettings(std::unique_ptr<TExtRegistry> store) : m_store(std::move(store)) {
    Load();
}

TSystemSettings::~TSystemSettings() {
    try {
        Save();
    } catch (...) {
        // Settings are written on the way out; nothing may stop the program from ending.
    }
}

void TSystemSettings::Load() {
    // Without a store, Load and Save do nothing, and the fields keep their in-class defaults of
    // true.
    if (!m_store)
        return;
    ShowInspectState = m_store->ReadBool(kShowInspectState, true);
    ExcecInspectState = m_store->ReadBool(kExcecInspectState, true);
    CommentSetting = m_store->ReadBool(kCommentSetting, true);
}

void TSystemSettings::Save() {
    if (!m_store)
        return;
    m_store->WriteBool(kShowInspectState, ShowInspectState);
    m_store->WriteBool(kExcecInspectState, ExcecInspectState);
    m_store->WriteBool(kCommentSetting, CommentSetting);
}

namespace {
std::unique_ptr<TSystemSettings>& settingsInstance() {
    static std::unique_ptr<TSystemSettings> instance;
    return instance;
}
} // namespace

TSystemSettings& SystemSettings() {
    auto& instance = settingsInstance();
    if (!instance)
        instance = std::make_unique<TSystemSettings>(CreateExtRegistry(TSystemSettings::SectionName));
    return *instance;
}

void FreeSystemSettings() {
    settingsInstance().reset();
}

} // namespace veritan
