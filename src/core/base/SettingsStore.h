#pragma once
// Per-user settings store: named values in sections below one root key
// ("Software\Varnel" + application name + section). The front end supplies the persistent store
// (QSettings); the core only uses this interface, so every reader returns the caller's default when a
// key or value is missing, of another type or cannot be read, and writing failures never reach the user.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veritan {

// One stored value, as a registry holds it.
struct TRegValue {
    enum class Kind { String, Integer, Binary };
    Kind kind = Kind::String;
    std::string data; // String: UTF-8 text; Binary: raw bytes
    std::int32_t integer = 0;

    static TRegValue text(std::string s) { return {Kind::String, std::move(s), 0}; }
    static TRegValue number(std::int32_t v) { return {Kind::Integer, {}, v}; }
    static TRegValue bytes(std::string b) { return {Kind::Binary, std::move(b), 0}; }
};

// A settings section bound to one window or dialog.
class TExtRegistry {
public:
    // The section name that means "no section": values lie directly under the application key.
    static constexpr std::string_view NoSection = "（なし）";

    // An empty section stands for NoSection.
    explicit TExtRegistry(std::string section = {});
    virtual ~TExtRegistry() = default;

    // When true (the default) the application name is inserted after the root key.
    bool UseAppName = true;

    const std::string& Section() const { return m_section; }
    // Setting an empty name stores NoSection.
    void SetSection(std::string section);

    // The key of this section below "Software\Varnel", with '\' between levels: "Veritan\frmMain",
    // "Veritan" for NoSection, "frmMain" without the application name.
    std::string KeyPath() const;

    // Stored text, or def when missing or not text.
    std::string ReadString(const std::string& name, const std::string& def) const;
    void WriteString(const std::string& name, const std::string& value);
    // Stored boolean (an integer, non-zero is true; text "true"/"false" or a number is accepted too), or def.
    bool ReadBool(const std::string& name, bool def) const;
    void WriteBool(const std::string& name, bool value);
    // Stored integer (or text that is wholly a 32-bit number), or def.
    int ReadInteger(const std::string& name, int def) const;
    void WriteInteger(const std::string& name, int value);
    // A stored text value, or binary data of exactly length bytes; binary data of any other length (and a
    // missing or unreadable value) gives def.
    std::string ReadFixedData(const std::string& name, const std::string& def, std::size_t length) const;
    // Writes length bytes of buffer as a binary value.
    void WriteFixedData(const std::string& name, const void* buffer, std::size_t length);

    // The application name used below the root key; "Veritan" unless set (the executable's file name up
    // to its first ".").
    static const std::string& ApplicationName();
    static void SetApplicationName(std::string name);

protected:
    // Store primitives over a key path (as KeyPath()) and a value name. readValue returns nothing when
    // the key or value is missing or cannot be read; writeValue creates the key. Either may throw: the
    // value operations above turn every failure into the default or into nothing.
    virtual std::optional<TRegValue> readValue(const std::string& keyPath, const std::string& name) const = 0;
    virtual void writeValue(const std::string& keyPath, const std::string& name, const TRegValue& value) = 0;

private:
    std::optional<TRegValue> read(const std::string& name) const;
    void write(const std::string& name, const TRegValue& value);

    std::string m_section;
};

// The values of an in-memory store, shared by every TMemoryRegistry made over it. Key paths and value
// names compare without regard to ASCII case, as registry keys do.
class TMemoryHive {
public:
    std::optional<TRegValue> get(const std::string& keyPath, const std::string& name) const;
    void set(const std::string& keyPath, const std::string& name, const TRegValue& value);
    bool hasKey(const std::string& keyPath) const;
    void clear() { m_keys.clear(); }

private:
    std::map<std::string, std::map<std::string, TRegValue>> m_keys;
};

// Settings store held in memory: for tests and for front ends without a persistent store.
class TMemoryRegistry : public TExtRegistry {
public:
    // A section over its own, empty hive.
    explicit TMemoryRegistry(std::string section = {});
    // A section over a shared hive (several windows' sections of one store).
    TMemoryRegistry(std::string section, std::shared_ptr<TMemoryHive> hive);

    const std::shared_ptr<TMemoryHive>& hive() const { return m_hive; }

protected:
    std::optional<TRegValue> readValue(const std::string& keyPath, const std::string& name) const override;
    void writeValue(const std::string& keyPath, const std::string& name, const TRegValue& value) override;

private:
    std::shared_ptr<TMemoryHive> m_hive;
};

// Creates the store section for a window or a settings object. The front end installs its persistent
// store here; until then every section lies in one process-wide in-memory hive (kept for the life of the
// process, never written anywhere).
std::unique_ptr<TExtRegistry> CreateExtRegistry(const std::string& section);
using TExtRegistryFactory = std::function<std::unique_ptr<TExtRegistry>(const std::string& section)>;
// An empty factory restores the in-memory default.
void SetExtRegistryFactory(TExtRegistryFactory factory);

} // namespace veritan
