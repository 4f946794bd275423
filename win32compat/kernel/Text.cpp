/*
 * Converts text between byte code pages and UTF-16 behind the two Windows conversion calls, with
 * iconv for the byte code pages and the Utf.h helpers for UTF-8. A call checks its arguments,
 * resolves symbolic code pages, converts into a scratch buffer of the thread and copies the result
 * out through CopyResult. Converters, scratch buffers and the result of the last size query belong
 * to the thread; only the pool of converters from ended threads is shared, under its lock. Code
 * page 932 gets extra handling on both paths, where glibc's table differs from Windows.
 */
#include "win32compat/kernel/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Utf.h"

namespace {

// Used when QUILVANE_ACP is unset, malformed or names a code page without a converter.
constexpr UINT kDefaultAcp = 932;
constexpr UINT kMacCodePage = 10000;

// The failure value of iconv_open, used here also for a converter that was not opened.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The glibc converter name of a Windows code page; "" for code pages the calls refuse.
std::string IconvName(UINT cp) {
    switch (cp) {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case CP_UTF8: return {};  // the UTF forms are not byte code pages here
    case 20127: return "ASCII";
    case 20932:
    case 51932: return "EUC-JP";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    case kMacCodePage: return "MACINTOSH";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
    }
    // The number minus 28590 is the part of the standard: 28592 gives "ISO-8859-2".
    if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
    if (cp < 37) return {};
    // The name is only a guess that iconv_open confirms or refuses: 1252 gives "CP1252", and an
    // unknown number fails there.
    return "CP" + std::to_string(cp);
}

// Holds plain handles, and copies share them. A converter therefore sits either in the pool or in
// one thread's list, never in both, and has no destructor that closes it.
struct Converter {
    UINT codePage = 0;
    iconv_t toWide = kNoConverter;    // code page -> UTF-16LE
    iconv_t fromWide = kNoConverter;  // UTF-16LE -> code page
    bool Usable() const { return toWide != kNoConverter && fromWide != kNoConverter; }
};

// Converters that ended threads left behind. Closing them instead would unload glibc's conversion
// modules while other threads load them, and a new thread would pay for opening them again.
struct ConverterPool {
    std::mutex lock;
    std::vector<Converter> free;
};

ConverterPool& Pool() {
    static ConverterPool* pool = new ConverterPool;  // never destroyed: threads may end after static exit
    return *pool;
}

// Opening a converter loads glibc's conversion modules, so each thread keeps the ones it used (iconv
// descriptors carry state and cannot be shared between threads), with scratch buffers for the output.
class ThreadConverters {
public:
    // Runs as the thread ends and passes its converters on. Remembered failures are dropped, so
    // the pool holds usable converters only.
    ~ThreadConverters() {
        ConverterPool& pool = Pool();
        std::lock_guard<std::mutex> guard(pool.lock);
        for (auto& c : list_)
            if (c.Usable()) pool.free.push_back(c);
    }

    // Returns null for a code page that cannot be converted. The pointer goes into list_, so a
    // later Get on this thread may invalidate it when the list grows; use it before asking for
    // another.
    const Converter* Get(UINT cp) {
        for (auto& c : list_)
            if (c.codePage == cp) return c.Usable() ? &c : nullptr;
        list_.push_back(Take(cp));  // failures are remembered too, so that a bad code page is not retried
        return list_.back().Usable() ? &list_.back() : nullptr;
    }

    // Scratch output that keeps its capacity between calls, so repeated conversions seldom
    // allocate.
    std::u16string wide;
    std::string narrow;

    // Callers mostly ask for the size and then convert the same text into a buffer of that size: the
    // result of a size query waits here for the second call.
    struct PendingWide {
        bool valid = false;
        UINT codePage = 0;
        DWORD flags = 0;
        std::string input;
        std::u16string output;
    } pendingWide;
    struct PendingNarrow {
        bool valid = false;
        UINT codePage = 0;
        DWORD flags = 0;
        std::u16string input;
        std::string defaultChar;
        std::string output;
        bool usedDefault = false;
    } pendingNarrow;

private:
    static Converter Take(UINT cp) {
        {
            // The lock covers only the search; opening a converter below happens without it, so
            // other threads are not held up.
            ConverterPool& pool = Pool();
            std::lock_guard<std::mutex> guard(pool.lock);
            for (auto it = pool.free.begin(); it != pool.free.end(); ++it) {
                if (it->codePage == cp) {
                    // Copied before the erase, which would leave the iterator invalid.
                    Converter c = *it;
                    pool.free.erase(it);
                    return c;
                }
            }
        }
        Converter c;
        c.codePage = cp;
        std::string name = IconvName(cp);
        if (!name.empty()) {
            c.toWide = iconv_open("UTF-16LE", name.c_str());
            c.fromWide = iconv_open(name.c_str(), "UTF-16LE");
            // Both directions must open. If only one did, it is closed and both are marked as
            // failed, so Usable has no half-open case.
            if (!c.Usable()) {
                if (c.toWide != kNoConverter) iconv_close(c.toWide);
                if (c.fromWide != kNoConverter) iconv_close(c.fromWide);
                c.toWide = c.fromWide = kNoConverter;
            }
        }
        return c;
    }

    std::vector<Converter> list_;
};

thread_local ThreadConverters tConverters;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Single bytes of code page 932 that glibc's table lacks but Windows maps.
char16_t Extra932Unit(unsigned char b) {
    switch (b) {
    case 0x80: return 0x0080;
    case 0xA0: return 0xF8F0;
    case 0xFD: return 0xF8F1;
    case 0xFE: return 0xF8F2;
    case 0xFF: return 0xF8F3;
    default: return 0;
    }
}

// The few units that code page 932 treats apart from glibc's table.
inline bool IsSpecial932(char16_t u) {
    // Joined with | rather than || to avoid branches. The last test covers 0xF8F0 to 0xF8F3 in one
    // comparison: smaller units wrap round to huge unsigned values and fail it.
    return (u == 0x0080) | (u == 0x00A5) | (u == 0x2014) | (u == 0x203E) | (unsigned(u - 0xF8F0) < 4u);
}

// Index of the first special unit from i on, or n. Conversion runs over this on every call, so eight
// units are tested at once.
size_t NextSpecial932(const char16_t* s, size_t i, size_t n) {
#if defined(__SSE2__)
    // Masking with 0xFFFC clears the two low bits, so 0xF8F0 to 0xF8F3 all compare equal to
    // 0xF8F0.
    const __m128i c80 = _mm_set1_epi16(0x0080), cA5 = _mm_set1_epi16(0x00A5), c2014 = _mm_set1_epi16(0x2014),
                  c203E = _mm_set1_epi16(0x203E), high = _mm_set1_epi16(short(0xFFFC)),
                  cF8F0 = _mm_set1_epi16(short(0xF8F0));
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi16(v, c80), _mm_cmpeq_epi16(v, cA5));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, c2014), _mm_cmpeq_epi16(v, c203E)));
        m = _mm_or_si128(m, _mm_cmpeq_epi16(_mm_and_si128(v, high), cF8F0));
        // The block only tells that a special unit is among the eight; the loop below starts at
        // the same i and finds which one. It also handles the last units that do not fill a block.
        if (_mm_movemask_epi8(m)) break;
    }
#endif
    for (; i < n; ++i)
        if (IsSpecial932(s[i])) return i;
    return n;
}

// What a special unit becomes: a byte, or -1 when it has no form here (glibc maps those by best fit).
int Special932Byte(char16_t u) {
    switch (u) {
    case 0x0080: return 0x80;
    case 0xF8F0: return 0xA0;
    case 0xF8F1: return 0xFD;
    case 0xF8F2: return 0xFE;
    case 0xF8F3: return 0xFF;
    default: return -1;
    }
}

// Tells whether a byte opens a two-byte character; needed only to measure the caller's default
// character.
bool IsLeadByte(UINT cp, unsigned char b) {
    switch (cp) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

// Turns the symbolic values into real code pages, so the rest of the code, the kept size queries
// included, compares actual numbers.
UINT ResolveCodePage(UINT cp) {
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return kMacCodePage;
    default: return cp;
    }
}

// Returns 0 because that is the failure answer of both conversion calls, which lets them fail in
// one statement.
int Fail(DWORD code) {
    SetLastError(code);
    return 0;
}

// Decodes with iconv; malformed bytes become U+FFFD one byte at a time (as Python's codecs do), or fail
// the whole call when strict.
bool Decode(const Converter& c, const char* src, size_t n, bool strict, std::u16string& out) {
    // Resets the shift state, as the descriptor is reused and an earlier call may have stopped in
    // the middle of a text.
    iconv(c.toWide, nullptr, nullptr, nullptr, nullptr);
    // Only ever grown here; used, not the size, tells how much is filled until the final resize.
    if (out.size() < n + 8) out.resize(n + 8);
    char* in = const_cast<char*>(src);
    size_t inLeft = n, used = 0;
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(out.data() + used);
        size_t oLeft = (out.size() - used) * sizeof(char16_t);
        size_t r = iconv(c.toWide, &in, &inLeft, &o, &oLeft);
        // Saved at once, since later calls could change errno.
        int err = errno;
        // iconv moves its pointers past what it converted even when it fails, so that part is
        // counted before the error is handled.
        used = size_t(o - reinterpret_cast<char*>(out.data())) / sizeof(char16_t);
        if (r != size_t(-1)) break;
        if (err == E2BIG) {
            // Growing may move the buffer, which is why the output pointer is worked out afresh in
            // each round.
            out.resize(out.size() * 2);
            continue;
        }
        // An invalid or cut-off sequence stops here with in at its first byte. The extra bytes of
        // 932 are valid even in strict mode: 0x80 gives U+0080. The bytes 41 81 give "A" and
        // U+FFFD, as the lead byte lacks its second half.
        char16_t unit = c.codePage == 932 ? Extra932Unit(static_cast<unsigned char>(*in)) : 0;
        if (!unit) {
            if (strict) return false;
            unit = 0xFFFD;
        }
        if (used == out.size()) out.resize(out.size() * 2);
        out[used++] = unit;
        ++in;
        --inLeft;
    }
    out.resize(used);
    return true;
}

// Grows out as needed; used counts the filled bytes and is always at most out.size().
void Append(std::string& out, size_t& used, std::string_view bytes) {
    if (out.size() - used < bytes.size()) out.resize(out.size() * 2 + bytes.size());
    std::memcpy(out.data() + used, bytes.data(), bytes.size());
    used += bytes.size();
}

// Encodes one run with iconv; units without a form here become the default character.
void EncodeRun(iconv_t cd, const char16_t* src, size_t n, std::string_view defaultChar, bool& usedDefault,
               std::string& out, size_t& used) {
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
    size_t inLeft = n * sizeof(char16_t);
    while (inLeft > 0) {
        // Leaves room for a multi-byte character, so a nearly full buffer does not cause a useless
        // iconv call.
        if (out.size() - used < 8) out.resize(out.size() * 2 + 16);
        char* o = out.data() + used;
        size_t oLeft = out.size() - used;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        int err = errno;
        used = size_t(o - out.data());
        if (r != size_t(-1)) break;
        if (err == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        const char16_t* u = reinterpret_cast<const char16_t*>(in);
        // A surrogate pair is one character and gets one default character: D83D DE00 becomes a
        // single "?" where the code page lacks it. A lone surrogate is skipped by itself.
        size_t skip = (inLeft >= 2 * sizeof(char16_t) && IsHigh(u[0]) && IsLow(u[1])) ? 2 : 1;
        Append(out, used, defaultChar);
        usedDefault = true;
        in += skip * sizeof(char16_t);
        inLeft -= skip * sizeof(char16_t);
    }
}

// Splits the text at the units that 932 treats specially and gives the runs between them to
// EncodeRun. With default "?", "A", U+00A5, "B" becomes "A?B" and usedDefault is set. Other code
// pages go through as one run.
void Encode(const Converter& c, const char16_t* src, size_t n, std::string_view defaultChar, bool& usedDefault,
            std::string& out) {
    iconv_t cd = c.fromWide;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (out.size() < n * 2 + 16) out.resize(n * 2 + 16);
    size_t used = 0, i = 0;
    while (i < n) {
        size_t j = c.codePage == 932 ? NextSpecial932(src, i, n) : n;
        // The run is empty when a special unit stands at i itself; EncodeRun then does nothing.
        EncodeRun(cd, src + i, j - i, defaultChar, usedDefault, out, used);
        if (j < n) {
            if (int b = Special932Byte(src[j]); b >= 0) {
                char ch = char(b);
                Append(out, used, std::string_view(&ch, 1));
            } else {
                Append(out, used, defaultChar);
                usedDefault = true;
            }
            ++j;
        }
        i = j;
    }
    // Stateful code pages return to their initial shift state.
    for (;;) {
        if (out.size() - used < 8) out.resize(out.size() * 2 + 16);
        char* o = out.data() + used;
        size_t oLeft = out.size() - used;
        // With null input iconv writes only the bytes that end the shift state, for ISO-2022-JP
        // the escape back to ASCII. It must come after the last character, and for stateless code
        // pages it adds nothing.
        size_t r = iconv(cd, nullptr, nullptr, &o, &oLeft);
        used = size_t(o - out.data());
        if (r != size_t(-1) || errno != E2BIG) break;
        out.resize(out.size() * 2);
    }
    out.resize(used);
}

// Size 0 asks for the count only. A buffer that is too small fails the call and receives nothing,
// not a part of the text. Counts above INT_MAX are refused, as the result type cannot hold them.
template <class Unit>
int CopyResult(const Unit* data, size_t count, Unit* dst, int dstCount) {
    if (count > size_t(INT_MAX)) return Fail(ERROR_ARITHMETIC_OVERFLOW);
    if (dstCount == 0) return int(count);
    if (count > size_t(dstCount)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (count) std::memcpy(dst, data, count * sizeof(Unit));
    return int(count);
}

} // namespace

UINT GetACP() {
    const char* v = std::getenv("QUILVANE_ACP");
    // strtoul would accept leading blanks and signs, so the first character must be a digit.
    if (!v || *v < '0' || *v > '9') return kDefaultAcp;
    char* end = nullptr;
    unsigned long cp = std::strtoul(v, &end, 10);
    if (*end || cp > 65535) return kDefaultAcp;
    // Must come before the converter test, since IconvName refuses UTF-8 and it would fall back to
    // the default.
    if (cp == CP_UTF8) return CP_UTF8;
    // Opens the converter as a test, and the thread keeps it for the conversions that follow.
    return tConverters.Get(UINT(cp)) ? UINT(cp) : kDefaultAcp;
}

// Follows the ANSI code page, so QUILVANE_ACP sets both: 1252 gives 437, while 932 stays 932.
UINT GetOEMCP() {
    switch (UINT acp = GetACP()) {
    case 1250: return 852;
    case 1251: return 866;
    case 1252: return 437;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return acp;  // the East Asian code pages serve both roles
    }
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars) {
    if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst))
        return Fail(ERROR_INVALID_PARAMETER);
    // With -1 the null belongs to the input and is counted in the result: "AB" gives 3. With an
    // explicit length no null is added.
    const std::string_view in(src, srcBytes == -1 ? std::strlen(src) + 1 : size_t(srcBytes));
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    const UINT cp = ResolveCodePage(codePage);
    auto& pending = tConverters.pendingWide;
    // The resolved code page is compared, so CP_ACP and its number share a kept result. The input
    // is compared in full, because the caller may have changed the text in the same memory.
    if (pending.valid && dstChars > 0 && pending.codePage == cp && pending.flags == flags && pending.input == in) {
        // Good for one use, even if the copy fails for lack of room; a further try converts again.
        pending.valid = false;
        return CopyResult(pending.output.data(), pending.output.size(), dst, dstChars);
    }
    pending.valid = false;

    std::u16string& out = tConverters.wide;
    if (cp == CP_UTF8) {
        // Flags are checked only when the caller names UTF-8 itself, not when CP_ACP or another
        // symbolic value leads to it.
        if (codePage == CP_UTF8 && (flags & ~DWORD(MB_ERR_INVALID_CHARS))) return Fail(ERROR_INVALID_FLAGS);
        // In strict mode the result is turned back and compared: the byte FF becomes U+FFFD and
        // returns as EF BF BD, so the call fails, while a genuine EF BF BD returns unchanged and
        // passes.
        out = w32c::Utf8ToUtf16(in);
        // Only malformed input, or a U+FFFD of its own, puts U+FFFD into the result.
        if (strict && out.find(u'\uFFFD') != std::u16string::npos && w32c::Utf16ToUtf8(out) != in)
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        if (flags & ~DWORD(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))
            return Fail(ERROR_INVALID_FLAGS);
        const Converter* c = tConverters.Get(cp);
        if (!c) return Fail(ERROR_INVALID_PARAMETER);
        if (!Decode(*c, in.data(), in.size(), strict, out)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (dstChars == 0) {
        pending.codePage = cp;
        pending.flags = flags;
        pending.input.assign(in);
        // Swapping moves the result without copying the text; the scratch buffer gets the old
        // storage of pending for reuse.
        std::swap(pending.output, out);
        pending.valid = true;
        return CopyResult(pending.output.data(), pending.output.size(), dst, dstChars);
    }
    return CopyResult(out.data(), out.size(), dst, dstChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst))
        return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string_view in(src, srcChars == -1 ? w32c::WLen(src) + 1 : size_t(srcChars));
    const UINT cp = ResolveCodePage(codePage);
    std::string_view def = "?";
    if (cp == CP_UTF8) {
        if (codePage == CP_UTF8) {
            // UTF-8 can express every character, so Windows refuses the default character
            // arguments for it, and so does this call.
            if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
            if (flags & ~DWORD(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
        }
    } else {
        if (flags & ~DWORD(WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR))
            return Fail(ERROR_INVALID_FLAGS);
        if (defaultChar) {
            // Only the first character of the caller's text counts.
            bool pair = defaultChar[0] && IsLeadByte(cp, static_cast<unsigned char>(defaultChar[0])) && defaultChar[1];
            // In code page 932 the bytes 81 48 count as one character of two bytes; a lead byte
            // directly before the null counts alone. The view points into the caller's memory, so
            // the kept query below stores a copy.
            def = std::string_view(defaultChar, pair ? 2 : 1);
        }
    }
    auto& pending = tConverters.pendingNarrow;
    // The default character is part of the key, because it may appear in the output.
    if (pending.valid && dstBytes > 0 && pending.codePage == cp && pending.flags == flags &&
        pending.defaultChar == def && pending.input == in) {
        pending.valid = false;
        // The flag was found during the size query and is kept with the text, as nothing is
        // converted now.
        if (usedDefaultChar) *usedDefaultChar = pending.usedDefault ? TRUE : FALSE;
        return CopyResult(pending.output.data(), pending.output.size(), dst, dstBytes);
    }
    pending.valid = false;

    std::string& out = tConverters.narrow;
    bool used = false;
    if (cp == CP_UTF8) {
        if (flags & WC_ERR_INVALID_CHARS) {
            // Walks the units before converting: a high surrogate followed by a low one is passed
            // over as a pair, and any other surrogate fails the call.
            for (size_t i = 0; i < in.size(); ++i) {
                if (IsHigh(in[i]) && i + 1 < in.size() && IsLow(in[i + 1]))
                    ++i;
                else if (IsHigh(in[i]) || IsLow(in[i]))
                    return Fail(ERROR_NO_UNICODE_TRANSLATION);
            }
        }
        out = w32c::Utf16ToUtf8(in);
    } else {
        const Converter* c = tConverters.Get(cp);
        if (!c) return Fail(ERROR_INVALID_PARAMETER);
        Encode(*c, in.data(), in.size(), def, used, out);
    }
    // Set before the copy, so a size query reports it too, as does a call whose buffer proves too
    // small. The UTF-8 path leaves it FALSE.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    if (dstBytes == 0) {
        pending.codePage = cp;
        pending.flags = flags;
        pending.defaultChar.assign(def);
        pending.input.assign(in);
        pending.usedDefault = used;
        std::swap(pending.output, out);
        pending.valid = true;
        return CopyResult(pending.output.data(), pending.output.size(), dst, dstBytes);
    }
    return CopyResult(out.data(), out.size(), dst, dstBytes);
}
