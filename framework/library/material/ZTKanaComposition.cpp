/*
 * Joins kana and a following sound mark into one precomposed character, and deletes lists of
 * files. The composition works on single UTF-16 units by code point arithmetic, relying on how the
 * kana blocks are laid out.
 */
#include "framework/library/material/ZTKanaComposition.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor {

namespace {

constexpr char16_t kVoicedMark = 0x3099;
constexpr char16_t kSemiVoicedMark = 0x309A;

// These kana stand three apart, each followed by its voiced and semi-voiced forms: 306F, then 3070
// and 3071, then 3072.
bool IsHaRow(char16_t c) {
    return (c >= 0x306F && c <= 0x307B && (c - 0x306F) % 3 == 0) || (c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0);
}

// The kana that compose with U+3099 into the next code point.
bool TakesVoicedMarkNext(char16_t c) {
    // Plain and voiced kana alternate from the first one up to 22 further, 304B to 3061. The small
    // tsu at 3063 then breaks the pattern, so 3064, 3066 and 3068 are listed singly.
    const auto kaToTi = [](char16_t first, char16_t u) { return u >= first && u <= first + 22 && (u - first) % 2 == 0; };
    return kaToTi(0x304B, c) || kaToTi(0x30AB, c) || c == 0x3064 || c == 0x3066 || c == 0x3068 || c == 0x30C4 ||
           c == 0x30C6 || c == 0x30C8 || IsHaRow(c) || c == 0x309D || c == 0x30FD;
}

char16_t Voiced(char16_t p) {
    if (p == 0x3046) return 0x3094;
    if (p == 0x30A6) return 0x30F4;
    // Here the voiced forms lie eight further on: 30EF gives 30F7 and 30F2 gives 30FA.
    if (p >= 0x30EF && p <= 0x30F2) return char16_t(p + 8);
    return TakesVoicedMarkNext(p) ? char16_t(p + 1) : 0;
}

} // namespace

void ComposeKanaSoundMarks(ZTString& out, const ZTString& in, int32_t platformKind) {
    if (platformKind != 2 && platformKind != 3) {
        out = in;
        return;
    }
    const char16_t* p = in.GetBuffer();
    const int32_t n = in.GetLength();
    out.Clear();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c != kVoicedMark && c != kSemiVoicedMark) {
            out.Append(&c, 1);
            continue;
        }
        if (i == 0 || out.GetLength() == 0) continue;
        // The previous unit comes from the input, so a second mark in a row never composes.
        const char16_t prev = p[i - 1];
        const char16_t composed = c == kVoicedMark ? Voiced(prev) : (IsHaRow(prev) ? char16_t(prev + 2) : 0);
        // The base kana is already in the output, so it is overwritten: 304B 3099 first appends
        // 304B, then turns it into 304C.
        if (composed) out.GetWritableBuffer()[out.GetLength() - 1] = composed;
    }
}

void ComposeKanaSoundMarks(ZTString& out, const ZTString& in) { ComposeKanaSoundMarks(out, in, GetPlatformKind()); }

void DeleteExistingFiles(std::shared_ptr<ZTStringList> paths) {
    if (!paths) return;
    for (auto it = paths->rbegin(); it != paths->rend(); ++it) {
        const auto& path = *it;
        if (path && PathExists(*path) && !IsFolder(*path)) DeleteFile(*path);
    }
}

} // namespace Zantor
