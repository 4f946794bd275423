/*
 * Drives the registry calls end to end: tests create keys under the predefined roots, write
 * values, and read them back through helpers that hide the repeated size, type and buffer
 * handling. Dump turns a key into comparable text lines, so what this process sees can be matched
 * with what a child process reads from the same key. Child entry points talk to their parent line
 * by line, and the sends and expects on both sides must stay in step. Some tests read or replace
 * the hive's file directly. Keys are left behind, so checks on a root's full subkey list need a
 * hive that starts empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Registry.h"
#include "win32compat/kernel/Utf.h"

namespace {

using Bytes = std::vector<BYTE>;

// Encodes a string as registry data, two bytes per UTF-16 unit. The buffer starts zeroed and the
// copy leaves the last unit alone, which makes the terminator: u"abcd" gives 10 bytes with it and
// 8 without. A plain literal ends at its first null, so text with inner nulls must come in as a
// string with an explicit length.
Bytes Text(std::u16string_view s, bool withNull = true) {
    Bytes b((s.size() + (withNull ? 1 : 0)) * 2, 0);
    std::memcpy(b.data(), s.data(), s.size() * 2);
    return b;
}

// Copies the value's memory as it stands, so the bytes follow the machine's byte order: on a
// little-endian one 0xDEADBEEF becomes EF BE AD DE.
template <class T>
Bytes Raw(T v) {
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

// Missing parent keys in the path are created too. A failure is recorded but does not stop the
// test, and the caller must close the returned handle.
HKEY Create(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS, DWORD* how = nullptr) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &k, how), ERROR_SUCCESS);
    return k;
}

// The vector's length is passed on in bytes, whatever the type says. The code is returned rather
// than checked, because some tests expect the write to fail.
LSTATUS Set(HKEY k, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(k, name, 0, type, data.data(), DWORD(data.size()));
}

// Reads a value with the two-step size-then-data protocol.
LSTATUS Get(HKEY k, const char16_t* name, DWORD& type, Bytes& data) {
    // A null data pointer asks only for the type and the size in bytes, and a missing value ends
    // here with its error.
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(k, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    // The filler is neither zero nor likely text, so a byte that the second call counts but does
    // not write shows up as a mismatch instead of passing for a terminator.
    data.assign(size, 0xCC);
    rc = RegQueryValueExW(k, name, nullptr, &type, data.data(), &size);
    // The size is whatever the second call reported, so a comparison with the written bytes also
    // checks the length.
    data.resize(size);
    return rc;
}

// Writes two digits per byte, high half first, so 0xAF becomes "af" and n bytes give 2n digits.
std::string Hex(const BYTE* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

// Every value of a key as "namehex type datahex" lines, by enumeration.
std::vector<std::string> Dump(HKEY k) {
    std::vector<std::string> out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[512];
        DWORD nameChars = 512, type = 0, size = 0;
        // This first call fetches the data size; the name it also returns is read again below
        // together with the data.
        LSTATUS rc = RegEnumValueW(k, i, name, &nameChars, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // An unexpected error becomes a line of its own, so a comparison fails visibly instead of
        // seeing a list that is merely shorter.
        if (rc != ERROR_SUCCESS) {
            out.push_back("error " + std::to_string(rc));
            break;
        }
        Bytes data(size);
        // The count is both input and output. After the first call it holds the name's length
        // without the null, which would be too small a capacity for the second call.
        nameChars = 512;
        rc = RegEnumValueW(k, i, name, &nameChars, nullptr, &type, data.data(), &size);
        // Names go out as hex of their UTF-16 units, so a name with a newline or a lone surrogate
        // still fits on one line sent by a child. The spaces between the fields also keep a line
        // from ever equalling the "end" marker.
        out.push_back(Hex(reinterpret_cast<BYTE*>(name), nameChars * 2) + " " + std::to_string(type) + " " +
                      Hex(data.data(), size) + (rc == ERROR_SUCCESS ? "" : " error"));
    }
    return out;
}

// Collects names by index until the first call that does not succeed, so an error ends the list
// just as its true end does. The buffer holds the longest key name, 255 units, and its null.
std::vector<std::u16string> SubkeyNames(HKEY k) {
    std::vector<std::u16string> out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.emplace_back(name, chars);
    }
    return out;
}

// The type is only a label here: a string without its null, a REG_DWORD of two bytes and an
// unknown type number must come back exactly as written, neither repaired nor refused.
TEST(Registry, ValuesKeepTypeAndExactBytes) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vendor\\App");
    struct Case {
        const char16_t* name;
        DWORD type;
        // The multi-string rows pass explicit lengths because their nulls are data: "one", null,
        // "two", null, null is 9 units, hence 18 bytes.
        Bytes data;
    } cases[] = {
        {u"Text", REG_SZ, Text(u"C:\\Program Files\\App")},
        {u"Empty", REG_SZ, Text(u"")},
        {u"NoNull", REG_SZ, Text(u"abc", false)},
        {u"Expand", REG_EXPAND_SZ, Text(u"%APPDATA%\\x")},
        {u"Multi", REG_MULTI_SZ, Text(std::u16string(u"one\0two\0\0", 9), false)},
        {u"MultiEmpty", REG_MULTI_SZ, Text(std::u16string(u"\0", 1), false)},
        {u"Dword", REG_DWORD, Raw<uint32_t>(0xDEADBEEF)},
        {u"Qword", REG_QWORD, Raw<uint64_t>(0x0123456789ABCDEFull)},
        {u"Binary", REG_BINARY, Bytes{0, 1, 2, 0xFF}},
        {u"NoData", REG_BINARY, Bytes{}},
        {u"ShortDword", REG_DWORD, Bytes{1, 2}},
        {u"OddType", 0x1234, Bytes{9}},
    };
    // Everything is written before anything is read, so a later write that disturbed an earlier
    // value would be caught.
    for (auto& c : cases) EXPECT_EQ(Set(k, c.name, c.type, c.data), ERROR_SUCCESS) << w32c::Narrow(c.name);
    for (auto& c : cases) {
        DWORD type = 0;
        Bytes data;
        ASSERT_EQ(Get(k, c.name, type, data), ERROR_SUCCESS) << w32c::Narrow(c.name);
        EXPECT_EQ(type, c.type) << w32c::Narrow(c.name);
        EXPECT_EQ(data, c.data) << w32c::Narrow(c.name);
    }
    // The same bytes after a reload of the file in another process.
    auto here = Dump(k);
    // The child has no state from this process and must load the values itself. Comparing whole
    // dumps checks enumeration order as well as names, types and bytes.
    testkit::ChildProcess child("RegDumpKey", {"Software\\Vendor\\App"});
    std::vector<std::string> there;
    for (std::string l = child.Expect(); l != "end"; l = child.Expect()) there.push_back(l);
    EXPECT_EQ(there, here);
    EXPECT_EQ(child.Wait(), 0);
    RegCloseKey(k);
}

using testkit::ChildReceive;
using testkit::ChildSend;

// Takes the key's path as its first argument, in UTF-8. The "end" line is sent even when the open
// fails, because the parent reads until it sees that marker; the failure line before it then
// breaks the parent's comparison.
QV_CHILD_MAIN(RegDumpKey) {
    HKEY k;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, w32c::Widen(args.at(0)).c_str(), 0, KEY_READ, &k);
    if (rc != ERROR_SUCCESS) {
        ChildSend("open failed " + std::to_string(rc));
    } else {
        for (auto& l : Dump(k)) ChildSend(l);
        RegCloseKey(k);
    }
    ChildSend("end");
    return 0;
}

TEST(Registry, QuerySizesFollowTheWindowsProtocol) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Sizes");
    ASSERT_EQ(Set(k, u"Path", REG_SZ, Text(u"abcd")), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 10u);  // four units and the null, in bytes
    BYTE small[4];
    // The size is the buffer's capacity going in and the value's full size coming out, so it must
    // be set again before each call that passes a buffer.
    size = sizeof small;
    // Cleared so that the check below proves a call failing with ERROR_MORE_DATA still fills in
    // the type.
    type = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"Path", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(type, DWORD(REG_SZ));
    BYTE big[64];
    size = sizeof big;
    EXPECT_EQ(RegQueryValueExW(k, u"Path", nullptr, nullptr, big, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(big)), u"abcd");
    // A buffer without a size pointer is refused, since the call could not know its capacity.
    EXPECT_EQ(RegQueryValueExW(k, u"Path", nullptr, nullptr, big, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A null pointer with a length of 4 is an error, whereas an empty value with length zero is
    // accepted in the test above.
    EXPECT_EQ(RegSetValueExW(k, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    RegCloseKey(k);
}

TEST(Registry, NamesAreCaseBlindAndKeepTheirSpelling) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\MixedCase");
    ASSERT_EQ(Set(k, u"InstallDir", REG_SZ, Text(u"x")), ERROR_SUCCESS);
    // The second write replaces the data but not the spelling, which is why the dump below has two
    // entries and its first is still "InstallDir".
    ASSERT_EQ(Set(k, u"INSTALLDIR", REG_SZ, Text(u"y")), ERROR_SUCCESS);  // the same value
    ASSERT_EQ(Set(k, u"Größe", REG_DWORD, Raw<uint32_t>(1)), ERROR_SUCCESS);
    DWORD type;
    Bytes data;
    EXPECT_EQ(Get(k, u"installdir", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Text(u"y"));
    // Names are matched unit by unit: "Größe" has five units and "GRÖSSE" six, so they differ,
    // while "gRÖßE" differs only in the case of single letters.
    EXPECT_EQ(Get(k, u"GRÖSSE", type, data), ERROR_FILE_NOT_FOUND);  // no multi-letter folding
    EXPECT_EQ(Get(k, u"gRÖßE", type, data), ERROR_SUCCESS);
    auto dump = Dump(k);
    ASSERT_EQ(dump.size(), 2u);
    // Ten UTF-16 units are 20 bytes and so 40 hex digits, the name part of the dump line.
    EXPECT_EQ(dump[0].substr(0, 40), Hex(reinterpret_cast<const BYTE*>(u"InstallDir"), 20));

    HKEY again = nullptr;
    DWORD how = 0;
    // One trailing backslash is accepted in a path, and the different case must find the existing
    // key rather than make another.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase\\", 0, nullptr, 0, KEY_READ, nullptr,
                              &again, &how),
              ERROR_SUCCESS);
    EXPECT_EQ(how, DWORD(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(Get(again, u"InstallDir", type, data), ERROR_SUCCESS);
    // An exact list with one entry shows that "SOFTWARE" did not become a second key beside
    // "Software".
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::u16string>{u"Software"});
    HKEY sw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ, &sw), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(sw), std::vector<std::u16string>{u"MixedCase"});
    RegCloseKey(sw);
    RegCloseKey(again);
    RegCloseKey(k);
}

TEST(Registry, DefaultValueIsTheEmptyName) {
    DWORD how = 0;
    // The access mask binds the handle even when this same call created the key, so the write
    // below is denied.
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vendor\\Viewer 3", KEY_READ, &how);
    EXPECT_EQ(how, DWORD(REG_CREATED_NEW_KEY));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Five characters and the null make 6 units, hence the 12 bytes. The temporary buffer lives
    // until the whole statement ends.
    EXPECT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, Text(u"C:\\V3").data(), 12), ERROR_ACCESS_DENIED);
    RegCloseKey(k);

    // The key is written through a handle with the 32-bit view flag and read back through one with
    // the 64-bit flag: both must reach the same key.
    k = Create(HKEY_CURRENT_USER, u"Software\\Vendor\\Viewer 3", KEY_WRITE | KEY_WOW64_32KEY, &how);
    EXPECT_EQ(how, DWORD(REG_OPENED_EXISTING_KEY));
    ASSERT_EQ(Set(k, nullptr, REG_SZ, Text(u"C:\\V3")), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vendor\\Viewer 3", 0, KEY_READ | KEY_WOW64_64KEY, &k),
              ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    // An empty name and a null name address the same value, so both reads must find what was set
    // with null.
    EXPECT_EQ(Get(k, u"", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Text(u"C:\\V3"));
    EXPECT_EQ(Get(k, nullptr, type, data), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(k, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
}

TEST(Registry, MissingKeysAndBadPaths) {
    // Starts as a non-null dummy so that the check below proves a failed open clears the handle.
    HKEY k = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nothing", 0, KEY_QUERY_VALUE, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
    // A leading backslash and a doubled one both leave an empty component in the path, which is
    // refused, unlike a single trailing backslash.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Lead", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"a\\\\b", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
              ERROR_BAD_PATHNAME);
    // One unit more than the 255 a key name may have.
    std::u16string tooLong(256, u'k');
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345)), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds without ending its use: the same root is used again right
    // below.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // The two hives are separate trees.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Only\\Here"));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Only", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\only", 0, KEY_READ, &k), ERROR_SUCCESS);
    HKEY sub = nullptr;
    EXPECT_EQ(RegOpenKeyExW(k, u"Here", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    // A null path opens a second handle to the same key, which has to be closed separately from
    // the first.
    EXPECT_EQ(RegOpenKeyExW(k, nullptr, 0, KEY_READ, &sub), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(sub), std::vector<std::u16string>{u"Here"});
    RegCloseKey(sub);
    RegCloseKey(k);
}

TEST(Registry, EnumerationOrderAndEnd) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Enum");
    // Created out of order on purpose. The listing must be sorted without regard to case: by plain
    // code units "Bravo" and "Charlie" would come before "alpha".
    for (auto n : {u"delta", u"Bravo", u"alpha", u"Charlie"}) RegCloseKey(Create(k, n));
    EXPECT_EQ(SubkeyNames(k), (std::vector<std::u16string>{u"alpha", u"Bravo", u"Charlie", u"delta"}));
    for (auto n : {u"z", u"b", u"y"}) ASSERT_EQ(Set(k, n, REG_DWORD, Raw<uint32_t>(0)), ERROR_SUCCESS);
    WCHAR name[8];
    DWORD chars = 8;
    std::vector<std::u16string> values;
    for (DWORD i = 0; RegEnumValueW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
        values.emplace_back(name, chars);
        // The call replaced the capacity with the name's length, here 1, so without this reset the
        // next name and its null would not fit.
        chars = 8;
    }
    // Unlike subkeys, values keep the order in which they were first set.
    EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"b", u"y"}));
    chars = 8;
    // Indexes count from zero, so 3 is the first past the three values and 4 the first past the
    // four subkeys.
    EXPECT_EQ(RegEnumValueW(k, 3, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyExW(k, 4, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    chars = 7;  // "Charlie" needs 8 with its null
    EXPECT_EQ(RegEnumKeyExW(k, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    chars = 8;
    EXPECT_EQ(RegEnumKeyExW(k, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(chars, 7u);
    EXPECT_EQ(std::u16string(name), u"Charlie");
    // Data too small: ERROR_MORE_DATA with the size needed.
    ASSERT_EQ(Set(k, u"long", REG_BINARY, Bytes(100, 7)), ERROR_SUCCESS);
    BYTE small[10];
    DWORD size = sizeof small;
    chars = 8;
    // "long" was set last and so has index 3. Its name fits the eight units, which leaves the
    // 10-byte data buffer as the only cause of the error.
    EXPECT_EQ(RegEnumValueW(k, 3, name, &chars, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 100u);
    RegCloseKey(k);
}

TEST(Registry, DeleteKeyRefusesSubkeysAndOldHandlesSeeTheDeletion) {
    HKEY parent = Create(HKEY_CURRENT_USER, u"Software\\Del");
    // The handle refers to the deepest key, Grandchild, and "Child" is created on the way.
    HKEY child = Create(parent, u"Child\\Grandchild");
    EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_ACCESS_DENIED);
    // Deletion goes ahead although a handle to the key is open. That handle stays closable, but
    // reads and writes through it report ERROR_KEY_DELETED.
    EXPECT_EQ(RegDeleteKeyW(parent, u"child\\GRANDCHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, u"Child\\Grandchild"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Set(child, u"v", REG_DWORD, Raw<uint32_t>(1)), ERROR_KEY_DELETED);
    DWORD size;
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    // Works now because the only subkey is gone.
    EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(parent), std::vector<std::u16string>{});
    ASSERT_EQ(Set(parent, u"v", REG_DWORD, Raw<uint32_t>(1)), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(parent, u"V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(parent, u"v"), ERROR_FILE_NOT_FOUND);
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    RegCloseKey(parent);
}

TEST(Registry, FileIsReadableTextAndNamesSurviveEscaping) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\We%ird [x]\\\x65e5\x672c");
    // Gathers characters that a line-based quoted format has to escape: the quote, the backslash,
    // a newline, a tab and a control character.
    std::u16string odd = u"q\"uote\\back\nline\ttab";
    odd.push_back(u'\x01');
    // It has no valid UTF-8 form, so plain conversion to the file's text would lose it.
    odd.push_back(u'\xD800');  // a lone surrogate
    ASSERT_EQ(Set(k, odd.c_str(), REG_SZ, Text(u"v\u00e4l\"ue\\")), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, u"@", REG_DWORD, Raw<uint32_t>(42)), ERROR_SUCCESS);
    // The name holds a literal "%41". If the percent sign were not itself escaped in the file, it
    // would be read back as "A" and the open at the end would fail.
    HKEY odd2 = Create(k, u"line\nbreak%41");
    RegCloseKey(odd2);

    // The key is still open, so its values must be in the file without waiting for a close.
    std::ifstream in(testkit::CurrentPrefix() + "/registry/HKCU.reg");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.rfind("QUILVANE REGISTRY 1\n", 0), 0u);
    EXPECT_NE(text.find("[Software\\We%25ird [x]\\\xe6\x97\xa5\xe6\x9c\xac]\n"), std::string::npos) << text;
    // The name is quoted like any other, and 42 is written as eight upper-case hex digits,
    // 0000002A.
    EXPECT_NE(text.find("\"@\"=dword:0000002A\n"), std::string::npos) << text;

    auto here = Dump(k);
    // The child gets the real path, not the escaped form in the file, and must decode the file to
    // find the key and match the dump.
    testkit::ChildProcess child("RegDumpKey", {"Software\\We%ird [x]\\\xe6\x97\xa5\xe6\x9c\xac"});
    std::vector<std::string> there;
    for (std::string l = child.Expect(); l != "end"; l = child.Expect()) there.push_back(l);
    EXPECT_EQ(there, here);
    child.Wait();
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyExW(k, u"LINE\nBREAK%41", 0, KEY_READ, &again), ERROR_SUCCESS);
    RegCloseKey(again);
    RegCloseKey(k);
}

QV_CHILD_MAIN(RegEditor) {
    // Commands: "set <key> <name> <text>", "delkey <key>", "get <key> <name>"; answers "ok <code>" or the text.
    for (std::string l = ChildReceive(); !l.empty(); l = ChildReceive()) {
        // Fields are split at white space, so no key, name or text in a command may contain a
        // space. Fields that a command leaves out stay empty.
        std::istringstream cmd(l);
        std::string op, key, name, text;
        cmd >> op >> key >> name >> text;
        std::u16string wkey = w32c::Widen(key), wname = w32c::Widen(name);
        if (op == "set") {
            HKEY k;
            LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, wkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
            if (rc == ERROR_SUCCESS) {
                rc = Set(k, wname.c_str(), REG_SZ, Text(w32c::Widen(text)));
                RegCloseKey(k);
            }
            ChildSend("ok " + std::to_string(rc));
        } else if (op == "delkey") {
            ChildSend("ok " + std::to_string(RegDeleteKeyW(HKEY_CURRENT_USER, wkey.c_str())));
        } else if (op == "get") {
            HKEY k;
            LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, wkey.c_str(), 0, KEY_READ, &k);
            DWORD type;
            Bytes data;
            if (rc == ERROR_SUCCESS) rc = Get(k, wname.c_str(), type, data);
            // The text is read up to its null, which the set command stores with the data.
            ChildSend(rc == ERROR_SUCCESS ? w32c::Narrow(reinterpret_cast<WCHAR*>(data.data())) : "error " + std::to_string(rc));
        }
    }
    return 0;
}

TEST(Registry, OpenKeysFollowAnotherProcessesRewrites) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Shared");
    ASSERT_EQ(Set(k, u"mine", REG_SZ, Text(u"1")), ERROR_SUCCESS);
    testkit::ChildProcess child("RegEditor");
    // The parent's handle was opened before this write, and it must still see the new value below.
    child.Send("set Software\\Shared theirs 2");
    ASSERT_EQ(child.Expect(), "ok 0");
    // This touches a key the parent never opens, so the last "get" can show that the parent's own
    // write did not drop it.
    child.Send("set Software\\Other x y");
    ASSERT_EQ(child.Expect(), "ok 0");
    DWORD type;
    Bytes data;
    ASSERT_EQ(Get(k, u"theirs", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Text(u"2"));
    // Our write keeps what the other process wrote.
    ASSERT_EQ(Set(k, u"mine", REG_SZ, Text(u"3")), ERROR_SUCCESS);
    child.Send("get Software\\Shared mine");
    EXPECT_EQ(child.Expect(), "3");
    child.Send("get Software\\Other x");
    EXPECT_EQ(child.Expect(), "y");
    child.Send("delkey Software\\Shared");
    ASSERT_EQ(child.Expect(), "ok 0");
    // The handle was opened here but the key was deleted by the child, and the result is the same
    // as for a deletion in this process.
    EXPECT_EQ(Get(k, u"mine", type, data), ERROR_KEY_DELETED);
    RegCloseKey(k);
}

// Opens the key before reporting "ready" and then waits for a line, so that process start-up is
// over before the writes begin. The exit codes tell a failed open, 1, from a failed write, 2.
QV_CHILD_MAIN(RegRacer) {
    HKEY k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr))
        return 1;
    ChildSend("ready");
    ChildReceive();
    for (int i = 0; i < 60; ++i) {
        if (Set(k, w32c::Widen("child" + std::to_string(i)).c_str(), REG_DWORD, Raw<uint32_t>(i))) return 2;
    }
    ChildSend("done");
    return 0;
}

TEST(Registry, WritersInTwoProcessesLoseNothing) {
    HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Race");
    testkit::ChildProcess child("RegRacer");
    ASSERT_EQ(child.Expect(), "ready");
    // The parent starts its own writes right after this without waiting for an answer, so the two
    // loops can overlap.
    child.Send("go");
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(Set(k, w32c::Widen("parent" + std::to_string(i)).c_str(), REG_DWORD, Raw<uint32_t>(i)),
                  ERROR_SUCCESS);
    EXPECT_EQ(child.Expect(), "done");
    EXPECT_EQ(child.Wait(), 0);
    // The names differ by prefix, so 60 from each side must add up to 120; a writer saving over
    // the other's changes would leave fewer.
    EXPECT_EQ(Dump(k).size(), 120u);
    // A new process counts again, which shows that the values reached the shared store and not
    // just this process's view.
    testkit::ChildProcess dump("RegDumpKey", {"Software\\Race"});
    int lines = 0;
    for (std::string l = dump.Expect(); l != "end"; l = dump.Expect()) ++lines;
    EXPECT_EQ(lines, 120);
    RegCloseKey(k);
}

TEST(Registry, CorruptFileIsReportedAndNotOverwritten) {
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Fine"));
    std::string file = testkit::CurrentPrefix() + "/registry/HKCU.reg";
    {
        // Written beside the real file and renamed over it, so a reader never meets a half-written
        // one. The block closes the stream, and so flushes it, before the rename.
        std::ofstream out(file + ".new");
        // "zz" is not a hex number, which makes this line impossible to parse.
        out << "QUILVANE REGISTRY 1\n[Software]\n\"v\"=dword:zz\n";
    }
    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &k), ERROR_REGISTRY_CORRUPT);
    // Creating a key would mean saving the hive, so it has to be refused too, or the unreadable
    // contents would be replaced.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_REGISTRY_CORRUPT);
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "QUILVANE REGISTRY 1\n[Software]\n\"v\"=dword:zz\n");
    // The other hive is unaffected.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Fine"));
}

TEST(Registry, NamesNoCallCanNameMakeTheFileCorrupt) {
    // A key or value name that holds a NUL, or a key name that holds a "\\", would be listed and never
    // opened or read by its name. Control characters other than NUL are names like any other.
    const std::string file = testkit::CurrentPrefix() + "/registry/HKCU.reg";
    // Makes sure the hive's folder exists before the files below are written into it.
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software"));
    // The texts with a real NUL byte give their length, 27 and 32, because building a string from
    // a plain literal would stop at that byte.
    const struct {
        std::string text;
        LSTATUS open;
    } cases[] = {
        {"[Software]\n[Software\\Ke%00y]\n", ERROR_REGISTRY_CORRUPT},
        {std::string("[Software]\n[Software\\Ke\0y]\n", 27), ERROR_REGISTRY_CORRUPT},
        {"[Software]\n[Software\\a%5Cb]\n", ERROR_REGISTRY_CORRUPT},
        {"[Software]\n\"v\\u0000w\"=dword:00000001\n", ERROR_REGISTRY_CORRUPT},
        {std::string("[Software]\n\"v\0w\"=dword:00000001\n", 32), ERROR_REGISTRY_CORRUPT},
        {"[Software]\n[Software\\Ke%01y]\n\"v\\u0001w\"=dword:00000001\n", ERROR_SUCCESS},
    };
    // Each round swaps the file within one process. The only good text comes last, so its success
    // also shows that an earlier corrupt result does not stick.
    for (const auto& c : cases) {
        {
            std::ofstream out(file + ".new", std::ios::binary);
            out << "QUILVANE REGISTRY 1\n" << c.text;
        }
        ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &k), c.open) << c.text;
        if (c.open != ERROR_SUCCESS) continue;
        HKEY sub = nullptr;
        ASSERT_EQ(RegOpenKeyExW(k, u"Ke\u0001y", 0, KEY_READ, &sub), ERROR_SUCCESS);
        DWORD value = 0, size = sizeof value;
        EXPECT_EQ(RegQueryValueExW(sub, u"v\u0001w", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, 1u);
        RegCloseKey(sub);
        RegCloseKey(k);
    }
}

} // namespace
