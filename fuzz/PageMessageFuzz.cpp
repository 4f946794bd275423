// The messages a page's extension sends the engine program about its page, read by the engine: the
// message's name and its body as GLib rebuilds it from the bytes another process sent. Input: the name,
// a zero byte, the body's type, a zero byte, then the body's serialised bytes (no body when the type is
// not a valid, definite one). Each body is also read as the answer to a call of a page function. What must
// hold: every read ends; a message read is of a kind its name gives, and its text holds no line break; an
// answer read is within the answers' limit.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/FuzzKit.h"
#include "hub/webbridge/WBPageMessages.h"

using WebBridge::PageMessage;

namespace {

std::string Seed(const char* name, GVariant* body) {
    std::string bytes = std::string(name) + '\0';
    if (body) {
        g_variant_ref_sink(body);
        bytes += std::string(g_variant_get_type_string(body)) + '\0';
        bytes.append(static_cast<const char*>(g_variant_get_data(body)), g_variant_get_size(body));
        g_variant_unref(body);
    } else {
        bytes += '\0';
    }
    return bytes;
}

// The messages as the page extension sends them.
void WriteSeeds(const std::string& folder) {
    const std::pair<const char*, GVariant*> messages[] = {
        {"console", g_variant_new_string("error a script's error\nat line 2")},
        {"history", g_variant_new("(bi)", TRUE, -2)},
        {"moved", nullptr},
        {"input", g_variant_new_boolean(TRUE)},
        {"gate", g_variant_new_string("stopped https://example.invalid/frame")},
        {"call", g_variant_new("(bs)", TRUE, "\"a\",\"b\"\nc")},
    };
    int index = 0;
    for (const auto& [name, body] : messages)
        fuzzkit::WriteFile(folder + "/written-" + std::to_string(index++), Seed(name, body));
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* nameEnd = static_cast<const char*>(std::memchr(bytes, 0, size));
    if (!nameEnd) return 0;
    const std::string name(bytes, nameEnd);
    const size_t typeAt = size_t(nameEnd - bytes) + 1;
    const char* typeEnd = static_cast<const char*>(std::memchr(bytes + typeAt, 0, size - typeAt));
    GVariant* body = nullptr;
    if (typeEnd) {
        const std::string type(bytes + typeAt, typeEnd);
        const size_t bodyAt = size_t(typeEnd - bytes) + 1;
        // A body the web engine rebuilds has a type that is one type, never a class of them.
        if (g_variant_type_string_is_valid(type.c_str()) && g_variant_type_is_definite(G_VARIANT_TYPE(type.c_str()))) {
            // The message's bytes are held by the body, as the web engine's are.
            GBytes* held = g_bytes_new(bytes + bodyAt, size - bodyAt);
            body = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type.c_str()), held, FALSE));
            g_bytes_unref(held);
        }
    }
    const PageMessage m = WebBridge::ReadPageMessage(name.c_str(), body);
    const std::optional<std::string> answer = WebBridge::ReadCallAnswer(body);
    if (body) g_variant_unref(body);
    if (answer && answer->size() > WebBridge::kAnswerBytes) __builtin_trap();
    using Kind = PageMessage::Kind;
    const char* expected = m.kind == Kind::Input     ? "input"
                           : m.kind == Kind::History ? "history"
                           : m.kind == Kind::Moved   ? "moved"
                           : m.kind == Kind::Gate    ? "gate"
                           : m.kind == Kind::Console ? "console"
                                                     : nullptr;
    if (expected && name != expected) __builtin_trap();
    if (m.text.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    return 0;
}
