/*
 * Each typed read builds the key path from the shared application name and the section, fetches
 * the value through a guard that turns any exception into "nothing stored", then converts it or
 * falls back to the caller's default; each write goes through a guard that swallows failures. The
 * in-memory store keeps a two-level map keyed by ASCII-lowercased key path and value name.
 * CreateExtRegistry tries the installed factory first, then falls back to sections over one
 * process-wide hive.
 */
#include "base/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace veritan {

namespace {
// A function-local static, so the name exists on first use, even from other static initializers;
// SetApplicationName changes it for every section at once.
std::string& applicationName() {
    static std::string name = "Veritan";
    return name;
}

std::string foldAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
    return s;
}

// std::from_chars rejects a leading '+', so it is skipped here first; the whole text must be
// consumed and fit in 32 bits: "+12" gives 12, while "12x", "", "+" and "3000000000" give nothing.
std::optional<std::int32_t> parseInt32(std::string_view text) {
    std::int32_t v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [p, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || p != last || first == last)
        return std::nullopt;
    return v;
}
} // namespace

// ---- TExtRegistry --------------------------------------------------------------------------------

TExtRegistry::TExtRegistry(std::string section) {
    SetSection(std::move(section));
}

void TExtRegistry::SetSection(std::string section) {
    m_section = section.empty() ? std::string(NoSection) : std::move(section);
}

std::string TExtRegistry::KeyPath() const {
    std::string path = UseAppName ? ApplicationName() : std::string();
    if (m_section != NoSection) {
        if (!path.empty())
            path += '\\';
        path += m_section;
    }
    return path;
}

const std::string& TExtRegistry::ApplicationName() {
    return applicationName();
}

void TExtRegistry::SetApplicationName(std::string name) {
    applicationName() = std::move(name);
}

std::optional<TRegValue> TExtRegistry::read(const std::string& name) const {
    // A store that fails to open or read counts as "nothing stored".
    try {
        return readValue(KeyPath(), name);
    } catch (...) {
        return std::nullopt;
    }
}

void TExtRegistry::write(const std::string& name, const TRegValue& value) {
    // Settings are a convenience: a store that refuses the write must not stop the program.
    try {
        writeValue(KeyPath(), name, value);
    } catch (...) {
    }
}

std::string TExtRegistry::ReadString(const std::string& name, const std::string& def) const {
    auto v = read(name);
    // A Binary value is not handed back as text, even though its bytes also sit in data.
    return v && v->kind == TRegValue::Kind::String ? v->data : def;
}

void TExtRegistry::WriteString(const std::string& name, const std::string& value) {
    write(name, TRegValue::text(value));
}

bool TExtRegistry::ReadBool(const std::string& name, bool def) const {
    auto v = read(name);
    if (!v)
        return def;
    switch (v->kind) {
    case TRegValue::Kind::Integer:
        return v->integer != 0;
    case TRegValue::Kind::String: {
        // Text stores (INI files) hand every value back as text.
        const std::string t = foldAscii(v->data);
        if (t == "true")
            return true;
        if (t == "false")
            return false;
        // The number is parsed from the unfolded text: "TRUE" gives true, "0" false, "2" true,
        // "yes" def.
        if (auto n = parseInt32(v->data))
            return *n != 0;
        return def;
    }
    case TRegValue::Kind::Binary:
        break;
    }
    return def;
}

void TExtRegistry::WriteBool(const std::string& name, bool value) {
    write(name, TRegValue::number(value ? 1 : 0));
}

int TExtRegistry::ReadInteger(const std::string& name, int def) const {
    auto v = read(name);
    if (!v)
        return def;
    if (v->kind == TRegValue::Kind::Integer)
        return v->integer;
    if (v->kind == TRegValue::Kind::String)
        if (auto n = parseInt32(v->data))
            return *n;
    return def;
}

void TExtRegistry::WriteInteger(const std::string& name, int value) {
    write(name, TRegValue::number(value));
}

std::string TExtRegistry::ReadFixedData(const std::string& name, const std::string& def,
                                        std::size_t length) const {
    auto v = read(name);
    if (!v)
        return def;
    if (v->kind == TRegValue::Kind::String)
        return v->data;
    // Only binary data is length-checked; text comes back at any length, while a 3-byte binary
    // value read with length 4 gives def.
    if (v->kind == TRegValue::Kind::Binary && v->data.size() == length)
        return v->data;
    return def;
}

void TExtRegistry::WriteFixedData(const std::string& name, const void* buffer, std::size_t length) {
    // With length zero an empty binary value is written and buffer is never read, so it may then
    // be null.
    std::string bytes(length, '\0');
    if (length > 0)
        std::memcpy(bytes.data(), buffer, length);
    write(name, TRegValue::bytes(std::move(bytes)));
}

// ---- in-memory store -----------------------------------------------------------------------------

std::optional<TRegValue> TMemoryHive::get(const std::string& keyPath, const std::string& name) const {
    auto key = m_keys.find(foldAscii(keyPath));
    if (key == m_keys.end())
        return std::nullopt;
    auto value = key->second.find(foldAscii(name));
    if (value == key->second.end())
        return std::nullopt;
    return value->second;
}

void TMemoryHive::set(const std::string& keyPath, const std::string& name, const TRegValue& value) {
    // operator[] creates the key's map on the first write; names differing only in ASCII case,
    // such as "Width" and "WIDTH", share one slot, so the later write replaces the earlier one.
    m_keys[foldAscii(keyPath)][foldAscii(name)] = value;
}

bool TMemoryHive::hasKey(const std::string& keyPath) const {
    return m_keys.count(foldAscii(keyPath)) > 0;
}

TMemoryRegistry::TMemoryRegistry(std::string section)
    : TMemoryRegistry(std::move(section), std::make_shared<TMemoryHive>()) {}

// A null hive is replaced by a fresh private one, so m_hive is never null in readValue or
// writeValue.
TMemoryRegistry::TMemoryRegistry(std::string section, std::shared_ptr<TMemoryHive> hive)
    : TExtRegistry(std::move(section)), m_hive(hive ? std::move(hive) : std::make_shared<TMemoryHive>()) {}

std::optional<TRegValue> TMemoryRegistry::readValue(const std::string& keyPath,
                                                    const std::string& name) const {
    return m_hive->get(keyPath, name);
}

void TMemoryRegistry::writeValue(const std::string& keyPath, const std::string& name,
                                 const TRegValue& value) {
    m_hive->set(keyPath, name, value);
}

// ---- the process's store -------------------------------------------------------------------------

namespace {
TExtRegistryFactory& registryFactory() {
    static TExtRegistryFactory factory;
    return factory;
}

std::shared_ptr<TMemoryHive> processHive() {
    // Made once and kept until the process ends; every section without a factory store shares it,
    // so values written through one are read through another.
    static auto hive = std::make_shared<TMemoryHive>();
    return hive;
}
} // namespace

std::unique_ptr<TExtRegistry> CreateExtRegistry(const std::string& section) {
    // A factory that returns null also falls through to the in-memory section below.
    if (const auto& factory = registryFactory()) {
        if (auto store = factory(section))
            return store;
    }
    return std::make_unique<TMemoryRegistry>(section, processHive());
}

void SetExtRegistryFactory(TExtRegistryFactory factory) {
    registryFactory() = std::move(factory);
}

} // namespace veritan
