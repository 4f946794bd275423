#include "framework/library/catalog/ZTSearchText.h"

namespace Zantor {

namespace {

constexpr char16_t kHalfVoicedMark = 0xFF9E;
constexpr char16_t kHalfSemiVoicedMark = 0xFF9F;

// Full-width forms of U+FF61 to U+FF9F.
constexpr char16_t kHalfWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x3099, 0x309A};

bool IsKaSaTaRowKatakana(char16_t c) {
    // カ to ト with their voiced forms one above, the small ッ excepted.
    return (c >= 0x30AB && c <= 0x30C2 && (c - 0x30AB) % 2 == 0) || c == 0x30C4 || c == 0x30C6 || c == 0x30C8;
}

bool IsHaRowKatakana(char16_t c) { return c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0; }

// The voiced (mark U+FF9E) or semi-voiced (U+FF9F) form of a full-width katakana; 0 when it has none.
char16_t WithSoundMark(char16_t c, char16_t mark) {
    if (mark == kHalfSemiVoicedMark) return IsHaRowKatakana(c) ? char16_t(c + 2) : 0;
    if (IsKaSaTaRowKatakana(c) || IsHaRowKatakana(c)) return char16_t(c + 1);
    switch (c) {
    case 0x30A6: return 0x30F4;  // ウ
    case 0x30EF: return 0x30F7;  // ワ
    case 0x30F2: return 0x30FA;  // ヲ
    default: return 0;
    }
}

char16_t FoldUnit(char16_t c) {
    if (c >= 0x3041 && c <= 0x3096) return char16_t(c + 0x60);
    if (c == 0x3000) return u' ';
    if (c >= 0xFF01 && c <= 0xFF5E) c = char16_t(c - 0xFEE0);
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return c;
}

bool IsSpace(char16_t c) { return c == u' ' || c == 0x3000; }

} // namespace

void ToSearchForm(ZTString& out, const ZTString& in) {
    const ZTString source(in);  // out may be in
    const char16_t* p = source.GetBuffer();
    const int32_t n = source.GetLength();
    out.Clear();
    out.Reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c >= 0xFF61 && c <= 0xFF9F) {
            c = kHalfWidthKana[c - 0xFF61];
            if (i + 1 < n && (p[i + 1] == kHalfVoicedMark || p[i + 1] == kHalfSemiVoicedMark)) {
                if (const char16_t marked = WithSoundMark(c, p[i + 1])) c = marked;
                ++i;
            }
        } else {
            c = FoldUnit(c);
        }
        out.Append(&c, 1);
    }
}

void ToNaturalSortKey(ZTString& out, const ZTString& in) {
    ZTString form;
    ToSearchForm(form, in);
    const char16_t* p = form.GetBuffer();
    const int32_t n = form.GetLength();
    out.Clear();
    for (int32_t i = 0; i < n;) {
        if (p[i] < u'0' || p[i] > u'9') {
            out.Append(p + i, 1);
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < n && p[end] >= u'0' && p[end] <= u'9') ++end;
        static const char16_t kZeros[8] = {u'0', u'0', u'0', u'0', u'0', u'0', u'0', u'0'};
        if (end - i < 8) out.Append(kZeros, 8 - (end - i));
        out.Append(p + i, end - i);
        i = end;
    }
}

int32_t SplitAtSpaces(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& text) {
    const char16_t* p = text.GetBuffer();
    const int32_t n = text.GetLength();
    for (int32_t i = 0; i < n;) {
        while (i < n && IsSpace(p[i])) ++i;
        int32_t end = i;
        while (end < n && !IsSpace(p[end])) ++end;
        if (end > i) out.push_back(std::make_shared<ZTString>(p + i, end - i));
        i = end;
    }
    return int32_t(out.size());
}

void SplitSearchWords(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& text) {
    const char16_t* p = text.GetBuffer();
    const int32_t n = text.GetLength();
    auto piece = [&](int32_t from, int32_t to) { return ZTString(p + from, to - from); };
    int32_t at = 0;
    while (at < n) {
        int32_t open = at;
        while (open < n && p[open] != u'"') ++open;
        if (open == n) {
            SplitAtSpaces(out, piece(at, n));
            return;
        }
        if (open > at) SplitAtSpaces(out, piece(at, open));
        int32_t close = open + 1;
        while (close < n && p[close] != u'"') ++close;
        if (close == n) {
            SplitAtSpaces(out, piece(open + 1, n));
            return;
        }
        out.push_back(std::make_shared<ZTString>(p + open + 1, close - open - 1));
        at = close + 1;
    }
}

} // namespace Zantor
