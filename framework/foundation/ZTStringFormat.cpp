// ZTString::Format: C's "%" conversions taken in order, and "^<digit>%" conversions that name their
// argument, so that one template can use its arguments in any order and more than once.
#include <string>

#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTStringFormatParameter.h"

namespace Zantor {

namespace {

// Every Format overload fills exactly this many slots, and Run dereferences all of them, so none
// may be null.
constexpr int kParameterCount = 10;

// These letters end a conversion. Length modifiers such as "l" or "h" are not among them, so in
// "%ld" the scan runs on to the "d".
bool IsConversionLetter(char16_t c) noexcept {
    switch (c) {
    case u'd': case u'i': case u'u': case u'o': case u'x': case u'X': case u'e': case u'E': case u'f':
    case u'F': case u'g': case u'G': case u'a': case u'A': case u'c': case u's': case u'p': case u'n':
        return true;
    default: return false;
    }
}

// Walks the format once, with literal marking the start of pending text. Text is flushed only when
// a conversion or "%%" is met, and once more at the end, so ordinary characters are copied in
// runs.
void Run(ZTString& out, const ZTString& format, const ZTStringFormatParameter* const* given) {
    // Copies first: the output may be the format or one of the arguments.
    const ZTString f(format);
    const ZTStringFormatParameter p[kParameterCount] = {*given[0], *given[1], *given[2], *given[3], *given[4],
                                                        *given[5], *given[6], *given[7], *given[8], *given[9]};
    out.Clear();
    const char16_t* u = f.GetBuffer();
    const int32_t n = f.GetLength();
    int32_t counter = 0;
    int32_t literal = 0; // start of the text not yet copied
    // No conversion letter stands at or after this place: each mark there is text without a new scan.
    int32_t noLetterFrom = n;
    ZTString piece;
    int32_t j = 0;
    while (j < n) {
        int32_t index;
        int32_t specStart;
        // The digit counts from zero, so "^0%s" names the first argument. In "^1%%" the fourth
        // unit shuts this form out: "^1" stays text and "%%" gives one percent sign.
        if (u[j] == u'^' && j + 3 < n && u[j + 1] >= u'0' && u[j + 1] <= u'9' && u[j + 2] == u'%' &&
            u[j + 3] != u'%') {
            index = u[j + 1] - u'0';
            specStart = j + 2;
            // A named conversion also uses up a place in the running order: in "^2%s %s" the
            // second conversion takes argument index 1, not 0.
            ++counter;
        } else if (u[j] == u'%' && j + 1 < n) {
            if (u[j + 1] == u'%') {
                // Appends the pending text with the first percent sign and skips the second: for
                // "100%%" four units are copied, "100%".
                out.Append(u + literal, j + 1 - literal);
                j += 2;
                literal = j;
                continue;
            }
            index = counter++;
            specStart = j;
        } else {
            ++j;
            continue;
        }
        int32_t k = specStart + 1;
        // Without noLetterFrom, a long format with many marks and no letter after them would be
        // scanned to its end again for each mark. When k already lies at or past that place, the
        // scan is skipped and the next test treats the mark as text.
        if (k < noLetterFrom) {
            while (k < n && !IsConversionLetter(u[k])) ++k;
            if (k == n) noLetterFrom = specStart + 1;
        }
        // In "50% " the scan from index 3 reaches the end, so the percent sign stays in the
        // pending text. The place it took in counter does no harm, since no later mark can find a
        // letter either.
        if (k >= noLetterFrom) {
            // Not a conversion after all: the mark stays text, and what follows is read again.
            ++j;
            continue;
        }
        // Stops at j and not at specStart, which keeps the "^" and its digit out of the output.
        out.Append(u + literal, j - literal);
        // Running conversions past the tenth produce nothing; their text is dropped, not copied.
        if (index < kParameterCount) {
            // The piece handed over runs from the percent sign through the letter, for example
            // "%5.2f", without any "^" prefix.
            FormatWide(piece, std::u16string_view(u + specStart, size_t(k + 1 - specStart)), p[index]);
            out.Append(piece);
        }
        j = k + 1;
        literal = j;
    }
    out.Append(u + literal, n - literal);
}

// One shared integer 0 stands in for arguments the caller did not give, so a format with more
// conversions than arguments still reads a real parameter.
const ZTStringFormatParameter& Zero() {
    static const ZTStringFormatParameter zero(int32_t(0));
    return zero;
}

} // namespace

// Even without arguments the format goes through Run, so "%%" becomes "%" here too.
void ZTString::Format(ZTString& out, const ZTString& format) {
    Format(out, format, Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1) {
    Format(out, format, p1, Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2) {
    Format(out, format, p1, p2, Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3) {
    Format(out, format, p1, p2, p3, Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4) {
    Format(out, format, p1, p2, p3, p4, Zero(), Zero(), Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                      const P& p5) {
    Format(out, format, p1, p2, p3, p4, p5, Zero(), Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                      const P& p5, const P& p6) {
    Format(out, format, p1, p2, p3, p4, p5, p6, Zero(), Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                      const P& p5, const P& p6, const P& p7) {
    Format(out, format, p1, p2, p3, p4, p5, p6, p7, Zero(), Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                      const P& p5, const P& p6, const P& p7, const P& p8) {
    Format(out, format, p1, p2, p3, p4, p5, p6, p7, p8, Zero(), Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                      const P& p5, const P& p6, const P& p7, const P& p8, const P& p9) {
    Format(out, format, p1, p2, p3, p4, p5, p6, p7, p8, p9, Zero());
}
void ZTString::Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                      const P& p5, const P& p6, const P& p7, const P& p8, const P& p9, const P& p10) {
    // Holds pointers to the caller's arguments, valid for this call only; Run makes its own copies
    // before it clears the output.
    const ZTStringFormatParameter* const given[kParameterCount] = {&p1, &p2, &p3, &p4, &p5,
                                                                   &p6, &p7, &p8, &p9, &p10};
    Run(out, format, given);
}

} // namespace Zantor
