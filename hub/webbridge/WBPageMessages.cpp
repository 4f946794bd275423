/*
 * Turns a message name and its GVariant body into a plain struct or an optional text, testing the
 * body's type before unpacking it, so a mismatch leaves the message Unknown or the answer absent.
 */
#include "hub/webbridge/WBPageMessages.h"

#include <cstring>

namespace WebBridge {

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

PageMessage ReadPageMessage(const char* name, GVariant* body) {
    PageMessage m;
    if (!name) return m;
    auto is = [&](const char* type) { return body && g_variant_is_of_type(body, G_VARIANT_TYPE(type)); };
    if (std::strcmp(name, "input") == 0 && is("b")) {
        m.kind = PageMessage::Kind::Input;
        m.flag = g_variant_get_boolean(body);
    } else if (std::strcmp(name, "history") == 0 && is("(bi)")) {
        gboolean own = FALSE;
        gint32 steps = 0;
        g_variant_get(body, "(bi)", &own, &steps);
        m.kind = PageMessage::Kind::History;
        m.flag = own;
        m.steps = steps;
    } else if (std::strcmp(name, "moved") == 0) {
        m.kind = PageMessage::Kind::Moved;
    } else if ((std::strcmp(name, "gate") == 0 || std::strcmp(name, "console") == 0) && is("s")) {
        // Just two names reach this line, so the first letter is enough to tell them apart.
        m.kind = name[0] == 'g' ? PageMessage::Kind::Gate : PageMessage::Kind::Console;
        m.text = OneLine(g_variant_get_string(body, nullptr));
    }
    return m;
}

std::optional<std::string> ReadCallAnswer(GVariant* body) {
    if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(bs)"))) return std::nullopt;
    gboolean answered = FALSE;
    const char* text = nullptr;
    // "&s" borrows the text from body instead of copying it, so the pointer must not outlive body.
    g_variant_get(body, "(b&s)", &answered, &text);
    if (!answered) return std::nullopt;
    const size_t size = std::strlen(text);
    // A text of exactly 16777216 bytes is kept; one byte more gives an empty string, which still
    // counts as answered, unlike nullopt.
    return size <= kAnswerBytes ? std::string(text, size) : std::string();
}

} // namespace WebBridge
