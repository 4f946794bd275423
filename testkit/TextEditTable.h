#pragma once
// The text-edit table: every place an edit can start (a caret, a selection, a caret inside a ruby or
// upright group, a selection across a paragraph break) by every edit a user makes there (typing, a
// composition cancelled, committed, fixed or emptied, BackSpace, Del, a paste, a face, a paragraph
// attribute). An engine's test runs each row on kTextEditStart, undoes to the start and redoes to the
// end, and compares the text and every attribute run with the two states.
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Three paragraphs: "abc", "defghijk", "lmn". The attributed engines add a ruby group over kGroup (and an
// equal one over kTwinGroup beside the first paragraph's start), an upright group over kUpright, the
// second paragraph centred and the third with its own line spacing.
inline const std::u16string kTextEditStart = u"abc\ndefghijk\nlmn";
constexpr int32_t kGroupStart = 5, kGroupLength = 4;
constexpr int32_t kTwinGroupStart = 1, kTwinGroupLength = 2;
constexpr int32_t kUprightStart = 9, kUprightLength = 2;

struct TextEditPlace {
    const char* what;
    int32_t start, length;
};

inline const std::vector<TextEditPlace>& TextEditPlaces() {
    static const std::vector<TextEditPlace> kPlaces = {
        {"at a caret", 14, 0},
        {"over a selection", 13, 2},
        {"inside a group", 7, 0},
        {"across a paragraph break", 2, 3},
    };
    return kPlaces;
}

enum class TextEdit {
    kType,
    kComposeThenCancel,
    kComposeThenCommit,
    kComposeThenFix,
    kEmptyTheComposition,
    kBackspace,
    kDelete,
    kPaste,
    kApplyAFace,
    kSetAParagraphAttribute,
};

struct TextEditKind {
    const char* what;
    TextEdit edit;
    // Faces and paragraph attributes belong to the attributed engines only.
    bool attributedOnly;
};

inline const std::vector<TextEditKind>& TextEdits() {
    static const std::vector<TextEditKind> kEdits = {
        {"typing", TextEdit::kType, false},
        {"a composition cancelled", TextEdit::kComposeThenCancel, false},
        {"a composition committed", TextEdit::kComposeThenCommit, false},
        {"a composition fixed", TextEdit::kComposeThenFix, false},
        {"a composition emptied and ended", TextEdit::kEmptyTheComposition, false},
        {"two BackSpaces", TextEdit::kBackspace, false},
        {"two Dels", TextEdit::kDelete, false},
        {"a paste", TextEdit::kPaste, false},
        {"a face applied", TextEdit::kApplyAFace, true},
        {"a paragraph attribute set", TextEdit::kSetAParagraphAttribute, true},
    };
    return kEdits;
}

// What the edits type, compose and paste.
inline const std::u16string kTypedUnits = u"xy";
inline const std::u16string kComposedUnits = u"\u304B\u306A";
// The paste is the part of the start text over this range (with its attributes where the engine has them).
constexpr int32_t kPastedStart = 4, kPastedLength = 6;

} // namespace testkit
