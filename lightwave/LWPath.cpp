/*
 * Converts, splits and joins path texts for callers that fill an LWPathRequest, and compares
 * names. LWPathOp clears the request's result and picks an operation by code; the operation goes
 * through WriteTo, which checks the buffers and hands an Out to a helper that does the text work.
 * The helpers step by whole characters, because the second byte of a double-byte character can
 * have the value of a backslash. A result of 0 means done, 1 a missing input or buffer, and 2 a
 * file that was not found.
 */
#include "lightwave/LWPath.h"

#include <cstring>

#include "lightwave/LWFile.h"
#include "lightwave/LWText.h"

namespace {

// An output buffer that takes whole characters while they fit with the terminator.
struct Out {
    char* buffer;
    size_t capacity;
    size_t length = 0;
    bool full = false;

    // Needs room for at least the terminator, which WriteTo and LWPathSplit make sure of through
    // Usable.
    Out(char* b, size_t c) : buffer(b), capacity(c) { buffer[0] = '\0'; }
    void Put(const char* p, size_t n) {
        // One byte stays free for the terminator: a capacity of 4 takes "abc" and refuses a fourth
        // character. Once full, everything later is dropped too, so a shorter character cannot
        // slip in after a gap. The request's result does not show the cut.
        if (full || length + n >= capacity) {
            full = true;
            return;
        }
        memcpy(buffer + length, p, n);
        length += n;
        buffer[length] = '\0';
    }
    void PutChar(char c) { Put(&c, 1); }
    // Appends the text from p to end (or its terminator), turning the single-byte characters from into to.
    void PutMapped(const char* p, const char* end, char from, char to) {
        while (p < end && *p) {
            const size_t n = LWCharLength(p);
            if (n == 1 && *p == from)
                PutChar(to);
            else
                Put(p, n);
            p += n;
        }
    }
    void PutText(const char* p, const char* end = nullptr) {
        if (!end) end = p + strlen(p);
        // Mapping the terminator to itself changes nothing, as the loop stops there, so this is a
        // plain copy. A null end means the whole text.
        PutMapped(p, end, '\0', '\0');
    }
};

// The first and last single-byte occurrence of c, or null.
const char* FindFirst(const char* s, char c) {
    for (const char* p = s; *p; p += LWCharLength(p))
        if (*p == c) return p;
    return nullptr;
}

const char* FindLast(const char* s, char c) {
    const char* found = nullptr;
    for (const char* p = s; *p; p += LWCharLength(p))
        if (*p == c) found = p;
    return found;
}

// The last character of s (null for an empty text).
const char* LastChar(const char* s) {
    const char* last = nullptr;
    for (const char* p = s; *p; p += LWCharLength(p)) last = p;
    return last;
}

bool EndsWithBackslash(const char* s) {
    const char* last = LastChar(s);
    return last && *last == '\\' && LWCharLength(last) == 1;
}

bool Usable(const char* p, uint32_t capacity) { return p && capacity > 0; }

void ToBackslashes(const char* src, Out& out) {
    const char* end = src + strlen(src);
    // Slashes decide first: "C:/a/b" becomes "C:\a\b" with its colon kept. Colons count as
    // separators only when there is neither slash nor backslash, so "Vol:a:b" becomes "Vol\a\b"
    // while "C:\a" is copied unchanged.
    if (FindFirst(src, '/')) {
        out.PutMapped(src, end, '/', '\\');
    } else if (const char* colon = FindFirst(src, ':'); colon && !FindFirst(src, '\\')) {
        if (colon == src) ++colon;  // a leading ":" is dropped
        out.PutMapped(colon, end, ':', '\\');
    } else {
        out.PutText(src);
    }
}

// Leaves exactly one backslash at the seam: "a" with "b", and "a\" with "\b", both give "a\b". An
// empty folder gives "\b".
void Join(const char* folder, const char* name, Out& out) {
    out.PutText(folder);
    const bool folderEnds = EndsWithBackslash(folder);
    const bool nameBegins = name[0] == '\\';
    if (!folderEnds && !nameBegins) out.PutChar('\\');
    out.PutText(folderEnds && nameBegins ? name + 1 : name);
}

void FileName(const char* src, Out& out) {
    const char* slash = FindLast(src, '\\');
    out.PutText(slash ? slash + 1 : src);
}

void Folder(const char* src, Out& out) {
    // The backslash itself is left out, so "C:\a.lwo" gives "C:"; without one the output stays
    // empty.
    if (const char* slash = FindLast(src, '\\')) out.PutText(src, slash);
}

void Extension(const char* src, Out& out) {
    if (const char* dot = FindLast(src, '.')) out.PutText(dot);
}

void ReplaceExtension(const char* src, const char* extension, Out& out) {
    const char* dot = FindLast(src, '.');
    // With no dot the null end copies the whole source, and the extension is then appended. The
    // extension brings its own dot: "a.lwo" with ".obj" gives "a.obj".
    out.PutText(src, dot);
    out.PutText(extension);
}

void Relative(const char* src, const char* folder, Out& out) {
    const size_t n = strlen(folder);
    // A return of 0 means equal. The length test keeps src + n inside the text. For "C:\a\b.lwo"
    // and the folder "C:\a", the rest is "\b.lwo", which loses its backslash below.
    if (LWNamePrefixEqual(src, folder, n) == 0 && strlen(src) >= n) {
        const char* rest = src + n;
        if (*rest == '\\') ++rest;
        out.PutText(rest);
    } else {
        out.PutText(src);
    }
}

void Parent(const char* src, Out& out) {
    const char* end = src + strlen(src);
    // Trailing backslashes go first, then the last component.
    for (;;) {
        // Each round walks from the start again up to the shortened end, and drops one trailing
        // backslash.
        const char* last = nullptr;
        for (const char* p = src; p < end; p += LWCharLength(p)) last = p;
        if (!last || *last != '\\' || LWCharLength(last) != 1) break;
        end = last;
    }
    const char* cut = nullptr;
    for (const char* p = src; p < end; p += LWCharLength(p))
        if (*p == '\\') cut = p;
    // "C:\a\b\" is first trimmed to "C:\a\b" and then cut to "C:\a". With no backslash left after
    // trimming, as in "C:\", the source is returned whole.
    if (cut)
        out.PutText(src, cut);
    else
        out.PutText(src);
}

void ToPortable(const char* src, Out& out) {
    const char* p = src;
    const bool letter = (src[0] >= 'A' && src[0] <= 'Z') || (src[0] >= 'a' && src[0] <= 'z');
    if (letter && src[1] == ':') {
        out.Put(src, 2);
        p = src + 2;
        // The backslash after the drive is dropped, so "C:\a\b" becomes "C:a/b"; ToNative puts it
        // back after the colon.
        if (*p == '\\') ++p;
    }
    out.PutMapped(p, p + strlen(p), '\\', '/');
}

void ToNative(const char* src, Out& out) {
    for (const char* p = src; *p;) {
        const size_t n = LWCharLength(p);
        if (n == 1 && *p == ':') {
            // Both characters go in as one unit, so a full buffer never ends between the colon and
            // its backslash.
            out.Put(":\\", 2);
        } else if (n == 1 && *p == '/') {
            out.PutChar('\\');
        } else {
            out.Put(p, n);
        }
        p += n;
    }
}

// Fills one output when the inputs are there and the output is usable; else the result is 1.
template <typename Fill>
void WriteTo(LWPathRequest* r, bool inputs, char* buffer, uint32_t capacity, Fill&& fill) {
    if (!inputs || !Usable(buffer, capacity)) {
        r->result = 1;
        return;
    }
    // This empties the buffer before the source is read, so the output must not share memory with
    // an input.
    Out out(buffer, capacity);
    fill(out);
}

} // namespace

void LWPathToBackslashes(LWPathRequest* r) {
    WriteTo(r, r->source, r->output, r->outputCapacity, [&](Out& out) { ToBackslashes(r->source, out); });
}

void LWPathToPortable(LWPathRequest* r) {
    WriteTo(r, r->source, r->output, r->outputCapacity, [&](Out& out) { ToPortable(r->source, out); });
}

void LWPathToNative(LWPathRequest* r) {
    WriteTo(r, r->source, r->output, r->outputCapacity, [&](Out& out) { ToNative(r->source, out); });
}

void LWPathSplit(LWPathRequest* r) {
    // Both outputs or neither.
    if (!Usable(r->fileName, r->fileNameCapacity)) {
        r->result = 1;
        return;
    }
    WriteTo(r, r->source, r->folder, r->folderCapacity, [&](Out& folder) {
        Folder(r->source, folder);
        Out name(r->fileName, r->fileNameCapacity);
        FileName(r->source, name);
    });
}

void LWPathJoin(LWPathRequest* r) {
    WriteTo(r, r->folder && r->fileName, r->output, r->outputCapacity, [&](Out& out) { Join(r->folder, r->fileName, out); });
}

void LWPathReplaceExtension(LWPathRequest* r) {
    WriteTo(r, r->source && r->extension, r->output, r->outputCapacity,
            [&](Out& out) { ReplaceExtension(r->source, r->extension, out); });
}

void LWPathFileName(LWPathRequest* r) {
    WriteTo(r, r->source, r->fileName, r->fileNameCapacity, [&](Out& out) { FileName(r->source, out); });
}

void LWPathFolder(LWPathRequest* r) {
    WriteTo(r, r->source, r->folder, r->folderCapacity, [&](Out& out) { Folder(r->source, out); });
}

void LWPathParent(LWPathRequest* r) {
    WriteTo(r, r->source, r->folder, r->folderCapacity, [&](Out& out) { Parent(r->source, out); });
}

void LWPathExtension(LWPathRequest* r) {
    WriteTo(r, r->source, r->extension, r->extensionCapacity, [&](Out& out) { Extension(r->source, out); });
}

// Differs from LWPathJoin only in taking the name from source instead of fileName.
void LWPathJoinFile(LWPathRequest* r) {
    WriteTo(r, r->source && r->folder, r->output, r->outputCapacity, [&](Out& out) { Join(r->folder, r->source, out); });
}

void LWPathRelative(LWPathRequest* r) {
    WriteTo(r, r->source && r->folder, r->output, r->outputCapacity, [&](Out& out) { Relative(r->source, r->folder, out); });
}

void LWPathExists(LWPathRequest* r) {
    if (!r->source)
        r->result = 1;
    else if (!LWFileExists(r->source))
        r->result = 2;
}

int32_t LWPathOp(int32_t code, LWPathRequest* r) {
    if (!r) return 0;
    r->result = 0;
    // In code order, from 1.
    static void (*const kOperations[])(LWPathRequest*) = {
        LWPathToBackslashes, LWPathSplit, LWPathJoin, LWPathReplaceExtension, LWPathFileName, LWPathFolder, LWPathExtension,
        LWPathJoinFile, LWPathRelative, LWPathParent, LWPathToPortable, LWPathToNative, LWPathExists,
    };
    // The table must follow the order of the codes, as code 3 runs the third entry. A code outside
    // the range does nothing and still returns 1.
    if (code >= LW_PATH_TO_BACKSLASHES && code <= LW_PATH_EXISTS) kOperations[code - 1](r);
    return r->result == 0 ? 1 : 0;
}

void LWPathConvert(int32_t code, const char* source, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = '\0';
    // Only source and output are set, so just the operations that need nothing else can fill out;
    // the others leave it empty.
    LWPathRequest r{};
    r.source = source;
    r.output = out;
    r.outputCapacity = uint32_t(capacity > UINT32_MAX ? UINT32_MAX : capacity);
    LWPathOp(code, &r);
}

// Returns 0 for a match and 1 otherwise, with no ordering. Null counts as an empty text, and a
// text that ends before n matches only if the other ends at the same place.
int32_t LWNamePrefixEqual(const char* a, const char* b, size_t n) {
    if (!a) a = "";
    if (!b) b = "";
    size_t i = 0;
    while (i < n) {
        const uint8_t ca = uint8_t(a[i]), cb = uint8_t(b[i]);
        if (ca == 0 || cb == 0) return (ca == cb) ? 0 : 1;
        if (LWIsLeadByte(ca)) {
            // A double-byte character matches only byte for byte; its trail byte is never folded.
            if (ca != cb) return 1;
            // When n cuts a character in half, only its lead byte is compared.
            if (i + 1 < n) {
                if (a[i + 1] != b[i + 1]) return 1;
                if (a[i + 1] == 0) return 0;
            }
            i += 2;
            continue;
        }
        if (LWFoldByte(ca) != LWFoldByte(cb)) return 1;
        ++i;
    }
    return 0;
}

// With no practical limit the comparison ends at the terminators, so the whole names must match.
int32_t LWNameEqual(const char* a, const char* b) { return LWNamePrefixEqual(a, b, SIZE_MAX); }

// Accepts both separators, unlike the helpers above that look for the backslash alone; null or a
// text without one gives null.
const char* LWPathLastSeparator(const char* path) {
    const char* found = nullptr;
    if (path)
        for (const char* p = path; *p; p += LWCharLength(p))
            if (*p == '\\' || *p == '/') found = p;
    return found;
}
