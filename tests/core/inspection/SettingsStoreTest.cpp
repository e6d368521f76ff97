/*
 * Tests the settings stores built on `TExtRegistry`: how a section becomes a key path, how typed
 * reads fall back to the caller's default, how store failures are swallowed, and how the default
 * process store keeps values. Most cases use `TMemoryRegistry`. Several stores over one
 * `TMemoryHive` share values by key path.
 */
#include "base/SettingsStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace veritan;

namespace {

// An empty section is stored under a fixed placeholder name. Both that name and the empty section
// map to the bare application key. With UseAppName off, the "Veritan\\" prefix is dropped, so the
// empty section has an empty key path. `SetSection("")` applies the same rule.
TEST(SettingsStore, SectionNamesTheKeyBelowTheApplication) {
    struct Case {
        const char* section;
        bool useAppName;
        const char* storedSection;
        const char* keyPath;
    } cases[] = {
        {"frmMain", true, "frmMain", "Veritan\\frmMain"},
        {"", true, "（なし）", "Veritan"},
        {"（なし）", true, "（なし）", "Veritan"},
        {"frmMain", false, "frmMain", "frmMain"},
        {"", false, "（なし）", ""},
    };
    for (const auto& c : cases) {
        TMemoryRegistry store(c.section);
        store.UseAppName = c.useAppName;
        EXPECT_EQ(store.Section(), c.storedSection) << c.section;
        EXPECT_EQ(store.KeyPath(), c.keyPath) << c.section;
    }
    TMemoryRegistry store("frmMain");
    store.SetSection("");
    EXPECT_EQ(store.Section(), "（なし）");
}

// A read returns the stored value only when its type fits. Text values are parsed for integers and
// booleans, and text that fails to parse gives the default. Binary data must match the requested
// length exactly, while text is returned as it is.
TEST(SettingsStore, ReadsGiveTheStoredValueOrTheCallersDefault) {
    auto hive = std::make_shared<TMemoryHive>();
    TMemoryRegistry store("frmTest", hive);
    store.WriteString("Path", "C:\\検査\\");
    store.WriteBool("Flag", false);
    store.WriteInteger("Width", -120);
    // The bytes include a NUL and a high byte. The read is compared against `std::string(bytes,
    // 4)` so that the embedded NUL cannot shorten the expected value.
    const char bytes[4] = {'\x01', '\0', '\x7f', '\xff'};
    store.WriteFixedData("Blob", bytes, sizeof bytes);
    // Text stores hand back every value as text.
    hive->set("Veritan\\frmTest", "TextInt", TRegValue::text("42"));
    hive->set("Veritan\\frmTest", "TextBool", TRegValue::text("True"));
    hive->set("Veritan\\frmTest", "Junk", TRegValue::text("12px"));

    EXPECT_EQ(store.ReadString("Path", "d"), "C:\\検査\\");
    EXPECT_EQ(store.ReadString("path", "d"), "C:\\検査\\"); // names ignore case, as registry names do
    EXPECT_EQ(store.ReadString("Missing", "d"), "d");
    EXPECT_EQ(store.ReadString("Width", "d"), "d"); // wrong type
    EXPECT_FALSE(store.ReadBool("Flag", true));
    EXPECT_TRUE(store.ReadBool("TextBool", false));
    EXPECT_TRUE(store.ReadBool("Missing", true));
    // With a default of true, this only shows that junk text does not read as false.
    EXPECT_TRUE(store.ReadBool("Junk", true));
    EXPECT_EQ(store.ReadInteger("Width", 7), -120);
    EXPECT_EQ(store.ReadInteger("TextInt", 7), 42);
    EXPECT_EQ(store.ReadInteger("Junk", 7), 7);
    EXPECT_EQ(store.ReadInteger("Blob", 7), 7);

    EXPECT_EQ(store.ReadFixedData("Blob", "def", 4), std::string(bytes, 4));
    EXPECT_EQ(store.ReadFixedData("Blob", "def", 3), "def");        // binary of another length
    EXPECT_EQ(store.ReadFixedData("Path", "def", 4), "C:\\検査\\"); // a text value is taken as it is
    EXPECT_EQ(store.ReadFixedData("Missing", "def", 4), "def");
    EXPECT_EQ(store.ReadFixedData("Width", "def", 4), "def");

    // Another section of the same store sees none of it.
    TMemoryRegistry other("frmOther", hive);
    EXPECT_EQ(other.ReadInteger("Width", 7), 7);
    // Key lookup in the hive also ignores case, like the value names checked above.
    EXPECT_TRUE(hive->hasKey("VERITAN\\FRMTEST"));
}

// A store whose key cannot be opened.
class BrokenRegistry : public TExtRegistry {
public:
    using TExtRegistry::TExtRegistry;

protected:
    // Both raw access hooks throw, so every public read and write of this store goes down a
    // failing path.
    std::optional<TRegValue> readValue(const std::string&, const std::string&) const override {
        throw std::runtime_error("access denied");
    }
    void writeValue(const std::string&, const std::string&, const TRegValue&) override {
        throw std::runtime_error("access denied");
    }
};

// Writes swallow the error. Reads return the caller's default, just as they do for a missing
// value.
TEST(SettingsStore, StoreFailuresNeverReachTheCaller) {
    BrokenRegistry store("frmMain");
    EXPECT_NO_THROW(store.WriteString("A", "x"));
    EXPECT_NO_THROW(store.WriteInteger("B", 1));
    EXPECT_EQ(store.ReadString("A", "def"), "def");
    EXPECT_EQ(store.ReadInteger("B", 5), 5);
    EXPECT_TRUE(store.ReadBool("C", true));
    EXPECT_EQ(store.ReadFixedData("D", "def", 2), "def");
}

TEST(SettingsStore, DefaultProcessStoreKeepsValuesAcrossSections) {
    // A null factory brings back the default process store. Each `CreateExtRegistry` call returns
    // a separate store, yet a value written through one is read through the next for the same
    // section. The other section reads 0 only because nothing in this test writes Left there.
    SetExtRegistryFactory(nullptr);
    CreateExtRegistry("frmSettingsStoreTest")->WriteInteger("Left", 12);
    EXPECT_EQ(CreateExtRegistry("frmSettingsStoreTest")->ReadInteger("Left", 0), 12);
    EXPECT_EQ(CreateExtRegistry("frmSettingsStoreOther")->ReadInteger("Left", 0), 0);
}

} // namespace
