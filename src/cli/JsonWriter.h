#pragma once
// A streaming JSON writer for large outputs (the entity tree of a deliverable with tens of thousands of
// files): values go out as they are produced, through one buffer, instead of being built as a document
// first. The layout is the one nlohmann::json's dump(2) gives, byte for byte, so both kinds of output
// read alike.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace veritan::cli {

class JsonWriter {
public:
    // Writes to out (not closed), indenting nested values by `indent` blanks.
    explicit JsonWriter(std::FILE* out, int indent = 2);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the current object.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(bool flag);
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void null();

    // Text written as it is, after the last value (a closing line break).
    void raw(std::string_view text);
    // Sends the buffer on; false when writing failed at any time.
    bool flush();

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void string(std::string_view text);
    void spill();

    std::FILE* m_out;
    int m_indent;
    std::string m_buffer;
    std::vector<bool> m_empty; // per open container: nothing written in it yet
    bool m_afterKey = false;
    bool m_failed = false;
};

// Appends text as a JSON string (quotes included) in nlohmann::json's form: UTF-8 as it is,
// control characters escaped; a malformed UTF-8 byte becomes U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

} // namespace veritan::cli
