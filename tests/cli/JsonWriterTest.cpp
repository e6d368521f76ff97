// The streaming writer lays out JSON exactly as the document library's dump(2) does.

#include "JsonWriter.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace veritan {
namespace {

using Json = nlohmann::ordered_json;

// Writes a document through the streaming writer, member by member.
void writeThrough(cli::JsonWriter& out, const Json& j) {
    // Objects and arrays recurse, so nested members reach the writer in the same begin, key,
    // value, end order the library walks them; ordered_json keeps keys in parsed order, so both
    // sides list them alike.
    if (j.is_object()) {
        out.beginObject();
        for (const auto& [key, value] : j.items()) {
            out.key(key);
            writeThrough(out, value);
        }
        out.endObject();
    } else if (j.is_array()) {
        out.beginArray();
        for (const auto& value : j)
            writeThrough(out, value);
        out.endArray();
    } else if (j.is_string()) {
        out.value(j.get<std::string>());
    } else if (j.is_boolean()) {
        out.value(j.get<bool>());
    } else if (j.is_number_integer()) {
        // Integers are read as 64-bit, which keeps a value such as 4294967296 in the second case
        // intact.
        out.value(j.get<std::int64_t>());
    } else {
        out.null();
    }
}

// Captures everything the writer produces in a growing memory buffer and returns it as a string.
std::string streamed(const Json& j) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    {
        // The inner block ends the writer's life before its stream is closed, so the writer never
        // outlives the FILE it writes to.
        cli::JsonWriter out(memory);
        writeThrough(out, j);
        // dump(2) ends without a newline, so the test appends one to the expected text and writes
        // the same through raw.
        out.raw("\n");
    }
    std::fclose(memory);
    // The size reported by the memory stream is used explicitly rather than relying on a
    // terminator.
    std::string result(text, size);
    std::free(text);
    return result;
}

// Each case is laid out by the writer and by dump(2) and the two must match byte for byte,
// including the escaped control characters and the non-ASCII text in the string cases.
TEST(JsonWriter, LaysOutValuesAsTheDocumentLibraryDoes) {
    const Json cases[] = {
        Json::parse(R"({"kind":"construction","name":"","children":[]})"),
        Json::parse(R"({"a":{},"b":[],"c":[[],[{}]],"d":null,"e":true,"f":false,"g":-12,"h":4294967296})"),
        Json::parse(R"([1,"two",{"three":[3]}])"),
        Json(
            std::string("quote \" backslash \\ tab \t line \n return \r feed \f back \b bell \x07 del \x7f")),
        Json(std::string("写真タイトル ①㈱～ café 𠮷")),
        Json::parse(R"({"tree":{"children":[{"children":[{"path":null,"media_no":-1,"found":false}]}]}})"),
        Json(7),
    };
    for (const Json& j : cases)
        EXPECT_EQ(streamed(j), j.dump(2) + "\n");
}

TEST(JsonWriter, MalformedTextBecomesReplacementCharacters) {
    std::string text;
    // The explicit length 9 keeps every byte of the literal. The expected text shows one
    // replacement for the byte after a, two for the run after b and three for the run after c.
    cli::appendJsonString(text, std::string("a\xFF"
                                            "b\xE3\x81"
                                            "c\xED\xA0\x80",
                                            9));
    EXPECT_EQ(text, "\"a\xEF\xBF\xBD"
                    "b\xEF\xBF\xBD\xEF\xBF\xBD"
                    "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

} // namespace
} // namespace veritan
