/*
 * Implements the global atom calls as load, change and save of one shared table file, with no copy
 * of the table kept between calls. Names go through ParseName first, and integer atoms are
 * answered from their value alone, without lock or file. For string atoms a TableLock is taken,
 * Load reads the table, and a change goes back through Save. An exclusive lock must be held from
 * Load to Save, or another process's change in between would be lost.
 */
#include "win32compat/kernel/Atoms.h"

// The global atom table is the file "atoms" in the run folder: magic, count, then per atom its value,
// name length, reference count and name units (native byte order). Every call reads it under a lock on
// "atoms.lock" (flock: shared to read, exclusive to change), and a change writes a new table and moves
// it over the old one, so a reader never sees half a table and a crash never leaves one.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

// String atoms run from here to 0xFFFF, which leaves room for 16384 of them.
constexpr WORD kFirstStringAtom = MAXINTATOM;
constexpr uint32_t kTableMagic = 0x54415651;  // "QVAT"

// In a stored table refs is at least 1 and the name has 1 to kMaxAtomName units; Parse rejects
// anything else.
struct Entry {
    WORD value;
    uint32_t refs;
    std::u16string name;
};
using Table = std::vector<Entry>;  // ascending values

// Folds one UTF-16 unit to upper case: ASCII directly, the rest through the C.UTF-8 locale, so
// that the process's own locale does not matter. Surrogates stay as they are, so characters
// outside the basic plane match only exactly. Without that locale only ASCII is folded.
char16_t Upper(char16_t u) {
    if (u < 0x80) return u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u;
    if (u >= 0xD800 && u <= 0xDFFF) return u;
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (!utf8) return u;
    wint_t up = towupper_l(wint_t(u), utf8);
    return up <= 0xFFFF ? char16_t(up) : u;
}

// Folding maps one unit to one unit, so names of different length cannot match. Units that are
// already equal skip the slower folding.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

enum class NameKind { Integer, String, Invalid };

// Fills value for an integer atom and text for a string atom. "#123" gives integer 123, while "#0"
// and "#49152" are invalid; "#" and "#12a" are ordinary strings.
NameKind ParseName(LPCWSTR name, WORD& value, std::u16string& text) {
    const auto bits = reinterpret_cast<uintptr_t>(name);
    // Such a pointer carries the number itself and must not be read as text. A null name lands
    // here as 0 and is invalid.
    if (bits < 0x10000) {  // MAKEINTATOM
        value = WORD(bits);
        return value == 0 || value >= MAXINTATOM ? NameKind::Invalid : NameKind::Integer;
    }
    std::u16string_view v = WView(name);
    if (v.empty() || v.size() > kMaxAtomName) return NameKind::Invalid;
    if (v[0] == u'#' && v.size() > 1 &&
        std::all_of(v.begin() + 1, v.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        uint32_t n = 0;
        for (char16_t c : v.substr(1)) {
            n = n * 10 + uint32_t(c - u'0');
            // Checking after each digit also prevents overflow: n is at most 49151 before the next
            // multiplication by 10.
            if (n >= MAXINTATOM) return NameKind::Invalid;
        }
        if (n == 0) return NameKind::Invalid;
        value = WORD(n);
        return NameKind::Integer;
    }
    text.assign(v);
    return NameKind::String;
}

// Holds the lock for the life of the object. It tests false when there is no run folder or the
// lock file could not be opened or locked, so callers must test it before loading. The lock sits
// on its own file because Save replaces the table file: a lock on the replaced file would not hold
// back a process opening the new one.
class TableLock {
public:
    explicit TableLock(bool exclusive) {
        folder_ = RunFolder();
        if (folder_.empty()) return;
        fd_ = open((folder_ + "/atoms.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            FailWithErrno();
            return;
        }
        int r;
        // A signal can interrupt the wait for another process, so the call is repeated.
        do {
            r = flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            // The error is recorded before close, which could overwrite errno.
            FailWithErrno();
            close(fd_);
            fd_ = -1;
        }
    }
    ~TableLock() {
        // Closing the descriptor is what gives up the lock; there is no separate unlock.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    std::string TablePath() const { return folder_ + "/atoms"; }
    std::string TempPath() const { return folder_ + "/atoms.new"; }

private:
    std::string folder_;
    int fd_ = -1;
};

// A file that does not exist counts as success with missing set, so the first use is not taken for
// an error.
bool ReadAll(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        missing = errno == ENOENT;
        return missing;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    close(fd);
    return true;
}

// A table that does not parse is taken as empty: it can only come from outside tampering.
Table Parse(const std::string& data) {
    Table t;
    size_t at = 0;
    auto take = [&](void* dst, size_t n) {
        // The position never passes the end, so the subtraction cannot wrap, and a cut-off table
        // fails here instead of being read past its end.
        if (data.size() - at < n) return false;
        std::memcpy(dst, data.data() + at, n);
        at += n;
        return true;
    };
    uint32_t magic = 0, count = 0;
    if (!take(&magic, 4) || magic != kTableMagic || !take(&count, 4)) return {};
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        uint16_t len = 0;
        if (!take(&e.value, 2) || !take(&len, 2) || !take(&e.refs, 4)) return {};
        if (e.value < kFirstStringAtom || len == 0 || len > kMaxAtomName || e.refs == 0) return {};
        // Strictly ascending values also rule out duplicates. FindValue's binary search and the
        // search for a free value in GlobalAddAtomW both depend on this order.
        if (!t.empty() && e.value <= t.back().value) return {};
        e.name.resize(len);
        if (!take(e.name.data(), size_t(len) * 2)) return {};
        t.push_back(std::move(e));
    }
    return t;
}

bool Load(const TableLock& lock, Table& t) {
    std::string data;
    bool missing = false;
    if (!ReadAll(lock.TablePath(), data, missing)) return FailWithErrno();
    t = missing ? Table{} : Parse(data);
    return true;
}

// Needs the exclusive lock, since the temporary file has one fixed name for all processes. On
// failure it removes that file, leaves the old table in place and sets the last error.
bool Save(const TableLock& lock, const Table& t) {
    std::string data;
    auto put = [&](const void* src, size_t n) { data.append(static_cast<const char*>(src), n); };
    uint32_t head[2] = {kTableMagic, uint32_t(t.size())};
    put(head, sizeof head);
    for (const Entry& e : t) {
        uint16_t len = uint16_t(e.name.size());
        put(&e.value, 2);
        put(&len, 2);
        put(&e.refs, 4);
        put(e.name.data(), e.name.size() * 2);
    }
    const std::string temp = lock.TempPath();
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return FailWithErrno();
    size_t done = 0;
    // A write may take only part of the data, so the loop continues from where the last one
    // stopped.
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            FailWithErrno();
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += size_t(n);
    }
    // The new table replaces the old one only after close has reported no error.
    if (close(fd) != 0 || rename(temp.c_str(), lock.TablePath().c_str()) != 0) {
        FailWithErrno();
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// A linear search, because the table is ordered by value and not by name.
Table::iterator FindName(Table& t, std::u16string_view name) {
    return std::find_if(t.begin(), t.end(), [&](const Entry& e) { return SameName(e.name, name); });
}

Table::iterator FindValue(Table& t, WORD value) {
    auto it = std::lower_bound(t.begin(), t.end(), value, [](const Entry& e, WORD v) { return e.value < v; });
    return it != t.end() && it->value == value ? it : t.end();
}

} // namespace
} // namespace w32c

using namespace w32c;

// An existing name, in any case, gains a reference and gives its existing atom; a new one starts
// with a single reference. If saving fails the answer is 0, and the change is lost with the local
// table.
ATOM GlobalAddAtomW(LPCWSTR name) {
    WORD value = 0;
    std::u16string text;
    switch (ParseName(name, value, text)) {
    case NameKind::Invalid: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case NameKind::Integer: return value;
    case NameKind::String: break;
    }
    TableLock lock(true);
    Table t;
    if (!lock || !Load(lock, t)) return 0;
    if (auto it = FindName(t, text); it != t.end()) {
        // A count at its top stays there: wrapped to 0, the table would no longer read and every atom
        // would be lost.
        if (it->refs != UINT32_MAX) ++it->refs;
        return Save(lock, t) ? it->value : 0;
    }
    // The lowest free value: the table is ascending, so the first gap.
    uint32_t next = kFirstStringAtom;
    // With 0xC000, 0xC001 and 0xC003 in use, the walk stops at 0xC003 with next at 0xC002;
    // inserting there keeps the table ascending.
    auto pos = t.begin();
    while (pos != t.end() && pos->value == next) {
        ++pos;
        ++next;
    }
    // Reached when every value is taken; next is wider than an atom, so it can arrive at 0x10000
    // without wrapping.
    if (next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    pos = t.insert(pos, Entry{WORD(next), 1, std::move(text)});
    return Save(lock, t) ? WORD(next) : 0;
}

// Leaves the reference count alone, so a shared lock is enough and a found atom is not kept alive
// by the lookup.
ATOM GlobalFindAtomW(LPCWSTR name) {
    WORD value = 0;
    std::u16string text;
    switch (ParseName(name, value, text)) {
    case NameKind::Invalid: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case NameKind::Integer: return value;
    case NameKind::String: break;
    }
    TableLock lock(false);
    Table t;
    if (!lock || !Load(lock, t)) return 0;
    auto it = FindName(t, text);
    if (it == t.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return it->value;
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) {
    if (!buffer || size <= 0 || atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text;
    // An integer atom's name is made from its number, so 123 gives "#123" whether or not anyone
    // has added it.
    if (atom < MAXINTATOM) {
        text = u"#" + Widen(std::to_string(atom));
    } else {
        TableLock lock(false);
        Table t;
        if (!lock || !Load(lock, t)) return 0;
        auto it = FindValue(t, atom);
        if (it == t.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        text = it->name;
    }
    // One unit is kept for the terminator: "Hello" with size 3 copies "He" and answers 2.
    size_t n = std::min(text.size(), size_t(size) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return UINT(n);
}

ATOM GlobalDeleteAtom(ATOM atom) {
    // Integer atoms have no count to lower, so this is a success with nothing to do.
    if (atom < MAXINTATOM) return 0;
    TableLock lock(true);
    Table t;
    if (!lock || !Load(lock, t)) return atom;
    auto it = FindValue(t, atom);
    if (it == t.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    // The last reference removes the entry, and its value may then be given to a new name. The
    // table is saved in either case, since a lowered count must reach the other processes too.
    if (--it->refs == 0) t.erase(it);
    return Save(lock, t) ? 0 : atom;
}
