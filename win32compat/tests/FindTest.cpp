/*
 * Runs FindFirstFileW, FindNextFileW and FindClose over real folders on drive C:, and checks the
 * separate count of entries that such a search leaves out. The tests put files in place through
 * the Unix path that OnC gives, then look at them through Windows paths, so the mapping between
 * the two is exercised as well. List turns a whole search into a vector of names or an error text,
 * which can be compared in one step. Several tests make the same folder with an asserted mkdir, so
 * each needs a drive C: without it at its start.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/TreeCarriage.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

// The names a search hands out, in order; {"<error N>"} when it cannot be opened.
std::vector<std::string> List(const std::u16string& pattern) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return {"<error " + std::to_string(GetLastError()) + ">"};
    std::vector<std::string> out;
    // The opening call has already filled in the first record, so it is stored before the next one
    // is asked for.
    do {
        out.push_back(w32c::Narrow(d.cFileName));
    } while (FindNextFileW(h, &d));
    // The loop also ends when a step fails, and only this code tells a finished search from a
    // broken one. It is read before FindClose, which may set an error of its own.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST(Find, ListingsComeSortedAsNtfsSortsThem) {
    ASSERT_EQ(mkdir(OnC("dir").c_str(), 0755), 0);
    // The names are made out of order, so a sorted answer cannot come from the order of creation.
    // "_" (0x5F) belongs after "Z" (0x5A), which holds only if letters are compared in upper case:
    // lower-case letters start at 0x61 and would put it first.
    for (const char* n : {"b.txt", "A.txt", "_u", "c", "\xC3\x84", "a.TXT2", "Z"}) PutFile(OnC(std::string("dir/") + n), "");
    EXPECT_EQ(List(u"C:\\dir\\*"), (Names{".", "..", "A.txt", "a.TXT2", "b.txt", "c", "Z", "_u", "\xC3\x84"}));
    // The drive root has no "." and "..".
    PutFile(OnC("top"), "");
    EXPECT_EQ(List(u"C:\\*"), (Names{"dir", "top"}));
}

TEST(Find, NamesWindowsCannotHoldAreLeftOut) {
    ASSERT_EQ(mkdir(OnC("dir").c_str(), 0755), 0);
    // Apart from "ok", the names break different rules: a reserved character, a backslash, a
    // control character, a dot or space at the end, a device name with or without extension, and a
    // byte that is not UTF-8.
    for (const char* n : {"ok", "a:b", "back\\slash", "ctl\x01", "q?", "trail.", "trail ", "CON", "nul.txt", "bad\xFF"})
        PutFile(OnC(std::string("dir/") + n), "");
    EXPECT_EQ(List(u"C:\\dir\\*"), (Names{".", "..", "ok"}));
}

// What the listings leave out is counted where a walk must know it: in the folder, or in the whole tree
// below it without following a link; the first in name order is named by its Windows path.
TEST(Find, TheEntriesListingsLeaveOutAreCountedAndTheFirstNamed) {
    // The last name fails twice: 0x83 cannot start a UTF-8 character, and 0x5C is a backslash.
    const std::vector<std::string> hidden = {"a:b.png", "q?.png", "x|y.png", "trail.", "space ", "back\\slash.png",
                                             "con.txt", "NUL", "aux.png", "com1.log", "caf\xE9.png", "\x83\x5C.png"};
    ASSERT_EQ(mkdir(OnC("tree").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(OnC("tree/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(OnC("tree/sub/deeper").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(OnC("outside").c_str(), 0755), 0);
    PutFile(OnC("tree/ok.png"), "");
    PutFile(OnC("tree/sub/fine.png"), "");
    for (const auto& n : hidden) PutFile(OnC("tree/sub/deeper/" + n), "");
    PutFile(OnC("outside/12:30.png"), "");
    ASSERT_EQ(symlink(OnC("outside").c_str(), OnC("tree/link").c_str()), 0);
    // Without the walk only the entries of the folder itself count. Here these are ok.png, sub and
    // link, which can all be listed.
    const auto none = w32c::FindUncarriedEntries(u"C:\\tree", w32c::kCarryListed, false);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.first, u"");
    // The walk goes down to deeper and finds its 12 names; following the link would add 12:30.png
    // and give 13. The backslash at the end of the argument must not show up doubled in the path
    // reported.
    const auto all = w32c::FindUncarriedEntries(u"C:\\tree\\", w32c::kCarryListed, true);
    EXPECT_EQ(all.count, hidden.size()) << "the link is not followed";
    // Byte order puts "NUL" (0x4E) first.
    EXPECT_EQ(w32c::Narrow(all.first.c_str()), "C:\\tree\\sub\\deeper\\NUL");
    const auto here = w32c::FindUncarriedEntries(u"C:\\tree\\sub\\deeper", w32c::kCarryListed, false);
    EXPECT_EQ(here.count, hidden.size());
    EXPECT_EQ(w32c::FindUncarriedEntries(u"C:\\outside", w32c::kCarryListed, true).count, 1u);
    EXPECT_EQ(w32c::FindUncarriedEntries(u"C:\\tree\\link", w32c::kCarryListed, true).count, 1u) << "the folder given may be a link";
    // A missing folder and a plain file both give zero, not an error, so a zero count does not
    // prove that the folder exists.
    EXPECT_EQ(w32c::FindUncarriedEntries(u"C:\\missing", w32c::kCarryListed, true).count, 0u);
    EXPECT_EQ(w32c::FindUncarriedEntries(u"C:\\tree\\ok.png", w32c::kCarryListed, true).count, 0u);
    // The listing and the count agree name for name.
    EXPECT_EQ(List(u"C:\\tree\\sub\\deeper\\*"), (Names{".", ".."}));
    for (const auto& n : hidden) EXPECT_FALSE(w32c::IsListedName(n)) << n;
    // No host name is that long; the rule still matches the listing's.
    EXPECT_FALSE(w32c::IsListedName(std::string(MAX_PATH, 'n')));
    // A find record has room for MAX_PATH units including the terminator, so 259 characters is the
    // longest name that fits and 260 is refused.
    EXPECT_TRUE(w32c::IsListedName(std::string(MAX_PATH - 1, 'n')));
    // An unreadable sub-folder is one entry that cannot be walked.
    ASSERT_EQ(chmod(OnC("tree/sub/deeper").c_str(), 0), 0);
    // Root can read a folder whatever its mode, so the check runs only where the chmod really
    // shuts the folder.
    if (access(OnC("tree/sub/deeper").c_str(), R_OK) != 0) {
        const auto shut = w32c::FindUncarriedEntries(u"C:\\tree", w32c::kCarryListed, true);
        EXPECT_EQ(shut.count, 1u);
        EXPECT_EQ(w32c::Narrow(shut.first.c_str()), "C:\\tree\\sub\\deeper");
    }
    // An ordinary user cannot empty a folder of mode 0, so the mode goes back before the test
    // ends.
    chmod(OnC("tree/sub/deeper").c_str(), 0755);
}

TEST(Find, WildcardsMatchCaseBlind) {
    ASSERT_EQ(mkdir(OnC("Dir").c_str(), 0755), 0);
    for (const char* n : {"a.txt", "B.Txt", "ab.txt", "noext", "x.txt.bak"}) PutFile(OnC(std::string("Dir/") + n), "");
    // Error 2 stands for a folder that exists but holds no match, and a pattern ending in a
    // backslash counts as that too. Error 3 means that the folder or the drive itself is missing.
    // "*.*" takes in noext although that name has no dot.
    struct Case {
        const char16_t* pattern;
        Names names;
    } cases[] = {
        {u"C:\\dir\\*.TXT", {"a.txt", "ab.txt", "B.Txt"}},
        {u"c:/DIR/?.txt", {"a.txt", "B.Txt"}},
        {u"C:\\Dir\\*.*", {".", "..", "a.txt", "ab.txt", "B.Txt", "noext", "x.txt.bak"}},
        {u"C:\\Dir\\*t*.b?k", {"x.txt.bak"}},
        {u"C:\\Dir\\NOEXT", {"noext"}},  // no wildcard: the one entry, spelled as on disk
        {u"C:\\dir", {"Dir"}},
        {u"C:\\Dir\\*.none", {"<error 2>"}},
        {u"C:\\Dir\\gone", {"<error 2>"}},
        {u"C:\\Dir\\", {"<error 2>"}},
        {u"C:\\nodir\\*", {"<error 3>"}},
        {u"Q:\\*", {"<error 3>"}},
    };
    for (auto& c : cases) EXPECT_EQ(List(c.pattern), c.names) << w32c::Utf16ToUtf8(c.pattern);
}

TEST(Find, RecordsCarryAttributesSizesAndTimes) {
    ASSERT_EQ(mkdir(OnC("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(OnC("dir/sub").c_str(), 0755), 0);
    PutFile(OnC("dir/file"), "12345");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_EQ(symlink(OnC("dir/sub").c_str(), OnC("dir/link").c_str()), 0);
    WIN32_FIND_DATAW d;
    // Only "file" starts with f, so the next step must fail.
    HANDLE h = FindFirstFileW(u"C:\\dir\\f*", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_NE(w32c::FileTimeValue(d.ftLastWriteTime), 0u);
    EXPECT_NE(w32c::FileTimeValue(d.ftCreationTime), 0u);
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    EXPECT_FALSE(FindNextFileW(h, &d));
    EXPECT_TRUE(FindClose(h));
    // The first close ends the life of the handle, so a second one has to be refused and not
    // release anything again.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    h = FindFirstFileW(u"C:\\dir\\link", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The link is described itself, not just its target: the reparse flag is what sets it apart
    // from the plain folder sub below.
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    FindClose(h);
    h = FindFirstFileW(u"C:\\dir\\sub", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(d.nFileSizeLow, 0u);
    FindClose(h);
}

TEST(Find, EntriesRemovedAfterTheSearchStartedAreSkipped) {
    ASSERT_EQ(mkdir(OnC("dir").c_str(), 0755), 0);
    for (const char* n : {"a", "b", "c"}) PutFile(OnC(std::string("dir/") + n), "");
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(u"C:\\dir\\?", &d);  // "?" matches "." as well
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(w32c::Narrow(d.cFileName), ".");
    ASSERT_TRUE(FindNextFileW(h, &d));
    EXPECT_EQ(w32c::Narrow(d.cFileName), "a");
    // "a" has been handed out, so "b" would be next. With its file gone, the search must step on
    // to "c" and neither fail nor return a stale record.
    unlink(OnC("dir/b").c_str());
    ASSERT_TRUE(FindNextFileW(h, &d));
    EXPECT_EQ(w32c::Narrow(d.cFileName), "c");
    FindClose(h);
}
