// The cloud jobs' shared helpers: scratch deletion, the local-change test with digests answered on the UI
// thread, publication of collected changes, paths from the service kept inside their roots, whole-file
// fetches and the staged update of an installed package.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

#include "framework/app/ZTNamedString.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;
namespace fs = std::filesystem;

namespace {

// The functions under test take Windows paths while the checks work on the disk with Unix paths,
// so each path crosses over here and comes back through ToUnixPath.
ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }
ZTString T(const char* utf8) { return ZTString(utf8); }

void WriteAll(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An empty local date or hash means that none was recorded. Entries for the cloud's side of a
// comparison carry just the path and the server date.
SCloudFileInfo Entry(const char* path, const char* serverDate, const std::string& localDate = "",
                     const std::string& hash = "") {
    SCloudFileInfo e;
    e.path = T(path);
    e.serverDate = T(serverDate);
    e.localDate = ZTString(localDate.c_str());
    e.hash = ZTString(hash.c_str());
    return e;
}

// Gives each test an empty package folder below a root of its own and answers the digest events
// that the helpers send through the controller.
class CloudHelpers : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        root = w32c::DriveC() + "/cloudhelpers";
        // Clears what an aborted run may have left, since TearDown does not run after a crash.
        fs::remove_all(root);
        package = root + "/Material/12/34/pkg";
        fs::create_directories(package);
        // The answer goes back under the same key that brought the path: the SHA-1 of the file's
        // bytes in hex, or an empty string when the path is no regular file. The slot must stay
        // connected for as long as a helper may ask for a digest.
        digest = std::make_unique<ZTEventSlot>([this](ZTEvent& event) -> uint32_t {
            ZTString path;
            event.GetParameters().GetStringValue(FileDigestKey, path);
            std::string unixPath = w32c::ToUnixPath(path.GetView(), true);
            ++digestsAsked;
            event.GetParameters().SetStringValue(
                FileDigestKey, fs::is_regular_file(unixPath) ? ZTString(Sha1Hex(ReadBytes(unixPath)).c_str()) : ZTString());
            return 1;
        });
        controller->GetEventSender().ConnectKind(*digest, ComputeFileDigestEvent.Get());
    }
    void TearDown() override {
        // The forced failure is static and would outlive the test, so it is switched off here
        // whatever the test did.
        ZTPackageUpdateStage::FailMoveForTesting(-1);
        // Taken down in the reverse order of SetUp: the slot goes before the base fixture whose
        // controller it is connected to.
        digest.reset();
        fs::remove_all(root);
        JobControllerTest::TearDown();
    }
    std::string root, package;
    std::unique_ptr<ZTEventSlot> digest;
    int digestsAsked = 0;
};

TEST_F(CloudHelpers, ListedFilesAreDeletedButFoldersAndMissingPathsStay) {
    WriteAll(root + "/a.tmp", "a");
    fs::create_directories(root + "/folder");
    // The null pointer and the empty string stand before the folder and the missing path, so the
    // call has to get past both without stopping or crashing.
    std::vector<std::shared_ptr<ZTString>> list = {
        std::make_shared<ZTString>(W(root + "/a.tmp")), nullptr, std::make_shared<ZTString>(),
        std::make_shared<ZTString>(W(root + "/folder")), std::make_shared<ZTString>(W(root + "/missing"))};
    DeleteListedFiles(list);
    EXPECT_FALSE(fs::exists(root + "/a.tmp"));
    EXPECT_TRUE(fs::is_directory(root + "/folder"));
}

// A folder with a catalog is a download's leftover only by the marker a run writes (empty and hidden):
// no file of the user's of that name, no link to a marker and no folder of that name makes it one.
TEST_F(CloudHelpers, AFolderWithACatalogIsALeftoverOnlyByTheMarkerARunWrote) {
    const std::string marker = package + "/runningjob";
    EXPECT_TRUE(IsFolderLeftByDownload(W(package))) << "no catalog";
    WriteAll(package + "/catalog.zip", "c");
    EXPECT_FALSE(IsFolderLeftByDownload(W(package))) << "a catalog and no marker";
    WriteAll(marker, "the user's notes");
    EXPECT_FALSE(IsFolderLeftByDownload(W(package))) << "a file of the user's";
    WriteAll(marker, "");
    EXPECT_FALSE(IsFolderLeftByDownload(W(package))) << "an empty file of the user's";
    fs::remove(marker);
    fs::create_directories(package + "/other");
    // Writes a real marker in another folder, so that the link made next points at a file that
    // would pass by itself. The check has to judge the link and not what it leads to.
    SetRunningJobMarker(W(package + "/other"));
    fs::create_symlink(package + "/other/runningjob", marker);
    EXPECT_FALSE(IsFolderLeftByDownload(W(package))) << "a link to a marker";
    // Removes the link only; the marker it points to stays in the other folder.
    fs::remove(marker);
    fs::create_directories(marker);
    EXPECT_FALSE(IsFolderLeftByDownload(W(package))) << "a folder";
    fs::remove(marker);
    SetRunningJobMarker(W(package));
    EXPECT_TRUE(IsFolderLeftByDownload(W(package))) << "the marker a run wrote";
}

TEST_F(CloudHelpers, TheDigestIsAskedOnTheUIThreadAndMatchesSha1sum) {
    WriteAll(package + "/catalog.xml", "<catalog/>\n");
    // The request is answered by the fixture's slot, so this covers the whole way through the
    // event and back. The sha1sum tool then gives a second opinion that shares no code with it.
    const ZTString got = RequestFileDigest(W(package + "/catalog.xml"));
    FILE* pipe = popen(("sha1sum '" + package + "/catalog.xml'").c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, pipe));
    pclose(pipe);
    // sha1sum prints 40 hex digits and then the file name, so only the first 40 characters are
    // compared.
    EXPECT_EQ(std::string(line).substr(0, 40), U8(got));
    // The slot answers a missing file with an empty string, and the caller gets that as an empty
    // digest instead of an error.
    EXPECT_TRUE(IsEmpty(RequestFileDigest(W(package + "/missing.xml"))));
}

TEST_F(CloudHelpers, LocalChangesAgainstTheRecordedTransfer) {
    auto job = Put(7, kJobDownloading);
    const int32_t noTypes[2] = {0, 0};
    WriteAll(package + "/data/a.png", "pixels");
    WriteAll(package + "/catalog.xml", "<catalog/>");
    // The stamp has 14 characters, the same form as the "20000101000000" in the table below, which
    // therefore reads as a valid stamp that does not match the file.
    const std::string stamp = U8(FileTimeStamp(W(package + "/data/a.png")));
    ASSERT_EQ(stamp.size(), 14u);
    const std::string catalogDigest = Sha1Hex("<catalog/>");
    const ZTString folder = W(package);

    // Nothing usable locally: no change.
    WriteAll(package + "/empty.bin", "");
    // The recorded stamp "1" matches no real file, so both entries would count as touched if they
    // were looked at. An empty file and a missing one are passed over before that.
    EXPECT_EQ(HasNewerLocalFiles(*job, folder, nullptr, noTypes,
                                 {Entry(".\\empty.bin", "2015/01/01 00:00:00", "1"), Entry(".\\gone.bin", "2015/01/01 00:00:00", "1")},
                                 {Entry(".\\empty.bin", "2016/01/01 00:00:00"), Entry(".\\gone.bin", "2016/01/01 00:00:00")}, nullptr),
              0);

    // A dated entry counts as changed only if the local file differs from the record and the
    // cloud's date has moved on too: stamp 2000 against today's file with 2015 against 2016 gives
    // 1, but 2016 against 2016 gives 0. Without a recorded server date the touched file is enough.
    // For the catalog the digest decides: stamp "1" is wrong, yet the matching digest gives 0.
    const struct {
        const char* name;
        std::vector<SCloudFileInfo> recorded, cloud;
        int32_t expected;
    } cases[] = {
        {"untouched file, newer cloud", {Entry(".\\data\\a.png", "2015/01/01 00:00:00", stamp)},
         {Entry(".\\data\\a.png", "2016/01/01 00:00:00")}, 0},
        {"touched file, newer cloud", {Entry(".\\data\\a.png", "2015/01/01 00:00:00", "20000101000000")},
         {Entry(".\\data\\a.png", "2016/01/01 00:00:00")}, 1},
        {"touched file, same cloud time", {Entry(".\\data\\a.png", "2016/01/01 00:00:00", "20000101000000")},
         {Entry(".\\data\\a.png", "2016/01/01 00:00:00")}, 0},
        {"touched file, never dated by the cloud", {Entry(".\\data\\a.png", "", "20000101000000")}, {}, 1},
        {"touched file without a recorded stamp", {Entry(".\\data\\a.png", "")}, {}, 0},
        {"catalog with its digest", {Entry(".\\catalog.zip", "2015/01/01 00:00:00", "1", catalogDigest)},
         {Entry(".\\catalog.zip", "2016/01/01 00:00:00")}, 0},
        {"catalog edited", {Entry(".\\catalog.zip", "2015/01/01 00:00:00", "99999999999999", "0000")},
         {Entry(".\\catalog.zip", "2016/01/01 00:00:00")}, 1},
        {"a hostile recorded path is never looked at", {Entry("..\\..\\..\\pkg\\data\\a.png", "", "1")}, {}, 0},
    };
    // "catalog.zip" is judged by "catalog.xml", which stands.
    WriteAll(package + "/catalog.zip", "zip");
    for (const auto& c : cases)
        EXPECT_EQ(HasNewerLocalFiles(*job, folder, nullptr, noTypes, c.recorded, c.cloud, nullptr), c.expected) << c.name;
    // Shows that the catalog rows really went through the digest event and were not settled by the
    // stamps alone.
    EXPECT_GT(digestsAsked, 0);

    // A cloud file no local entry names, dated later than the previous listing.
    const std::vector<SCloudFileInfo> previous = {Entry(".\\new.png", "2015/01/01 00:00:00")};
    // There is no recorded entry for new.png, so its cloud date is compared with the previous
    // listing: 2016 after 2015 is a change, and the equal date in the next check is none.
    EXPECT_EQ(HasNewerLocalFiles(*job, folder, nullptr, noTypes, {}, {Entry(".\\new.png", "2016/01/01 00:00:00")}, &previous), 1);
    EXPECT_EQ(HasNewerLocalFiles(*job, folder, nullptr, noTypes, {}, {Entry(".\\new.png", "2015/01/01 00:00:00")}, &previous), 0);

    // A stop request at the first entry.
    job->SetState(kJobStopping);
    // The same input gave 1 in the table, so -1 shows that the stop request takes precedence over
    // a change that would be found. Callers have to tell -1 apart from "changed".
    EXPECT_EQ(HasNewerLocalFiles(*job, folder, nullptr, noTypes, cases[1].recorded, cases[1].cloud, nullptr), -1);
}

TEST_F(CloudHelpers, PublicationEmptiesTheListsAndClearsTheFlags) {
    auto job = Put(7, kJobDownloading);
    std::vector<std::string> seen;
    SJobCatalogPublisher p;
    p.materialAdded = [&](const std::shared_ptr<ZTMaterialModel>&) { seen.push_back("m+"); };
    p.materialChanged = [&](const std::shared_ptr<ZTMaterialModel>&) { seen.push_back("m~"); };
    p.materialsReloaded = [&] { seen.push_back("m reload"); };
    p.folderTagsRefreshed = [&] { seen.push_back("tags"); };
    // The added entries hold no models, which is enough because the hooks only note that they were
    // called and never look at what they get.
    job->download->addedMaterials.resize(2);
    job->download->changedMaterials.resize(1);
    // Flags 0 and 1 belong to the material side and bring about the reload and the tag refresh;
    // flags 2 and 3 do the same job for the document side below.
    job->download->changeFlags[0] = job->download->changeFlags[1] = 1;
    PublishMaterialChanges(*job, p);
    // The order is part of the contract: single additions first, then changes, then the reload and
    // the tags. Each list entry gives one call, so two additions give "m+" twice.
    EXPECT_EQ(Join(seen), "m+; m+; m~; m reload; tags");
    EXPECT_TRUE(job->download->addedMaterials.empty() && job->download->changedMaterials.empty());
    EXPECT_EQ(job->download->changeFlags[0] + job->download->changeFlags[1], 0);

    // Both sides: nothing without the document hooks, then everything once.
    seen.clear();
    job->download->addedDocuments.resize(1);
    job->download->changeFlags[2] = job->download->changeFlags[3] = 1;
    PublishJobCatalogChanges(*job, p);
    // With the document hooks unset nothing is called, and the list and flags are kept instead of
    // being cleared. The changes are therefore not lost and come out in the later call that has
    // the hooks.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(job->download->addedDocuments.size(), 1u);
    p.documentAdded = [&](const std::shared_ptr<ZTDocumentModel>&) { seen.push_back("d+"); };
    p.documentChanged = [&](const std::shared_ptr<ZTDocumentModel>&) { seen.push_back("d~"); };
    p.documentsReloaded = [&] { seen.push_back("d reload"); };
    p.catalogChanged = [&] { seen.push_back("catalog"); };
    PublishJobCatalogChanges(*job, p);
    // No "d~" appears because no changed document was listed, and nothing of the material side
    // appears because its lists and flags were emptied by the first publication.
    EXPECT_EQ(Join(seen), "d+; d reload; catalog");
    EXPECT_EQ(job->download->changeFlags[2] + job->download->changeFlags[3], 0);
}

TEST_F(CloudHelpers, WhatTheServiceSendsStaysInsideItsRootOrIsRefused) {
    const ZTString base = T("C:\\data\\Material\\12\\34\\pkg");
    // Both kinds of slash are taken and "." parts are dropped. A ".." is allowed while the path
    // stays below the base: "a/../b" ends as "b", but "a/../../x" climbs one level too far. Rooted
    // paths, any colon, control characters, parts made of dots and spaces only, and paths that
    // name the base itself are refused.
    const struct {
        const char* relative;
        const char* expected;  // null: refused
    } files[] = {
        {"data/a.png", "C:\\data\\Material\\12\\34\\pkg\\data\\a.png"},
        {".\\data\\a.png", "C:\\data\\Material\\12\\34\\pkg\\data\\a.png"},
        {"catalog.zip", "C:\\data\\Material\\12\\34\\pkg\\catalog.zip"},
        {".hidden", "C:\\data\\Material\\12\\34\\pkg\\.hidden"},
        {"a/./b", "C:\\data\\Material\\12\\34\\pkg\\a\\b"},
        {"..\\x", nullptr}, {"../x", nullptr}, {"a/../../x", nullptr}, {"a/../b", "C:\\data\\Material\\12\\34\\pkg\\b"},
        {"/etc/passwd", nullptr}, {"\\Windows\\x", nullptr}, {"C:\\x", nullptr}, {"C:x", nullptr},
        {"\\\\server\\share\\x", nullptr}, {"Z:/etc/passwd", nullptr}, {"", nullptr}, {".", nullptr},
        {"...", nullptr}, {"a/ . /b", nullptr}, {"a\x01b", nullptr}, {"data/a.png:stream", nullptr},
    };
    for (const auto& c : files) {
        ZTString out;
        // A refusal must leave the output empty as well as return false, so a caller that ignores
        // the result has no half-built path to write to.
        const bool ok = ResolveCloudFilePath(out, base, T(c.relative));
        EXPECT_EQ(ok, c.expected != nullptr) << c.relative;
        if (c.expected) EXPECT_EQ(U8(out), c.expected) << c.relative;
        else EXPECT_TRUE(IsEmpty(out)) << c.relative;
    }
    // Two layouts pass, both 36 characters long: groups of 8-4-4-4-12 and of 10-4-4-4-10 hex
    // digits. The refused rows are each off by a little, such as one digit too few or too many, a
    // "g", an underscore, or a slash in place of the last digit.
    const struct {
        const char* key;
        bool ok;
    } keys[] = {
        {"0123abcd-4567-89ef-ABCD-0123456789ab", true}, {"0123abcd-4567-89ef-abcd-0123456789a", false},
        {"0123abcd-4567-89ef-abcd-0123456789abc", false}, {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x", false},
        {"0123abcd_4567-89ef-abcd-0123456789ab", false}, {"0123abcd-4567-89ef-abcd-0123456789a/", false},
        {"", false}, {"0123abcg-4567-89ef-abcd-0123456789ab", false},
        // The layout the catalogs write their uuids in, which the preinstalled contents' keys have too.
        {"2ba0108c9f-a840-dba2-7f37-ced0126c64", true}, {"2ba0108c9f-a840-dba2-7f37-ced0126c6-", false},
        {"2ba0108c9fa-840-dba2-7f37-ced0126c64", false}, {"2ba0108c9f-a840-dba2-7f37-ced0126c6/", false},
    };
    for (const auto& c : keys) {
        ZTString folder;
        EXPECT_EQ(JoinCloudKeyFolder(folder, T("C:\\m"), T(c.key)), c.ok) << c.key;
        if (c.ok) {
            // The key is used as it was sent, upper case letters included, and is not folded to
            // one spelling.
            EXPECT_EQ(U8(folder), std::string("C:\\m\\") + c.key);
        }
    }
    // New content folders: the cloud's place when it is two plain names, else a drawn one; always + the key.
    CreateNamedStrings();
    // PlanNewContentFolder gets no base folder as an argument and builds on these two named
    // strings, so they have to be set before the table runs.
    SetNamedString(MaterialFolder.Get(), T("C:\\data\\Material"));
    SetNamedString(DocumentFolder.Get(), T("C:\\data\\Document"));
    const char* key = "0123abcd-4567-89ef-abcd-0123456789ab";
    // The two inputs fail differently. An unusable sub path usually costs only the cloud's choice
    // of place and a drawn one is used, but a bad key refuses the whole plan. Documents get a
    // drawn place even for "12/34". A sub path part of three dots, or of dots and spaces, is
    // refused outright, unlike "..".
    const struct {
        const char* subPath;
        const char* key;
        bool document;
        const char* expected;  // "*": a drawn place; null: refused
    } places[] = {
        {"12/34", key, false, "C:\\data\\Material\\12\\34\\0123abcd-4567-89ef-abcd-0123456789ab"},
        {"ab/cd", key, false, "C:\\data\\Material\\ab\\cd\\0123abcd-4567-89ef-abcd-0123456789ab"},
        {"12/34", key, true, "*"}, {"", key, false, "*"}, {"12", key, false, "*"}, {"12/34/56", key, false, "*"},
        {"../34", key, false, "*"}, {"12/..", key, false, "*"}, {"..\\..\\x/y", key, false, "*"},
        {"C:/34", key, false, "*"}, {"12/34", "../../../etc", false, nullptr}, {"12/34", "", false, nullptr},
        {".../34", key, false, nullptr}, {"12/ . ", key, false, nullptr},
    };
    for (const auto& c : places) {
        SCloudContentInfo content;
        content.subPath = T(c.subPath);
        content.key = T(c.key);
        ZTString out;
        const bool ok = PlanNewContentFolder(out, content, c.document);
        EXPECT_EQ(ok, c.expected != nullptr) << c.subPath << " " << c.key;
        if (!c.expected) continue;
        const std::string got = U8(out);
        if (std::string(c.expected) == "*") {
            const std::string base = c.document ? "C:\\data\\Document\\" : "C:\\data\\Material\\";
            // The drawn place adds 6 characters, two digits and a backslash twice over, and the
            // key adds 36. A result such as "47\05\" plus the key fits.
            ASSERT_EQ(got.size(), base.size() + 6 + 36) << got;
            EXPECT_EQ(got.substr(0, base.size()), base);
            EXPECT_TRUE(std::isdigit(got[base.size()]) && got[base.size() + 2] == '\\' && got[base.size() + 5] == '\\') << got;
            EXPECT_EQ(got.substr(got.size() - 36), key);
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST_F(CloudHelpers, AFetchReplacesTheFileOnlyWhenItArrivedWhole) {
    const std::string target = package + "/data/a.png";
    WriteAll(target, "old");
    // Half a file and a failure: the old file stays, no side file is left.
    EXPECT_EQ(FetchFileWhole(W(target), [](const ZTString& write) {
                  // The callback is handed the path to write to, and it must use that one: the
                  // final file is replaced only after the fetch has succeeded.
                  std::ofstream(w32c::ToUnixPath(write.GetView(), true), std::ios::binary) << "ne";
                  return 503;
              }),
              503);
    EXPECT_EQ(ReadBytes(target), "old");
    // Snapshot lists the files below the package, so a count of one means that the half-written
    // side file is gone and only a.png is left.
    EXPECT_EQ(Snapshot(package).size(), 1u);
    // A result of 1 is what counts as success here; 503 above and 0 below both leave the target as
    // it was and are passed back to the caller unchanged.
    EXPECT_EQ(FetchFileWhole(W(target), [](const ZTString& write) {
                  std::ofstream(w32c::ToUnixPath(write.GetView(), true), std::ios::binary) << "new";
                  return 1;
              }),
              1);
    EXPECT_EQ(ReadBytes(target), "new");
    // A new file appears only whole.
    EXPECT_EQ(FetchFileWhole(W(package + "/b.png"), [](const ZTString&) { return 0; }), 0);
    // The callback failed without writing anything, and no empty b.png may be left in its place.
    EXPECT_FALSE(fs::exists(package + "/b.png"));
    EXPECT_EQ(Snapshot(package).size(), 1u);
}

// With a listed size only a file of that size replaces the old one; a reply is stopped once it passes it.
TEST_F(CloudHelpers, AFetchWithAListedSizeTakesOnlyAFileOfThatSize) {
    const std::string target = package + "/data/a.png";
    WriteAll(target, "old");
    // The callback returns 1 in every row, so a result of 0 can come only from the size check: 5
    // or 47 bytes against a listed 46 fail, exactly 46 pass. A listed size of -1 means that none
    // is known and any length passes, while 0 is a real size that an empty file meets.
    const struct {
        std::string received;
        int64_t listed;
        int32_t result;
    } cases[] = {{"12345", 46, 0}, {std::string(47, 'l'), 46, 0}, {"", 46, 0}, {std::string(46, 'w'), 46, 1},
                 {"any", -1, 1}, {"", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received.size());
        // Written anew for each row, because a row that succeeds replaces the content that the
        // next one expects to find.
        WriteAll(target, "old");
        EXPECT_EQ(FetchFileWhole(
                      W(target),
                      [&](const ZTString& write) {
                          std::ofstream(w32c::ToUnixPath(write.GetView(), true), std::ios::binary) << c.received;
                          return 1;
                      },
                      c.listed),
                  c.result);
        EXPECT_EQ(ReadBytes(target), c.result == 1 ? c.received : "old");
        EXPECT_EQ(Snapshot(package).size(), 1u) << "no side file stays";
    }
    int32_t calls = 0;
    // Counts its calls and returns 1 to go on, which lets the test see which reports the wrapper
    // hands through.
    const ZTHTTPProgressFunction counted = [&](int32_t, int64_t, int64_t, uint64_t) { return ++calls, 1; };
    const ZTHTTPProgressFunction limited = StopPastListedSize(counted, 46);
    // Reaching the listed size is fine and only passing it stops the transfer: 46 of 46 goes on,
    // 47 gives 0.
    EXPECT_EQ(limited(6, 46, 0, 0), 1);
    EXPECT_EQ(limited(6, 47, 0, 0), 0);
    EXPECT_EQ(limited(3, 4700, 0, 0), 1) << "the bytes sent are not the reply's";
    // Three reports were made but only two arrived: the one that broke the limit was answered by
    // the wrapper without asking the inner function.
    EXPECT_EQ(calls, 2);
}

TEST_F(CloudHelpers, AStagedUpdateMovesInWholeOrNotAtAll) {
    WriteAll(package + "/catalog.xml", "old catalog");
    WriteAll(package + "/data/a.png", "old a");
    WriteAll(package + "/data/keep.png", "kept");
    // The snapshot maps each file's path to its bytes, so comparing two of them finds changed
    // content as well as files that were added or lost.
    const auto before = Snapshot(package);
    ZTString stageFolder;
    ZTPackageUpdateStage::StageFolderOf(stageFolder, W(package));
    const std::string stageUnix = w32c::ToUnixPath(stageFolder.GetView(), true);
    // Being a sibling, the stage does not show up in Snapshot(package), so the comparisons below
    // see only what really entered the package.
    EXPECT_EQ(fs::path(stageUnix).parent_path(), fs::path(package).parent_path()) << "beside the package";

    // Prepare takes the final path and gives back a staged one; the new bytes go to the staged
    // path and the package stays untouched until Commit. An ASSERT that fails in here leaves only
    // the lambda, not the test.
    auto stageFiles = [&](ZTPackageUpdateStage& stage) {
        const char* names[][2] = {{"catalog.xml", "new catalog"}, {"data/a.png", "new a"}, {"data/sub/b.png", "new b"}};
        for (const auto& n : names) {
            ZTString staged, final;
            ASSERT_TRUE(ResolveCloudFilePath(final, W(package), T(n[0])));
            ASSERT_TRUE(stage.Prepare(staged, final));
            WriteAll(w32c::ToUnixPath(staged.GetView(), true), n[1]);
        }
    };
    // Given up: nothing changes, the stage goes.
    {
        ZTPackageUpdateStage stage(W(package));
        EXPECT_TRUE(fs::is_directory(stageUnix));
        EXPECT_TRUE(IsFileHidden(stageFolder));
        stageFiles(stage);
        ZTString staged;
        // The staged path is only good if Prepare returned true. The place must lie strictly below
        // the package, so a neighbouring folder and the package folder itself are both turned
        // down.
        EXPECT_FALSE(stage.Prepare(staged, W(root + "/Material/12/34/other/x"))) << "outside the package";
        EXPECT_FALSE(stage.Prepare(staged, W(package))) << "the package folder itself";
    }
    // The stage was destroyed without a Commit, and that alone has to drop the staged files and
    // the stage folder.
    EXPECT_EQ(Snapshot(package), before);
    EXPECT_FALSE(fs::exists(stageUnix));

    // A move refused midway: every file as it was.
    for (int failAt : {0, 1, 2}) {
        ZTPackageUpdateStage stage(W(package));
        stageFiles(stage);
        // Armed after the files are staged, so that the commit is what runs into it. With 1 and 2
        // earlier moves have already been done and must be undone again.
        ZTPackageUpdateStage::FailMoveForTesting(failAt);
        EXPECT_FALSE(stage.Commit()) << failAt;
        ZTPackageUpdateStage::FailMoveForTesting(-1);
        // Compared while the stage object is still alive, so it is Commit that puts the files back
        // and not the destructor.
        EXPECT_EQ(Snapshot(package), before) << "failing move " << failAt;
    }
    EXPECT_FALSE(fs::exists(stageUnix));

    // A stage left by a killed run is swept by the next one.
    WriteAll(stageUnix + "/new/0", "left over");
    {
        ZTPackageUpdateStage stage(W(package));
        // The leftover has no manifest, so no commit had begun and there is nothing to restore.
        // The constructor can sweep it before new files are staged.
        EXPECT_FALSE(fs::exists(stageUnix + "/new/0"));
        stageFiles(stage);
        ASSERT_TRUE(stage.Commit());
        // Counts the three staged files only; keep.png was never prepared and is not part of the
        // update.
        EXPECT_EQ(stage.GetCommittedCount(), 3u);
    }
    EXPECT_FALSE(fs::exists(stageUnix));
    const auto after = Snapshot(package);
    EXPECT_EQ(after.at("catalog.xml"), "new catalog");
    EXPECT_EQ(after.at("data/a.png"), "new a");
    EXPECT_EQ(after.at("data/sub/b.png"), "new b");
    EXPECT_EQ(after.at("data/keep.png"), "kept");
    // Three updated files and the kept one. A higher count would mean that old copies or stage
    // files had ended up in the package.
    EXPECT_EQ(after.size(), 4u);
}

// The package of the kill tests: kStageFiles files replaced, kStageAdded added, and the unpacked catalog
// that the new packed one makes stale.
constexpr int kStageFiles = 12;
constexpr int kStageAdded = 4;

// Both package maps are keyed like a Snapshot and can be compared with one directly. This one
// holds 13 files, catalog.xml and f0 to f11.
std::map<std::string, std::string> OldPackage() {
    std::map<std::string, std::string> files{{"catalog.xml", "old catalog"}};
    for (int i = 0; i < kStageFiles; ++i) files["f" + std::to_string(i)] = "old " + std::to_string(i);
    return files;
}

// Holds 16 files, f0 to f11 and four added ones. catalog.xml is absent because the child asks for
// its removal, so a package caught halfway through a commit equals neither map.
std::map<std::string, std::string> NewPackage() {
    std::map<std::string, std::string> files;
    for (int i = 0; i < kStageFiles; ++i) files["f" + std::to_string(i)] = "new " + std::to_string(i);
    for (int i = 0; i < kStageAdded; ++i) files["data/added" + std::to_string(i)] = "added " + std::to_string(i);
    return files;
}

// The steps of the commit: the manifest, the removal, two renames per replaced file, one per added
// file, and the end after the last rename.
constexpr size_t kStageSteps = 1 + 1 + 2 * kStageFiles + kStageAdded + 1;

// Stages the new package for the package folder args[0] and commits it, killing itself (as a crash
// would) just before commit step args[1].
QV_CHILD_MAIN(package_stage_committer) {
    const std::string package = args.at(0);
    const size_t dieAt = std::stoul(args.at(1));
    ZTPackageUpdateStage stage(W(package));
    for (const auto& [name, bytes] : NewPackage()) {
        ZTString staged;
        // The exit codes 2 and 3 mark a failed preparation, so the parent can tell it from the
        // intended death by signal.
        if (!stage.Prepare(staged, W(package + "/" + name))) return 2;
        WriteAll(w32c::ToUnixPath(staged.GetView(), true), bytes);
    }
    // Only notes the removal; the file has to stay until the commit, or a run killed earlier would
    // have lost part of the old package.
    if (!stage.RemoveOnCommit(W(package + "/catalog.xml"))) return 3;
    // The hook is called with the number of each commit step before it is taken. SIGKILL cannot be
    // caught, so no destructor runs and the stage folder stays exactly as that step found it.
    ZTPackageUpdateStage::SetCommitStepHookForTesting([dieAt](size_t step) {
        if (step == dieAt) raise(SIGKILL);
    });
    // Reached only if no step matched dieAt. The parent treats any message as a failure, because
    // it means that the kill never happened.
    testkit::ChildSend(stage.Commit() ? "committed" : "refused");
    return 0;
}

TEST_F(CloudHelpers, ACommitKilledAnywhereLeavesTheOldOrTheNewPackageOnceTheNextStageBegins) {
    ZTString stageFolder;
    ZTPackageUpdateStage::StageFolderOf(stageFolder, W(package));
    const std::string stageUnix = w32c::ToUnixPath(stageFolder.GetView(), true);
    // Every step where it matters, then random ones (the seed is printed with a failure).
    std::vector<size_t> points{0, 1, 2, 3, kStageSteps - 2, kStageSteps - 1};
    const uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    // Both bounds are included. With 12 replaced and 4 added files there are 1 + 1 + 24 + 4 + 1 =
    // 31 steps, so the numbers drawn run from 0 to 30.
    std::uniform_int_distribution<size_t> anyStep(0, kStageSteps - 1);
    while (points.size() < 24) points.push_back(anyStep(random));
    int older = 0, newer = 0;
    for (size_t dieAt : points) {
        // Each round starts from the old package, since the round before may have ended with the
        // new one.
        fs::remove_all(package);
        for (const auto& [name, bytes] : OldPackage()) WriteAll(package + "/" + name, bytes);
        {
            testkit::ChildProcess child("package_stage_committer", {package, std::to_string(dieAt)});
            std::string line;
            EXPECT_FALSE(child.Receive(line, 30000)) << "step " << dieAt << " of seed " << seed << ": " << line;
            // A death by signal is reported as 128 plus its number, so SIGKILL gives 137. This
            // rules out that the child returned 2 or 3 before reaching the commit.
            EXPECT_EQ(child.Wait(), 128 + SIGKILL) << "step " << dieAt;
        }
        // The next stage of the package begins: what the killed commit left is made whole, then swept.
        { ZTPackageUpdateStage next(W(package)); }
        EXPECT_FALSE(fs::exists(stageUnix)) << "step " << dieAt;
        const auto now = Snapshot(package);
        // The whole maps are compared, so one file of the wrong version, a missing file or a stray
        // one makes both false.
        const bool isOld = now == OldPackage(), isNew = now == NewPackage();
        EXPECT_TRUE(isOld || isNew) << "step " << dieAt << " of seed " << seed << ": " << now.size() << " files";
        older += isOld ? 1 : 0;
        newer += isNew ? 1 : 0;
        // Killed before the manifest was synced the package is the old one; after the last rename the new.
        if (dieAt <= 1) {
            EXPECT_TRUE(isOld) << "step " << dieAt;
        }
        // At step 30 every rename is done and only the end is missing, so recovery has to finish
        // the update and must not roll it back.
        if (dieAt == kStageSteps - 1) {
            EXPECT_TRUE(isNew) << "step " << dieAt;
        }
    }
    // Steps 0 and 30 are always among the points, so each run is bound to meet both outcomes
    // whatever the seed draws.
    EXPECT_GT(older, 0);
    EXPECT_GT(newer, 0);
}

TEST_F(CloudHelpers, AStageWhoseManifestCannotBeTrustedIsKeptAndRefusesTheNextBegin) {
    ZTString stageFolder;
    ZTPackageUpdateStage::StageFolderOf(stageFolder, W(package));
    const std::string stageUnix = w32c::ToUnixPath(stageFolder.GetView(), true);
    WriteAll(package + "/keep", "old");
    // A manifest that names a file outside the package: nothing is moved, the stage is kept.
    const struct {
        // A manifest is a heading line followed by tab-separated entries. The first row is well
        // formed but names a place beside the package, the second lacks the heading, and the third
        // breaks off before the path and the line end.
        const char* name;
        std::string manifest;
    } cases[] = {
        {"outside", "package-update-stage 1\nM\t0\t" + U8(W(root + "/elsewhere")) + "\n"},
        {"not ours", "some other file\n"},
        {"cut short", "package-update-stage 1\nM\t0"},
    };
    for (const auto& c : cases) {
        fs::remove_all(stageUnix);
        // Stands for a replaced file's old copy. If the stage were swept, that content could be
        // lost for good, which is why an unreadable manifest keeps the stage.
        WriteAll(stageUnix + "/old/0", "old copy");
        WriteAll(stageUnix + "/manifest", c.manifest);
        // Recovery reports -1 when it refuses to act and 0 when there is no stage at all. The
        // constructor turns the refusal into an exception, so no update can begin on top of an
        // unresolved stage.
        EXPECT_EQ(ZTPackageUpdateStage::RecoverStage(W(package)), -1) << c.name;
        EXPECT_ANY_THROW(ZTPackageUpdateStage next(W(package))) << c.name;
        EXPECT_TRUE(fs::exists(stageUnix + "/old/0")) << c.name << ": the old copy is not swept";
    }
    fs::remove_all(stageUnix);
    EXPECT_EQ(ZTPackageUpdateStage::RecoverStage(W(package)), 0) << "no stage";
    // The package came through all three refusals and the final clean call without a change.
    EXPECT_EQ(Snapshot(package), (std::map<std::string, std::string>{{"keep", "old"}}));
}

} // namespace

namespace {

// A link inside the installed package leads out of it: nothing outside is written, replaced or deleted,
// neither when the file is prepared nor when a folder on its way becomes a link before the commit.
// One place on disk, one staged file, whatever the case of its final path: the later fetch takes the
// same staged file, and a place fetched anew is not removed.
TEST_F(CloudHelpers, EverySpellingOfAPlaceIsOneStagedFile) {
    WriteAll(package + "/data/a.png", "old a");
    ZTPackageUpdateStage stage(W(package));
    ZTString first, again;
    ASSERT_TRUE(stage.Prepare(first, W(package + "/data/a.png")));
    // The first row fetches the same place under another spelling and must get the same staged
    // path back. The other two ask for its removal: the call returns true, yet the fetched file
    // takes precedence.
    const struct {
        ZTString spelling;
        bool removal;
    } cases[] = {
        {W(package + "/DATA/A.PNG"), false},
        {W(package + "/data/a.png"), true},
        {W(package + "/Data/A.png"), true},
    };
    for (const auto& c : cases) {
        if (c.removal) {
            EXPECT_TRUE(stage.RemoveOnCommit(c.spelling)) << U8(c.spelling);
        } else {
            ASSERT_TRUE(stage.Prepare(again, c.spelling)) << U8(c.spelling);
            EXPECT_EQ(again.GetView(), first.GetView()) << U8(c.spelling);
        }
        // The count stays at 1 after each row, so neither a second spelling nor a removal request
        // adds an entry of its own.
        EXPECT_EQ(stage.GetCount(), 1u) << U8(c.spelling);
    }
    WriteAll(w32c::ToUnixPath(first.GetView(), true), "new a");
    ASSERT_TRUE(stage.Commit());
    // Had one of the removals been kept beside the staged file, a.png would be missing or still
    // old here.
    EXPECT_EQ(ReadBytes(package + "/data/a.png"), "new a");
}

TEST_F(CloudHelpers, AStageNeverReachesThroughALinkInsideThePackage) {
    const std::string outside = root + "/outside";
    WriteAll(outside + "/victim.txt", "victim");
    WriteAll(package + "/data/a.png", "old a");
    // The link has to exist for the refusals below to mean anything, hence the ASSERT.
    ASSERT_EQ(symlink(outside.c_str(), (package + "/lnk").c_str()), 0);
    {
        ZTPackageUpdateStage stage(W(package));
        ZTString staged, final;
        // Three cases behind the link: a file that exists, a new file in the linked folder, and a
        // new file whose own folder is missing as well.
        for (const char* name : {".\\lnk\\victim.txt", ".\\lnk\\new.txt", ".\\lnk\\deeper\\new.txt"}) {
            // Resolving the path succeeds for all three names, so the refusal has to come from the
            // stage, which looks at what is on the disk.
            ASSERT_TRUE(ResolveCloudFilePath(final, W(package), T(name)));
            EXPECT_FALSE(stage.Prepare(staged, final)) << name;
            EXPECT_FALSE(stage.RemoveOnCommit(final)) << name;
        }
        // Prepared while the folder was plain, then the folder is swapped for a link before the commit.
        ASSERT_TRUE(ResolveCloudFilePath(final, W(package), T(".\\late\\victim.txt")));
        fs::create_directories(package + "/late");
        ASSERT_TRUE(stage.Prepare(staged, final));
        WriteAll(w32c::ToUnixPath(staged.GetView(), true), "planted");
        // Prepare has already accepted this path, so its check no longer describes the disk.
        // Commit has to walk the way again and must not rely on the earlier answer.
        fs::remove_all(package + "/late");
        ASSERT_EQ(symlink(outside.c_str(), (package + "/late").c_str()), 0);
        EXPECT_FALSE(stage.Commit()) << "a link met on the way refuses the commit";
    }
    // Read after the stage is gone, so neither the refused commit nor the clean-up of the stage
    // has followed the link. "planted" here would mean that the staged file got out.
    EXPECT_EQ(ReadBytes(outside + "/victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    EXPECT_FALSE(fs::exists(outside + "/deeper"));
    EXPECT_EQ(ReadBytes(package + "/data/a.png"), "old a");
    {
        // Missing folders on the way are made one by one; a link there is not passed.
        fs::create_directories(package + "/made");
        // "made" is a plain folder, "sub" the link, and "x" does not exist yet. Making the missing
        // folders must stop at "sub", or "x" would be created inside the outside folder.
        ASSERT_EQ(symlink(outside.c_str(), (package + "/made/sub").c_str()), 0);
        ZTPackageUpdateStage stage(W(package));
        ZTString staged, final;
        ASSERT_TRUE(ResolveCloudFilePath(final, W(package), T(".\\made\\sub\\x\\y.txt")));
        EXPECT_FALSE(stage.Prepare(staged, final));
    }
    EXPECT_FALSE(fs::exists(outside + "/x"));
}

} // namespace
