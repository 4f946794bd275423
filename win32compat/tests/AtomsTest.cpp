/*
 * Checks the global atom functions: reference counts, case-blind lookup, integer atoms, length
 * limits, reuse of values and sharing between processes. The table is a file in the run folder, so
 * one test can replace it with prepared contents and another can put a link in the folder's place.
 * For the tests with two processes, AtomsChild runs in a child and sends one reply line for each
 * request line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Atoms.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"

namespace {

std::u16string NameOf(ATOM a) {
    // 300 units leave room for the longest name, 255, and its terminator, so nothing is cut here.
    // A failed call returns 0 and gives an empty string.
    WCHAR buf[300];
    UINT n = GlobalGetAtomNameW(a, buf, 300);
    return std::u16string(buf, n);
}

// Atom calls from a second process: "add NAME", "find NAME", "name VALUE", "delete VALUE",
// "addmany PREFIX COUNT" (answers the values, blank-separated).
QV_CHILD_MAIN(AtomsChild) {
    // An empty line ends the child. Arguments are split at blanks, so a name sent this way cannot
    // contain one; a missing number leaves n at 0, which matters only to addmany.
    for (std::string line; !(line = testkit::ChildReceive()).empty();) {
        std::istringstream in(line);
        std::string verb, arg;
        int n = 0;
        in >> verb >> arg >> n;
        std::string reply;
        if (verb == "add") reply = std::to_string(GlobalAddAtomW(w32c::Widen(arg).c_str()));
        else if (verb == "find") reply = std::to_string(GlobalFindAtomW(w32c::Widen(arg).c_str()));
        else if (verb == "name") reply = w32c::Utf16ToUtf8(NameOf(ATOM(std::stoi(arg))));
        else if (verb == "delete") reply = std::to_string(GlobalDeleteAtom(ATOM(std::stoi(arg))));
        else if (verb == "addmany") {
            // With prefix "child-" and count 150 this adds child-0 to child-149 and lists their
            // values in that order, which the parent relies on to match values to names.
            for (int i = 0; i < n; ++i)
                reply += std::to_string(GlobalAddAtomW(w32c::Widen(arg + std::to_string(i)).c_str())) + " ";
        } else reply = "unknown";
        testkit::ChildSend(reply);
    }
    return 0;
}

TEST(AtomsGlobal, ReferenceCountedAndFoundWithoutRegardToCase) {
    ATOM a = GlobalAddAtomW(u"C:\\Users\\Me\\Picture.PNG");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomW(u"c:\\users\\me\\picture.png"), a);
    EXPECT_EQ(GlobalFindAtomW(u"C:\\USERS\\ME\\PICTURE.PNG"), a);
    EXPECT_EQ(NameOf(a), u"C:\\Users\\Me\\Picture.PNG");  // the first spelling stays
    // The trailing blank is part of the name, so this is a separate atom with its own count.
    ATOM other = GlobalAddAtomW(u"C:\\Users\\Me\\Picture.PNG ");
    EXPECT_NE(other, a);

    // GlobalDeleteAtom returns 0 on success and the atom itself on failure. The two adds made the
    // count 2; the deletes take it to 1 and then to 0, where the name is gone and a third delete
    // fails.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"c:\\users\\me\\picture.png"), a);  // one reference left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    // Clearing the last error first keeps a code from an earlier call from satisfying the check.
    SetLastError(0);
    EXPECT_EQ(GlobalFindAtomW(u"C:\\Users\\Me\\Picture.PNG"), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(GlobalDeleteAtom(a), a);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    WCHAR buf[8];
    SetLastError(0);
    EXPECT_EQ(GlobalGetAtomNameW(a, buf, 8), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(NameOf(other), u"C:\\Users\\Me\\Picture.PNG ");
}

TEST(AtomsGlobal, CaseBlindBeyondAscii) {
    // The looked-up spelling swaps the case of every letter, so the Latin and the Cyrillic letter
    // outside ASCII must both be folded for a match.
    ATOM a = GlobalAddAtomW(u"\u00C4rger-\u0416");
    ASSERT_NE(a, 0);
    EXPECT_EQ(GlobalFindAtomW(u"\u00E4RGER-\u0436"), a);
    ATOM kana = GlobalAddAtomW(u"\u30D5\u30A1\u30A4\u30EB");
    EXPECT_NE(kana, a);
    EXPECT_EQ(NameOf(kana), u"\u30D5\u30A1\u30A4\u30EB");
}

TEST(AtomsGlobal, IntegerAtomsAndInvalidNames) {
    // Integer atoms run from 1 to 0xBFFF, which is 49151; 49152 is 0xC000, where string atoms
    // begin, and is refused. The twenty digits check that an overflowing number is refused too,
    // not wrapped into range. A name that is not a hash followed by digits alone is an ordinary
    // string.
    const struct {
        LPCWSTR name;
        ATOM atom;  // 0: refused with ERROR_INVALID_PARAMETER; 0xFFFF: a string atom
    } cases[] = {
        {u"#123", 123},
        {u"#00042", 42},
        {u"#49151", 0xBFFF},
        {MAKEINTATOM(7), 7},
        {u"#0", 0},
        {u"#49152", 0},
        {u"#99999999999999999999", 0},
        {MAKEINTATOM(0xC000), 0},
        {u"", 0},
        {nullptr, 0},
        {u"#12a", 0xFFFF},
        {u"#", 0xFFFF},
        {u"# 1", 0xFFFF},
    };
    for (auto& c : cases) {
        // A pointer value below 0x10000 is an integer atom or null, not the address of text, so it
        // must not be read for the trace.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(c.name) < 0x10000 ? "MAKEINTATOM" : w32c::Narrow(c.name));
        SetLastError(0);
        ATOM a = GlobalAddAtomW(c.name);
        const DWORD error = GetLastError();
        if (c.atom == 0xFFFF) {
            EXPECT_GE(a, 0xC000);
            EXPECT_EQ(NameOf(a), w32c::WView(c.name));
        } else {
            EXPECT_EQ(a, c.atom);
            if (c.atom == 0) {
                EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
            }
            // This covers refused names as well: looking them up must also give 0.
            EXPECT_EQ(GlobalFindAtomW(c.name), c.atom);
        }
    }
    EXPECT_EQ(NameOf(123), u"#123");
    EXPECT_EQ(NameOf(0xBFFF), u"#49151");
    EXPECT_EQ(GlobalDeleteAtom(123), 0);  // integer atoms are never stored
    EXPECT_EQ(GlobalFindAtomW(u"#123"), 123);
}

TEST(AtomsGlobal, NamesUpTo255UnitsAndTruncatedCopies) {
    std::u16string longest(255, u'x');
    // A distinct first letter shows that the truncated copy below starts at the beginning of the
    // name.
    longest[0] = u'L';
    ATOM a = GlobalAddAtomW(longest.c_str());
    ASSERT_NE(a, 0);
    EXPECT_EQ(NameOf(a), longest);
    SetLastError(0);
    EXPECT_EQ(GlobalAddAtomW((longest + u"x").c_str()), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(GlobalFindAtomW(std::u16string(70000, u'y').c_str()), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    WCHAR buf[4] = {u'?', u'?', u'?', u'?'};
    // Four units hold three of the name and the terminator; the returned length leaves the
    // terminator out.
    EXPECT_EQ(GlobalGetAtomNameW(a, buf, 4), 3u);
    EXPECT_EQ(std::u16string(buf), u"Lxx");
    SetLastError(0);
    EXPECT_EQ(GlobalGetAtomNameW(a, buf, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(AtomsGlobal, FreedValuesAreReused) {
    ATOM a = GlobalAddAtomW(u"first");
    ATOM b = GlobalAddAtomW(u"second");
    ATOM c = GlobalAddAtomW(u"third");
    EXPECT_EQ(std::set<ATOM>({a, b, c}).size(), 3u);
    // Only b is freed, between two values still in use, and the next new name must take that gap.
    // An ATOM kept after its last reference is gone can therefore come to mean another string.
    EXPECT_EQ(GlobalDeleteAtom(b), 0);
    ATOM d = GlobalAddAtomW(u"fourth");
    EXPECT_EQ(d, b);
    EXPECT_EQ(NameOf(d), u"fourth");
    EXPECT_EQ(NameOf(c), u"third");
}

// Each table starts with two 32-bit words, the second being the number of entries. An entry is a
// 16-bit value, a 16-bit length in units, a 32-bit count and the UTF-16 name without terminator.
// With no padding, each four-letter name takes 8 + 8 = 16 bytes, so a file is 40 bytes long.
TEST(AtomsGlobal, AddingToACountAtAnyEdgeKeepsTheTable) {
    // Tables written by an outside tool in the file's own form, with the named atom's count at each edge.
    const char* const script = R"(import struct, sys
for line in sys.stdin:
    path, refs = line.split()
    body = b''
    for value, name, count in ((0xC000, 'kept', 1), (0xC001, 'edge', int(refs))):
        units = name.encode('utf-16-le')
        body += struct.pack('=HHI', value, len(units) // 2, count) + units
    open(path, 'wb').write(struct.pack('=II', 0x54415651, 2) + body)
    print('ok', flush=True)
)";
    // The counts lie at the low end, on both sides of the sign bit and at the top of 32 bits. One
    // more than 0xFFFFFFFF would wrap to 0, yet the atom must still be found after the add.
    const std::vector<uint32_t> edges = {1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    const std::string root = w32c::DataRoot();
    std::vector<std::string> lines;
    for (uint32_t refs : edges) lines.push_back(root + "/edge-" + std::to_string(refs) + " " + std::to_string(refs));
    ASSERT_EQ(testkit::RunPython(script, lines), std::vector<std::string>(edges.size(), "ok"));
    const std::string table = w32c::RunFolder() + "/atoms";
    for (uint32_t refs : edges) {
        // This overwrites the table in use, so the following lookup has to see the file's new
        // contents and not those of the previous round.
        std::filesystem::copy_file(root + "/edge-" + std::to_string(refs), table,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(GlobalFindAtomW(u"edge"), 0xC001) << refs;
        EXPECT_EQ(GlobalAddAtomW(u"edge"), 0xC001) << refs;
        EXPECT_EQ(GlobalFindAtomW(u"edge"), 0xC001) << refs;
        EXPECT_EQ(GlobalFindAtomW(u"kept"), 0xC000) << refs;
        // After one add and one delete only the neighbouring entry is checked; whether "edge"
        // itself remains is left open.
        EXPECT_EQ(GlobalDeleteAtom(0xC001), 0) << refs;
        EXPECT_EQ(GlobalFindAtomW(u"kept"), 0xC000) << refs;
    }
}

TEST(AtomsGlobal, UnsafeRunFolderRefusesTheTable) {
    const std::string root = w32c::DataRoot();
    ASSERT_EQ(mkdir((root + "/elsewhere").c_str(), 0700), 0);
    // The link leads to an existing directory with mode 0700, so it is the link that gets refused.
    // Creating it fails if the run folder already exists, so no call that makes that folder may
    // come earlier in this test.
    ASSERT_EQ(symlink((root + "/elsewhere").c_str(), (root + "/run").c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(GlobalAddAtomW(u"refused"), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GlobalAddAtomW(u"#5"), 5);  // integer atoms need no table
}

TEST(AtomsProcesses, AnAtomOfOneProcessIsReadAndDeletedByTheOther) {
    testkit::ChildProcess child("AtomsChild");
    child.Send("add C:\\Data\\Book.qvb");
    const ATOM a = ATOM(std::stoi(child.Expect()));
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(NameOf(a), u"C:\\Data\\Book.qvb");
    EXPECT_EQ(GlobalFindAtomW(u"c:\\data\\book.QVB"), a);
    // The child's add and this one make the count 2. The child's delete leaves 1, which keeps the
    // name; the delete here then ends it for both processes, and the child's find answers 0.
    EXPECT_EQ(GlobalAddAtomW(u"C:\\DATA\\BOOK.QVB"), a);
    child.Send("delete " + std::to_string(a));
    EXPECT_EQ(child.Expect(), "0");
    EXPECT_EQ(NameOf(a), u"C:\\Data\\Book.qvb");  // this process's reference keeps it
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    child.Send("find C:\\Data\\Book.qvb");
    EXPECT_EQ(child.Expect(), "0");

    ATOM mine = GlobalAddAtomW(u"3f2a9c1e-0b7d-4e55-9a61-2c0d8e4b7f10");
    child.Send("name " + std::to_string(mine));
    EXPECT_EQ(child.Expect(), "3f2a9c1e-0b7d-4e55-9a61-2c0d8e4b7f10");
}

TEST(AtomsProcesses, ConcurrentAddsLoseNothing) {
    constexpr int kCount = 150;
    testkit::ChildProcess child("AtomsChild");
    // The reply is not read until the parent's own adds are done, so both processes can be writing
    // the table at the same time.
    child.Send("addmany child- " + std::to_string(kCount));
    std::vector<ATOM> mine;
    for (int i = 0; i < kCount; ++i) mine.push_back(GlobalAddAtomW(w32c::Widen("parent-" + std::to_string(i)).c_str()));
    std::istringstream theirs(child.Expect());
    std::set<ATOM> all(mine.begin(), mine.end());
    for (int i = 0; i < kCount; ++i) {
        int v = 0;
        ASSERT_TRUE(theirs >> v);
        all.insert(ATOM(v));
        EXPECT_EQ(w32c::Utf16ToUtf8(NameOf(ATOM(v))), "child-" + std::to_string(i));
    }
    // 300 different values mean that no value was given to two names, and the absence of 0 that no
    // add failed.
    EXPECT_EQ(all.size(), size_t(2 * kCount));
    EXPECT_EQ(all.count(0), 0u);
    // Looking the parent's names up again at the end shows that no write by the child dropped an
    // entry of the parent.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(GlobalFindAtomW(w32c::Widen("parent-" + std::to_string(i)).c_str()), mine[i]);
}

} // namespace
