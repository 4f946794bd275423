/*
 * Keeps a Windows-style registry in text files, one per root key, and serves the Reg calls from a
 * cached tree. A key handle stores a hive file and a path, not a tree node; Locate resolves it and
 * Walk looks the key up afresh on each call. Value queries and enumerations run through WithKey,
 * which first lets Hive::Refresh reload a replaced file. Changes run through Hive::Modify, which
 * holds a file lock from that refresh to the save, so that cooperating processes do not lose each
 * other's changes. RegistryLock() guards the cached hives inside the process and is taken before
 * the file lock.
 */
#include "win32compat/kernel/Registry.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Utf.h"

// File format, one hive per file:
//   QUILVANE REGISTRY 1
//   [Software\Vendor\Product]          key path; '%' and control characters in names as %XX
//   @=sz:"default value"                the default value
//   "Name"=dword:0000002a               also qword:, expand:"", multi:"a","b", hex:01,02
//   "Odd"=hex(1):41,00                  any data that has no text form, with its type in hex
// Every key gets its header line, so empty keys survive; "[]" carries values of the root key.

namespace w32c {
namespace {

// Limits count UTF-16 units. This one applies both to paths from callers and to names read from a
// file, so a hive cannot hold a longer key name than a call could pass.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;
constexpr const char* kMagic = "QUILVANE REGISTRY 1";
// A hive and its lock file are the user's alone.
constexpr mode_t kHiveMode = 0600;

// ---- names ----

char16_t FoldUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    // A fixed locale keeps name matching and key order independent of the user's settings. It is
    // created once; if that fails, only ASCII letters fold.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!loc) return c;
    wint_t u = towupper_l(wint_t(c), loc);
    return u <= 0xFFFF ? char16_t(u) : c;
}

// Gives the lookup key for Key::subkeys. Each unit maps to one unit, so the length does not
// change.
std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldUnit(c);
    return out;
}

// Must agree with Fold, since subkeys are found by folded name and values by this comparison.
// Rejecting different lengths at once is right because folding keeps the length.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldUnit(a[i]) != FoldUnit(b[i])) return false;
    return true;
}

// Splits a subkey path at backslashes; a trailing backslash is allowed, a leading one or an empty
// component is not.
LSTATUS SplitPath(LPCWSTR subKey, std::vector<std::u16string>& out) {
    std::u16string_view s = WView(subKey);
    // No components means the key behind the handle itself, which is not an error.
    if (s.empty()) return ERROR_SUCCESS;
    if (s.front() == u'\\') return ERROR_BAD_PATHNAME;
    // Only one trailing backslash is dropped: "A\B\" gives A and B, while a second one at the end
    // leaves an empty component and is refused below.
    if (s.back() == u'\\') s.remove_suffix(1);
    size_t start = 0;
    while (true) {
        size_t end = s.find(u'\\', start);
        std::u16string_view part = s.substr(start, end == s.npos ? s.npos : end - start);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
        out.emplace_back(part);
        if (end == s.npos) break;
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// ---- the tree ----

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A node of the tree, owning its subkeys. name keeps the spelling it was created with, while
// lookups ignore case.
struct Key {
    std::u16string name;
    std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded name: Windows' enumeration order
    std::vector<Value> values;                                // in the order first set

    // The pointer leads into the vector and is good only until a value is added or removed.
    Value* FindValue(std::u16string_view n) {
        for (auto& v : values)
            if (SameName(v.name, n)) return &v;
        return nullptr;
    }
    Key* Sub(std::u16string_view n) {
        auto it = subkeys.find(Fold(n));
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    Key& SubOrNew(const std::u16string& n) {
        // Indexing creates an empty slot when the name is new. An existing key is returned with
        // its first spelling, whatever the case of n.
        auto& slot = subkeys[Fold(n)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = n;
        }
        return *slot;
    }
};

// Follows the first count components and answers null as soon as one is missing. Count 0 gives the
// root, and a count one short of the path gives the parent, which RegDeleteKeyW needs.
Key* Walk(Key& root, const std::vector<std::u16string>& path, size_t count) {
    Key* k = &root;
    for (size_t i = 0; i < count && k; ++i) k = k->Sub(path[i]);
    return k;
}

// ---- text form ----

void AppendHex(std::string& out, unsigned v, int digits) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    out += buf;
}

// Encodes one code point; U+00E9 becomes C3 A9. Surrogates have no valid UTF-8 form, so callers
// must write those as escapes instead.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Walks UTF-16 text, handing each code point (or lone surrogate, flagged) to emit.
template <class F>
void ForEachPoint(std::u16string_view s, F emit) {
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i then skips the second half.
            emit(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00), false);
            ++i;
        } else {
            emit(c, c >= 0xD800 && c <= 0xDFFF);
        }
    }
}

// Writes text that Parser::Quoted reads back unit for unit. Line breaks must be escaped because
// Parse cuts the file into lines before it looks at quotes.
void AppendQuoted(std::string& out, std::u16string_view s) {
    out.push_back('"');
    ForEachPoint(s, [&](uint32_t cp, bool lone) {
        if (cp == '\\') out += "\\\\";
        else if (cp == '"') out += "\\\"";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\r') out += "\\r";
        else if (cp == '\t') out += "\\t";
        else if (lone || cp < 0x20 || cp == 0x7F) {
            // Four digits are enough, since only control characters and single surrogates come
            // here.
            out += "\\u";
            AppendHex(out, cp, 4);
        } else {
            AppendUtf8(out, cp);
        }
    });
    out.push_back('"');
}

// Names in a header line use percent escapes, so "50%" is written as 50%25. A backslash needs no
// escape: it separates components and cannot occur inside a name.
void AppendKeyName(std::string& out, std::u16string_view s) {
    ForEachPoint(s, [&](uint32_t cp, bool lone) {
        if (lone) {
            out += "%u";
            AppendHex(out, cp, 4);
        } else if (cp == '%' || cp < 0x20 || cp == 0x7F) {
            out += "%";
            AppendHex(out, cp, 2);
        } else {
            AppendUtf8(out, cp);
        }
    });
}

// Reads the bytes as UTF-16 units and ignores an odd last byte. Copying avoids reading the byte
// buffer through a pointer of another type.
std::u16string Units(const std::vector<BYTE>& d, size_t bytes) {
    std::u16string s(bytes / 2, u'\0');
    std::memcpy(s.data(), d.data(), s.size() * 2);
    return s;
}

// Picks a readable form only when Parser::Data rebuilds exactly the same bytes from it. Everything
// else falls through to hex with the type number, so data of odd size or without a terminator
// survives a save and reload.
void AppendData(std::string& out, const Value& v) {
    const auto& d = v.data;
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && d.size() >= 2 && d.size() % 2 == 0 &&
        d[d.size() - 1] == 0 && d[d.size() - 2] == 0) {
        out += v.type == REG_SZ ? "sz:" : "expand:";
        // The final NUL is left out here and added again by the parser. Text without one therefore
        // cannot use this form.
        AppendQuoted(out, Units(d, d.size() - 2));
        return;
    }
    if (v.type == REG_MULTI_SZ && d.size() >= 6 && d.size() % 2 == 0) {
        // Only the usual form "a\0b\0\0" with no empty strings; anything else keeps its bytes.
        std::u16string all = Units(d, d.size());
        // The list must start with a nonempty string and have its only double NUL at the very end.
        // "a", NUL, "b", NUL, NUL becomes multi:"a","b"; an empty list goes to hex.
        bool canonical = all[all.size() - 1] == 0 && all[all.size() - 2] == 0 && all[0] != 0;
        for (size_t i = 1; canonical && i + 1 < all.size(); ++i)
            if (all[i] == 0 && all[i - 1] == 0) canonical = false;
        if (canonical) {
            out += "multi:";
            size_t start = 0;
            // Stops at the closing NUL. In the five-unit example the strings start at 0 and 2, and
            // at 4 the condition fails.
            while (start + 1 < all.size()) {
                size_t end = all.find(u'\0', start);
                if (start) out.push_back(',');
                AppendQuoted(out, std::u16string_view(all).substr(start, end - start));
                start = end + 1;
            }
            return;
        }
    }
    // A value typed as a number but of another size is not forced into four bytes; it is written
    // as hex with its type.
    if (v.type == REG_DWORD && d.size() == 4) {
        uint32_t x;
        std::memcpy(&x, d.data(), 4);
        out += "dword:";
        AppendHex(out, x, 8);
        return;
    }
    if (v.type == REG_QWORD && d.size() == 8) {
        uint64_t x;
        std::memcpy(&x, d.data(), 8);
        char buf[24];
        std::snprintf(buf, sizeof buf, "qword:%016llX", static_cast<unsigned long long>(x));
        out += buf;
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        out += "hex(";
        char buf[12];
        std::snprintf(buf, sizeof buf, "%X", unsigned(v.type));
        out += buf;
        out += "):";
    }
    // Empty data writes nothing after the colon, which the parser accepts as zero bytes.
    for (size_t i = 0; i < d.size(); ++i) {
        if (i) out.push_back(',');
        AppendHex(out, d[i], 2);
    }
}

// Writes one key and then its subkeys. path is a single buffer in escaped form, shared by the
// whole recursion: each level appends its name and must cut it off again.
void WriteKey(std::string& out, const Key& k, std::string& path, bool isRoot) {
    // The root gets a header only when it has values. Any other key needs one even when empty, or
    // it would be gone after a reload.
    if (!isRoot || !k.values.empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (auto& v : k.values) {
            if (v.name.empty()) out.push_back('@');
            else AppendQuoted(out, v.name);
            out.push_back('=');
            AppendData(out, v);
            out.push_back('\n');
        }
    }
    for (auto& [folded, sub] : k.subkeys) {
        size_t mark = path.size();
        // Components are joined by a backslash, but a child of the root has nothing before it and
        // must not begin with one.
        if (!isRoot) path.push_back('\\');
        AppendKeyName(path, sub->name);
        WriteKey(out, *sub, path, false);
        path.resize(mark);
    }
}

std::string Serialize(const Key& root) {
    std::string out = kMagic;
    out.push_back('\n');
    std::string path;
    WriteKey(out, root, path, true);
    return out;
}

// Parsing. Every failure makes the whole file count as corrupt.
struct Parser {
    std::string_view s;
    size_t p = 0;

    bool Eat(char c) {
        if (p < s.size() && s[p] == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Takes exactly the given number of digits, in either case. p moves only on success.
    bool Hex(size_t digits, uint32_t& v) {
        if (p + digits > s.size()) return false;
        v = 0;
        for (size_t i = 0; i < digits; ++i) {
            char c = s[p + i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + uint32_t(d);
        }
        p += digits;
        return true;
    }
    // Takes one to maxDigits digits and stops at the first other character. Callers check that the
    // text ends there, which is how a ninth digit in a dword gets refused.
    bool HexRun(uint64_t& v, size_t maxDigits) {
        size_t start = p;
        v = 0;
        while (p < s.size() && p - start < maxDigits && std::isxdigit(static_cast<unsigned char>(s[p]))) {
            char c = s[p++];
            // Setting bit 0x20 turns an upper-case letter into lower case, so B and b both give
            // 11.
            v = v * 16 + uint64_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return p > start;
    }
    bool Quoted(std::u16string& out) {
        if (!Eat('"')) return false;
        std::string run;
        // Bytes are collected and converted together because one character may span several of
        // them. An escaped unit must flush first, or it would land ahead of the text before it.
        auto flush = [&] {
            out += Utf8ToUtf16(run);
            run.clear();
        };
        while (p < s.size()) {
            char c = s[p++];
            if (c == '"') {
                flush();
                return true;
            }
            if (c != '\\') {
                run.push_back(c);
                continue;
            }
            if (p >= s.size()) return false;
            char e = s[p++];
            if (e == '\\' || e == '"') run.push_back(e);
            else if (e == 'n') run.push_back('\n');
            else if (e == 'r') run.push_back('\r');
            else if (e == 't') run.push_back('\t');
            else if (e == 'u') {
                uint32_t u;
                if (!Hex(4, u)) return false;
                flush();
                // The unit is appended directly, since a single surrogate would not survive a
                // conversion through UTF-8.
                out.push_back(char16_t(u));
            } else {
                return false;
            }
        }
        return false;
    }
    // Decodes the component passed as text and does not touch s or p, so Parse can call it on an
    // empty Parser.
    bool KeyName(std::string_view text, std::u16string& out) {
        std::string run;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                run.push_back(text[i]);
                continue;
            }
            Parser sub{text, i + 1};
            uint32_t v;
            bool wide = sub.Eat('u');
            if (!sub.Hex(wide ? 4 : 2, v)) return false;
            out += Utf8ToUtf16(run);
            run.clear();
            out.push_back(char16_t(v));
            // The loop adds one again. For "%41b" the inner cursor ends at 3, i becomes 2, and the
            // next pass reads the b.
            i = sub.p - 1;
        }
        out += Utf8ToUtf16(run);
        // A NUL or a "\\" in a name would make a key that no call can name.
        const char16_t unnamable[] = {u'\0', u'\\'};
        // The length 2 is given explicitly because the searched set itself contains a NUL.
        return !out.empty() && out.size() <= kMaxKeyNameChars && out.find_first_of(unnamable, 0, 2) == out.npos;
    }
    bool Bytes(std::vector<BYTE>& out) {
        while (p < s.size()) {
            uint32_t b;
            if (!Hex(2, b)) return false;
            out.push_back(BYTE(b));
            if (!Eat(',')) break;
        }
        // Leftover text after the last byte makes the line malformed, so data is not silently cut
        // short.
        return p == s.size();
    }
    // Reads the part after the equals sign: a tag up to the first colon, then the data in that
    // tag's form. It undoes AppendData and must consume the whole line.
    bool Data(Value& v) {
        size_t colon = s.find(':', p);
        if (colon == s.npos) return false;
        std::string_view tag = s.substr(p, colon - p);
        p = colon + 1;
        auto putText = [&](const std::u16string& t) {
            v.data.resize(t.size() * 2);
            if (!t.empty()) std::memcpy(v.data.data(), t.data(), t.size() * 2);
        };
        if (tag == "sz" || tag == "expand") {
            std::u16string t;
            if (!Quoted(t)) return false;
            t.push_back(0);
            v.type = tag == "sz" ? REG_SZ : REG_EXPAND_SZ;
            putText(t);
            return p == s.size();
        }
        if (tag == "multi") {
            std::u16string all;
            do {
                std::u16string t;
                // An empty string inside a list would read as its end, so it is refused; such data
                // is stored as hex.
                if (!Quoted(t) || t.empty()) return false;
                all += t;
                all.push_back(0);
            } while (Eat(','));
            all.push_back(0);
            v.type = REG_MULTI_SZ;
            putText(all);
            return p == s.size();
        }
        if (tag == "dword" || tag == "qword") {
            uint64_t x;
            bool dw = tag == "dword";
            // Fewer digits are accepted: dword:2a gives 42, stored as four bytes.
            if (!HexRun(x, dw ? 8 : 16) || p != s.size()) return false;
            v.type = dw ? REG_DWORD : REG_QWORD;
            v.data.resize(dw ? 4 : 8);
            if (dw) {
                uint32_t x32 = uint32_t(x);
                std::memcpy(v.data.data(), &x32, 4);
            } else {
                std::memcpy(v.data.data(), &x, 8);
            }
            return true;
        }
        if (tag == "hex") {
            v.type = REG_BINARY;
            return Bytes(v.data);
        }
        // The size check demands at least one character between the parentheses, so "hex()" is
        // refused. For "hex(1)" the inner parser gets just the 1.
        if (tag.size() > 5 && tag.substr(0, 4) == "hex(" && tag.back() == ')') {
            Parser t{tag.substr(4, tag.size() - 5)};
            uint64_t type;
            if (!t.HexRun(type, 8) || t.p != t.s.size()) return false;
            v.type = DWORD(type);
            return Bytes(v.data);
        }
        return false;
    }
};

// Fills root while reading, so after a failure it may hold half a file; Refresh passes a fresh Key
// for that reason. Missing parent keys are created on the way.
bool Parse(std::string_view text, Key& root) {
    size_t pos = 0;
    bool sawMagic = false;
    Key* current = nullptr;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == text.npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        if (!sawMagic) {
            if (line != kMagic) return false;
            sawMagic = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') return false;
            std::string_view inner = line.substr(1, line.size() - 2);
            current = &root;
            size_t start = 0;
            // start may equal the size so that a header with a trailing backslash still reads one
            // more, empty component and fails on it. Empty brackets skip the loop and select the
            // root.
            while (!inner.empty() && start <= inner.size()) {
                size_t slash = inner.find('\\', start);
                std::u16string name;
                Parser np;
                if (!np.KeyName(inner.substr(start, slash == inner.npos ? inner.npos : slash - start), name))
                    return false;
                current = &current->SubOrNew(name);
                if (slash == inner.npos) break;
                start = slash + 1;
            }
            continue;
        }
        // A value before the first header belongs to no key.
        if (!current) return false;
        Parser vp{line};
        Value v;
        // The default value has only the @ form; an empty quoted name is refused, so each value
        // has one spelling.
        if (!vp.Eat('@') && !(vp.Quoted(v.name) && !v.name.empty())) return false;
        if (v.name.find(u'\0') != v.name.npos) return false;  // a value no call can name
        if (!vp.Eat('=') || !vp.Data(v)) return false;
        // When a name occurs twice in a key, ignoring case, the later line wins but keeps the
        // earlier position.
        if (Value* old = current->FindValue(v.name)) *old = std::move(v);
        else current->values.push_back(std::move(v));
    }
    // A file of zero bytes is a valid empty hive. One with only blank lines lacks the first line
    // and counts as corrupt.
    return sawMagic || text.empty();
}

// ---- hives on disk ----

struct Hive {
    std::string file;
    std::string lockFile;
    Key root;
    int heldFd = -1;  // the version of the file the tree came from; holding it keeps its inode unique
    bool loaded = false;
    LSTATUS status = ERROR_SUCCESS;

    // Only marks the tree as stale and releases the descriptor. root keeps its old content until
    // the next Refresh replaces it, so nothing may read it in between.
    void Forget() {
        if (heldFd >= 0) close(heldFd);
        heldFd = -1;
        loaded = false;
    }

    // Brings the tree up to the file's current version.
    LSTATUS Refresh() {
        struct stat now;
        if (stat(file.c_str(), &now) != 0) {
            if (errno != ENOENT) return LSTATUS(ErrorFromErrno(errno));
            // A missing file is an empty hive. The tree is reset if it was not loaded yet or came
            // from a file that has since gone; otherwise it already is the empty one.
            if (!loaded || heldFd >= 0) {
                Forget();
                root = Key();
                loaded = true;
                status = ERROR_SUCCESS;
            }
            return status;
        }
        struct stat held;
        // The same device and inode mean the same version, and the load's status is repeated, a
        // corrupt one included. This relies on writers replacing the file: a rewrite in place
        // keeps the inode and is not noticed.
        if (loaded && heldFd >= 0 && fstat(heldFd, &held) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return status;
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT) return Refresh();  // removed since the stat
            return LSTATUS(ErrorFromErrno(errno));
        }
        std::string text;
        char buf[65536];
        while (true) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // close may change errno, so it is saved first. The old tree and its descriptor
                // are still untouched here.
                int err = errno;
                close(fd);
                return LSTATUS(ErrorFromErrno(err));
            }
            if (n == 0) break;
            text.append(buf, size_t(n));
        }
        Forget();
        // The descriptor stays open on purpose. While it is held, the system cannot give its inode
        // number to a newer file, which would look unchanged above.
        heldFd = fd;
        loaded = true;
        Key fresh;
        if (Parse(text, fresh)) {
            root = std::move(fresh);
            status = ERROR_SUCCESS;
        } else {
            root = Key();
            // The error stays until the file is replaced. Modify stops on it before changing or
            // saving anything, so a damaged file is not overwritten by an empty tree.
            status = ERROR_REGISTRY_CORRUPT;
        }
        return status;
    }

    // Writes the whole tree. It belongs inside Modify, after the file lock and the refresh, or it
    // could write back an outdated tree.
    LSTATUS Save() {
        const std::string text = Serialize(root);
        int fd = -1;
        if (!WriteHostFile(file, {text}, {.mode = kHiveMode, .kept = &fd})) return LSTATUS(ErrorFromErrno(errno));
        Forget();
        // Keeping the descriptor of the file just written lets the next Refresh recognize it and
        // skip parsing our own output.
        heldFd = fd;
        loaded = true;
        return ERROR_SUCCESS;
    }

    // Read-modify-write under the hive's lock file. change answers its status and whether it changed
    // anything; a failed save drops the tree so that the next call reads the file again.
    LSTATUS Modify(const std::function<LSTATUS(Key& root, bool& changed)>& change) {
        // The lock has a file of its own because the hive file gets replaced: a lock on that would
        // stay with the old inode while another process locks the new one.
        int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kHiveMode);
        if (lock < 0) return LSTATUS(ErrorFromErrno(errno));
        while (flock(lock, LOCK_EX) != 0) {
            if (errno != EINTR) {
                int err = errno;
                close(lock);
                return LSTATUS(ErrorFromErrno(err));
            }
        }
        // Must come after the lock, since another process may have saved while this one waited for
        // it.
        LSTATUS rc = Refresh();
        bool changed = false;
        // change must leave the tree untouched when it answers an error, because the tree is not
        // dropped in that case.
        if (rc == ERROR_SUCCESS) rc = change(root, changed);
        if (rc == ERROR_SUCCESS && changed) {
            rc = Save();
            if (rc != ERROR_SUCCESS) Forget();
        }
        // Closing the descriptor also releases the flock, on success and failure alike.
        close(lock);
        return rc;
    }
};

std::mutex& RegistryLock() {
    // Allocated and not destroyed, so the mutex still works for calls made while static objects
    // are being torn down.
    static auto* m = new std::mutex;
    return *m;
}

// Finds or creates the cache entry for a file. The caller holds RegistryLock() and must not keep
// the reference beyond it, because adding another file can erase entries.
Hive& HiveAt(const std::string& file) {
    static auto* hives = new std::map<std::string, std::unique_ptr<Hive>>;
    auto found = hives->find(file);
    if (found != hives->end()) return *found->second;
    // The map is only a cache: drop hives whose data root has gone, so that their files close.
    for (auto it = hives->begin(); it != hives->end();) {
        struct stat st;
        if (stat(it->first.c_str(), &st) != 0 && errno == ENOENT) {
            it->second->Forget();
            it = hives->erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = (*hives)[file];
    {
        slot = std::make_unique<Hive>();
        slot->file = file;
        // Replaces the four characters of ".reg", so HKCU.reg is locked through HKCU.lock in the
        // same folder.
        slot->lockFile = file.substr(0, file.size() - 4) + ".lock";
    }
    return *slot;
}

// The object behind an open key handle. It names its key by path, so reloading the tree does not
// invalidate it; a deleted key shows up as a failed Walk.
struct RegKey : KernelObject {
    std::string file;
    std::vector<std::u16string> path;
    REGSAM access = 0;
};

// Where a key handle points: the hive file, the path inside it and the access it was opened with.
struct Target {
    std::string file;
    std::vector<std::u16string> path;
    REGSAM access = 0;
};

// Resolves a key handle into t, which should be fresh: for a predefined root the path is left as
// it was, that is empty. The two roots come with full access, other handles with what they were
// opened for.
LSTATUS Locate(HKEY key, Target& t) {
    const char* hiveName = nullptr;
    if (key == HKEY_CURRENT_USER) hiveName = "HKCU.reg";
    else if (key == HKEY_LOCAL_MACHINE) hiveName = "HKLM.reg";
    if (hiveName) {
        std::string dir = PrivateFolder("registry");
        if (dir.empty()) return ERROR_ACCESS_DENIED;
        t.file = dir + "/" + hiveName;
        t.access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto k = ObjectAs<RegKey>(reinterpret_cast<HANDLE>(key));
    if (!k) return ERROR_INVALID_HANDLE;
    t.file = k->file;
    t.path = k->path;
    t.access = k->access;
    return ERROR_SUCCESS;
}

HKEY NewKeyHandle(const Target& t, std::vector<std::u16string> path, REGSAM desired) {
    auto k = std::make_shared<RegKey>();
    k->file = t.file;
    k->path = std::move(path);
    // The two bits select a 32-bit or 64-bit view and grant no right. Both views lead to the same
    // tree here, so they are dropped.
    k->access = desired & ~REGSAM(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    return reinterpret_cast<HKEY>(NewHandle(std::move(k)));
}

// Runs a read-only look at the key a handle points to.
LSTATUS WithKey(HKEY key, REGSAM needed, const std::function<LSTATUS(Key&)>& look) {
    Target t;
    if (LSTATUS rc = Locate(key, t); rc != ERROR_SUCCESS) return rc;
    // All the needed bits must be present; having some of them is not enough.
    if ((t.access & needed) != needed) return ERROR_ACCESS_DENIED;
    // Held while look runs. The mutex is not recursive, so look must not call back into a function
    // that takes it.
    std::lock_guard<std::mutex> g(RegistryLock());
    Hive& h = HiveAt(t.file);
    if (LSTATUS rc = h.Refresh(); rc != ERROR_SUCCESS) return rc;
    Key* k = Walk(h.root, t.path, t.path.size());
    return k ? look(*k) : ERROR_KEY_DELETED;
}

// The writing counterpart of WithKey. change sets its flag only when the tree really differs,
// because the flag decides whether the file is rewritten.
LSTATUS ChangeKey(HKEY key, REGSAM needed, const std::function<LSTATUS(Key&, bool&)>& change) {
    Target t;
    if (LSTATUS rc = Locate(key, t); rc != ERROR_SUCCESS) return rc;
    if ((t.access & needed) != needed) return ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> g(RegistryLock());
    return HiveAt(t.file).Modify([&](Key& root, bool& changed) -> LSTATUS {
        Key* k = Walk(root, t.path, t.path.size());
        return k ? change(*k, changed) : ERROR_KEY_DELETED;
    });
}

// Answers data the Windows way: the size alone, or the bytes when the buffer holds them.
LSTATUS CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    if (type) *type = v.type;
    if (!dataBytes) return ERROR_SUCCESS;
    DWORD need = DWORD(v.data.size());
    if (data) {
        // A short buffer gets no bytes at all, only the needed size. With data null the same size
        // is answered as a success, so a caller can ask first and allocate then.
        if (*dataBytes < need) {
            *dataBytes = need;
            return ERROR_MORE_DATA;
        }
        if (need) std::memcpy(data, v.data.data(), need);
    }
    *dataBytes = need;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(std::u16string_view name, LPWSTR buffer, LPDWORD chars) {
    // The count includes the terminator on the way in and excludes it on the way out. "Run" needs
    // at least 4 and answers 3; given 3 it fails and leaves the count alone.
    if (*chars <= name.size()) return ERROR_MORE_DATA;
    if (!name.empty()) std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

} // namespace
} // namespace w32c

using namespace w32c;

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*className*/, DWORD options,
                        REGSAM desired, const SECURITY_ATTRIBUTES* /*security*/, PHKEY result,
                        LPDWORD disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    if (LSTATUS rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS) return rc;
    Target t;
    if (LSTATUS rc = Locate(key, t); rc != ERROR_SUCCESS) return rc;
    std::vector<std::u16string> full = t.path;
    full.insert(full.end(), parts.begin(), parts.end());
    DWORD how = REG_OPENED_EXISTING_KEY;
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        Hive& h = HiveAt(t.file);
        // Looks first without the file lock, so opening a key that exists neither waits for other
        // processes nor writes anything.
        LSTATUS rc = h.Refresh();
        if (rc != ERROR_SUCCESS) return rc;
        if (!Walk(h.root, t.path, t.path.size())) return ERROR_KEY_DELETED;
        if (!Walk(h.root, full, full.size())) {
            // The right to create is demanded only when something is missing; an existing key
            // opens without it.
            if (!(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            rc = h.Modify([&](Key& root, bool& changed) -> LSTATUS {
                // Modify has refreshed the tree, possibly replacing it, so the walk starts again
                // and no earlier pointer is reused.
                Key* k = Walk(root, t.path, t.path.size());
                if (!k) return ERROR_KEY_DELETED;
                for (auto& part : parts) {
                    Key* next = k->Sub(part);
                    if (!next) {
                        next = &k->SubOrNew(part);
                        changed = true;
                    }
                    k = next;
                }
                // Another process may have created the key between the first look and the lock.
                // Then nothing was added here and it counts as opened.
                how = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
                return ERROR_SUCCESS;
            });
            if (rc != ERROR_SUCCESS) return rc;
        }
    }
    *result = NewKeyHandle(t, std::move(full), desired);
    if (disposition) *disposition = how;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::u16string> parts;
    if (LSTATUS rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS) return rc;
    Target t;
    if (LSTATUS rc = Locate(key, t); rc != ERROR_SUCCESS) return rc;
    std::vector<std::u16string> full = t.path;
    full.insert(full.end(), parts.begin(), parts.end());
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        Hive& h = HiveAt(t.file);
        if (LSTATUS rc = h.Refresh(); rc != ERROR_SUCCESS) return rc;
        // Tells two cases apart: the key behind the handle has been deleted, or it exists and only
        // the requested subkey is missing.
        if (!Walk(h.root, t.path, t.path.size())) return ERROR_KEY_DELETED;
        if (!Walk(h.root, full, full.size())) return ERROR_FILE_NOT_FOUND;
    }
    *result = NewKeyHandle(t, std::move(full), desired);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    HANDLE h = reinterpret_cast<HANDLE>(key);
    // Checks the kind of handle first, so that a handle to something else is not closed by
    // mistake.
    if (!ObjectAs<RegKey>(h)) return ERROR_INVALID_HANDLE;
    // Registry calls report through their return value, so the last error is put back as it was
    // before CloseHandle.
    DWORD saved = GetLastError();
    BOOL ok = CloseHandle(h);
    SetLastError(saved);
    return ok ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataBytes) {
    if (reserved || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_QUERY_VALUE, [&](Key& k) -> LSTATUS {
        Value* v = k.FindValue(WView(valueName));
        return v ? CopyData(*v, type, data, dataBytes) : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD dataBytes) {
    if (!data && dataBytes) return ERROR_NOACCESS;
    std::u16string_view name = WView(valueName);
    if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    // A null pointer is allowed only with a size of 0, and then gives an empty range.
    std::vector<BYTE> bytes(data, data + (data ? dataBytes : 0));
    return ChangeKey(key, KEY_SET_VALUE, [&](Key& k, bool& changed) -> LSTATUS {
        Value* v = k.FindValue(name);
        // Setting what is already there leaves changed false and so saves rewriting the file.
        if (v && v->type == type && v->data == bytes) return ERROR_SUCCESS;
        if (!v) {
            k.values.push_back(Value{std::u16string(name), type, {}});
            // The pointer is taken after the insertion, since growing the vector may move its
            // elements.
            v = &k.values.back();
        }
        v->type = type;
        v->data = std::move(bytes);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::u16string_view name = WView(valueName);
    return ChangeKey(key, KEY_SET_VALUE, [&](Key& k, bool& changed) -> LSTATUS {
        for (auto it = k.values.begin(); it != k.values.end(); ++it) {
            if (SameName(it->name, name)) {
                // The values behind it move up by one, which shifts their indexes for
                // RegEnumValueW.
                k.values.erase(it);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    // An empty subkey leaves no components, so the call then means the key behind the handle
    // itself.
    std::vector<std::u16string> parts;
    if (LSTATUS rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS) return rc;
    Target t;
    if (LSTATUS rc = Locate(key, t); rc != ERROR_SUCCESS) return rc;
    std::vector<std::u16string> full = t.path;
    full.insert(full.end(), parts.begin(), parts.end());
    if (full.empty()) return ERROR_ACCESS_DENIED;  // a root key cannot go
    std::lock_guard<std::mutex> g(RegistryLock());
    return HiveAt(t.file).Modify([&](Key& root, bool& changed) -> LSTATUS {
        if (!Walk(root, t.path, t.path.size())) return ERROR_KEY_DELETED;
        // full is not empty at this point, so the count cannot wrap below zero.
        Key* parent = Walk(root, full, full.size() - 1);
        Key* victim = parent ? parent->Sub(full.back()) : nullptr;
        if (!victim) return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys can be deleted; its values go with it. A tree has to be
        // removed from the leaves upward.
        if (!victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
        // Destroys the node, so victim must not be used after this line.
        parent->subkeys.erase(Fold(full.back()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR className,
                      LPDWORD classChars, PFILETIME lastWriteTime) {
    if (!name || !nameChars || reserved) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Key& k) -> LSTATUS {
        if (index >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        // Walks from the first subkey in folded-name order. An index is only a position, so
        // creating or deleting a subkey between two calls can shift what it refers to.
        auto it = std::next(k.subkeys.begin(), index);
        if (LSTATUS rc = CopyName(it->second->name, name, nameChars); rc != ERROR_SUCCESS) return rc;
        // Class names are not stored, so an empty one is answered. The write time is likewise not
        // kept and comes back as zero.
        if (className && classChars && *classChars) {
            className[0] = 0;
            *classChars = 0;
        }
        if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameChars, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    if (!valueName || !valueNameChars || reserved || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_QUERY_VALUE, [&](Key& k) -> LSTATUS {
        if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k.values[index];
        // The name is copied before the data. If the data buffer then proves too small, the name
        // count already holds the length, so a retry must set it to the capacity again: with "Run"
        // it would be 3, which is too small.
        if (LSTATUS rc = CopyName(v.name, valueName, valueNameChars); rc != ERROR_SUCCESS) return rc;
        return CopyData(v, type, data, dataBytes);
    });
}
