#pragma once
// Texts a user can give a tag or a list entry, with the characters a joined list or a stored line could take
// for its own: separators, quotes, escapes, both Unicode forms of one letter, empty and very long texts.
// Every writer that joins such texts into one and every reader that splits them again runs the table whole,
// each row alone, between others and all rows together: each text comes back whole, in its place.
#include <string>
#include <vector>

#include "testkit/CarriedTrees.h"

namespace testkit {

struct STagText {
    const char* what;
    std::string text;  // UTF-8
};

inline const std::vector<STagText>& TagTexts() {
    static const std::vector<STagText> texts = {
        {"plain", "Characters"},
        {"a comma", "Hair, long"},
        {"commas only", ",,"},
        {"a comma at each end", ",edge,"},
        {"a semicolon", "a;b"},
        {"double quotes", "\"quoted\""},
        {"single quotes", "it's"},
        {"a backslash", "a\\b"},
        {"a backslash before a comma", "a\\,b"},
        {"a trailing backslash", "end\\"},
        {"a lone backslash", "\\"},
        {"two backslashes before the empty mark", "\\\\e"},
        {"an escape's look-alike", "\\e"},
        {"empty", ""},
        {"a space", " "},
        {"a tab and a newline", "a\tb\nc"},
        {"composed form", "caf\xc3\xa9"},
        {"decomposed form", "cafe\xcc\x81"},
        {"fullwidth comma", "a\xef\xbc\x8c" "b"},
        {"kana", KanaName(12)},
        {"very long", KanaName(4000) + "," + std::string(4000, 'n')},
    };
    return texts;
}

} // namespace testkit
