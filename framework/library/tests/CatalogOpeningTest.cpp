#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTFileHandle.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/ChildProcess.h"

using namespace Zantor;
using namespace packagetest;

// Holds the file args[0] open for writing and shared with nobody, as a program writing it in place does:
// "held", then lets go when told.
QV_CHILD_MAIN(catalog_file_holder) {
    ZTFileHandle held(ziptest::Win(args.at(0)), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
    testkit::ChildSend("held");
    testkit::ChildReceive();
    return 0;
}

namespace {

// Sets times, writes zips and ustar archives for the opening tests.
const char* kFolderTool = R"PY(
import os, sys, tarfile, zipfile
for line in sys.stdin:
    p = line.rstrip('\n').split('\t')
    if p[0] == 'U':
        t = float(p[2])
        os.utime(p[1], (t, t))
    elif p[0] == 'Z':
        with zipfile.ZipFile(p[1], 'w', zipfile.ZIP_DEFLATED) as z:
            for i in range(2, len(p), 2):
                z.writestr(p[i], p[i + 1])
    elif p[0] == 'T':
        with tarfile.open(p[1], 'w', format=tarfile.USTAR_FORMAT) as t:
            for name in p[3:]:
                t.add(os.path.join(p[2], name), arcname=name)
    print('ok')
    sys.stdout.flush()
)PY";

class CatalogOpeningTest : public PackageTest {
protected:
    static void Tool(const std::vector<std::string>& lines) {
        const std::vector<std::string> answers = testkit::RunPython(kFolderTool, lines);
        ASSERT_EQ(answers.size(), lines.size());
    }

    // A package of typeCode named "Xml": for a collection catalog a top group with the material group
    // of member "mem-1" and the model "mem-2", each with a file of its own.
    static void MakePackage(const std::string& dir, int32_t typeCode) {
        fs::create_directories(dir);
        ZTCatalogData made;
        ASSERT_TRUE(made.CreateCatalog(Win(dir), ZTString("cat-uuid"), typeCode, U16("Xml"), ZTString("2.0.2")));
        Q4TCatalogGroup* top = made.AddGroup(nullptr, U16("Top"), U16("group"), false);
        Q4TCatalogGroup* holder = made.AddGroup(top, U16("H"), U16("material"), false);
        Named(made.AddItem(holder, U16("One"), U16("material"), false), "mem-1");
        Named(made.AddGroup(top, U16("Two"), U16("character_v4"), false), "mem-2");
        ASSERT_EQ(made.AddFileRefs(made.FindElement(nullptr, U16("mem-1")), 0, List({".\\mem-1\\one.dat"}), 0), 1);
        ASSERT_EQ(made.AddFileRefs(made.FindElement(nullptr, U16("mem-2")), 0, List({".\\mem-2\\two.dat"}), 0), 1);
        ASSERT_TRUE(made.Save());
    }

    // Adds the zipped and packed documents beside the plain ones.
    static void SavePackedForms(const std::string& dir) {
        ZTCatalogData packer;
        const ZTString folder = Win(dir);
        ASSERT_EQ(packer.Open(&folder, 1, ZTString()), 1);
        ASSERT_TRUE(packer.SavePacked());
    }

    // A cache of the folder's archive under another name, so that a reading shows where it came from,
    // stamped as made from the folder's catalog.xml.
    static void WriteNamedCache(const std::string& dir, const char* file, const char* name) {
        Q4TCatalogFile f;
        const ZTString xml = Win(dir + "/catalog.xml");
        const uint64_t stamp = ZTCatalogData::CacheSourceStamp(xml);
        ASSERT_NE(stamp, 0u);
        ASSERT_TRUE(f.Load(Q4TCatalogFile::kArchive, xml, ZTString(), false));
        dynamic_cast<Q4TCatalog*>(f.GetArchive()->FindChildByTag(U16("catalog")))->name = U16(name);
        ASSERT_EQ(ZTCatalogData::WriteCache(f, Win(dir + "/" + file), stamp), 1);
    }

    // The catalog name a cache holds; "none" without a readable cache file.
    static std::string CacheName(const std::string& path) {
        if (!fs::is_regular_file(path)) return "none";
        const std::string bytes = Read(path);
        Write(path + ".copy", bytes);
        Q4TCatalogFile f;
        if (ZTCatalogData::ReadCache(f, Win(path + ".copy")) != 1) return "unreadable";
        fs::remove(path + ".copy");
        return U8(dynamic_cast<Q4TCatalog*>(f.GetArchive()->children.at(0))->name);
    }

    static std::string Name(const std::shared_ptr<ZTCatalogData>& opened) {
        if (!opened) return "null";
        const Q4TCatalog* catalog = opened->GetCatalogElement();
        return catalog ? U8(catalog->name) : "no catalog";
    }
};

TEST_F(CatalogOpeningTest, CacheUseByFolderContentsAndTimes) {
    constexpr double kT = 1700000000.0;
    enum Cache { kNone, kNamed, kWrongFormat, kFolder };
    const struct Case {
        const char* name;
        int32_t type;
        Cache cache;
        double xmlTime, cacheTime;
        const char* member;
        int32_t opened;
        const char* read;        // the catalog name the object holds
        const char* cacheAfter;  // what catalog.cac holds afterwards
    } cases[] = {
        // A cache stands for the document whose modification time it carries, and for no other.
        {"same-time", 1, kNamed, kT + 0.5, kT + 0.5, "", 1, "FromCache", "FromCache"},
        {"same-time-of-material", 0, kNamed, kT, kT, "", 1, "FromCache", "FromCache"},
        {"same-second", 1, kNamed, kT + 0.9, kT + 0.1, "", 1, "Xml", "Xml"},
        {"second-older", 1, kNamed, kT + 0.0, kT - 1.0, "", 1, "Xml", "Xml"},
        {"newer-of-material", 0, kNamed, kT, kT + 5, "", 1, "Xml", "none"},
        {"material", 0, kNone, kT, kT, "", 1, "Xml", "none"},
        {"wrong-format", 1, kWrongFormat, kT, kT, "", 1, "Xml", "Xml"},
        {"cache-folder", 1, kFolder, kT, kT, "", 1, "Xml", "none"},
        {"no-cache", 1, kNone, kT, kT, "", 1, "Xml", "Xml"},
        {"member-of-material", 0, kNone, kT, kT, "mem-1", 1, "Xml", "none"},
        {"member", 1, kNone, kT, kT, "mem-1", 1, "Xml", "none"},
        {"member-leaving", 1, kNone, kT, kT, "..\\evil", 0, "Xml", "none"},
    };
    std::vector<std::string> times;
    for (const Case& c : cases) {
        const std::string dir = root + "/" + c.name;
        MakePackage(dir, c.type);
        const std::string cac = dir + "/catalog.cac";
        if (c.cache == kNamed) WriteNamedCache(dir, "catalog.cac", "FromCache");
        if (c.cache == kWrongFormat) Write(cac, std::string("\x07\x00", 2) + "1.0.1.4");
        if (c.cache == kFolder) fs::create_directories(cac);
        times.push_back("U\t" + dir + "/catalog.xml\t" + std::to_string(c.xmlTime));
        if (c.cache != kNone) times.push_back("U\t" + cac + "\t" + std::to_string(c.cacheTime));
    }
    Tool(times);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = root + "/" + c.name;
        ZTCatalogData opened;
        const ZTString folder = Win(dir);
        EXPECT_EQ(opened.Open(&folder, 1, U16(c.member)), c.opened);
        EXPECT_EQ(opened.memberMode, *c.member ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(U8(opened.GetCatalogElement()->name), c.read);
        }
        EXPECT_EQ(CacheName(dir + "/catalog.cac"), c.cacheAfter);
        EXPECT_EQ(opened.openedFromCache, std::string(c.read) == "FromCache" ? 1 : 0);
        if (c.cache == kFolder) {
            EXPECT_TRUE(fs::is_directory(dir + "/catalog.cac"));
        }
    }
    // A member of a plain package is cached in the folder itself, and no member folder is made.
    EXPECT_EQ(CacheName(root + "/member-of-material/catalogMaterial.cac"), "Xml");
    EXPECT_FALSE(Exists(root + "/member-of-material/mem-1"));
    // A collection-catalog member gets a folder to itself that holds only its part.
    const std::string memberCache = root + "/member/mem-1/catalogMaterial.cac";
    ASSERT_TRUE(Exists(memberCache));
    Write(root + "/member-copy.cac", Read(memberCache));
    Q4TCatalogFile cut;
    ASSERT_EQ(ZTCatalogData::ReadCache(cut, Win(root + "/member-copy.cac")), 1);
    ZTCatalogData view;
    view.documents.roots[Q4TCatalogFile::kArchive] = cut.roots[Q4TCatalogFile::kArchive];
    cut.roots[Q4TCatalogFile::kArchive] = nullptr;
    EXPECT_NE(view.FindElement(nullptr, U16("mem-1")), nullptr);
    EXPECT_EQ(view.FindElement(nullptr, U16("mem-2")), nullptr);
    const auto* files = dynamic_cast<const Q4TCatalogFiles*>(view.documents.GetArchive()->FindChildByTag(U16("files")));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->entries.size(), 1u);
    EXPECT_FALSE(Exists(root + "/member-leaving/evil"));
    EXPECT_FALSE(Exists(root + "/evil"));
}

// An opening that read the catalog before another program saved it writes its cache after that save: the
// cache stands for the older catalog, and no later opening takes it for the newer one.
TEST_F(CatalogOpeningTest, ACacheWrittenAfterASiblingsSaveIsNotTakenForTheSavedCatalog) {
    const struct Case {
        const char* name;
        int32_t type;
        const char* member;
    } cases[] = {{"collection", 1, ""}, {"member of a material", 0, "mem-1"}, {"member of a collection", 1, "mem-1"}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = root + "/saved" + std::to_string(round);
        const std::string saved = "Name " + std::to_string(40 + round++);
        MakePackage(dir, c.type);
        const ZTString folder = Win(dir);
        std::string answer;
        ZTCatalogData::SetCacheWriteHook([&] {
            testkit::ChildProcess sibling("catalog_saver", {dir, saved, "plain", "no step"});
            answer = sibling.Expect();
            EXPECT_EQ(sibling.Wait(), 0);
        });
        ZTCatalogData first;
        EXPECT_EQ(first.Open(&folder, 1, U16(c.member)), 1);
        ZTCatalogData::SetCacheWriteHook(nullptr);
        EXPECT_EQ(answer, "saved 1");
        EXPECT_EQ(U8(first.GetCatalogElement()->name), "Xml") << "read before the save";
        for (int again = 0; again < 2; ++again) {
            ZTCatalogData later;
            ASSERT_EQ(later.Open(&folder, 1, U16(c.member)), 1);
            EXPECT_EQ(U8(later.GetCatalogElement()->name), saved) << "opening " << again;
        }
    }
}

// Another program writing the cache in place or holding it: the opening goes on with the catalog
// document, whether the cache stood for it or not.
TEST_F(CatalogOpeningTest, ACacheAnotherProgramHoldsIsNoCache) {
    constexpr double kT = 1700000000.0;
    const struct Case {
        const char* name;
        bool stale;
    } cases[] = {{"standing for the document", false}, {"older than the document", true}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = root + "/held" + std::to_string(round++);
        MakePackage(dir, 1);
        WriteNamedCache(dir, "catalog.cac", "FromCache");
        if (c.stale) Tool({"U\t" + dir + "/catalog.xml\t" + std::to_string(kT), "U\t" + dir + "/catalog.cac\t" +
                                                                                   std::to_string(kT - 10)});
        const ZTString folder = Win(dir);
        {
            testkit::ChildProcess sibling("catalog_file_holder", {dir + "/catalog.cac"});
            ASSERT_EQ(sibling.Expect(), "held");
            for (const char* member : {"", "mem-2"}) {
                ZTCatalogData opened;
                EXPECT_EQ(opened.Open(&folder, 1, U16(member)), 1) << member;
                EXPECT_EQ(opened.openedFromCache, 0) << member;
                if (opened.GetCatalogElement()) {
                    EXPECT_EQ(U8(opened.GetCatalogElement()->name), "Xml") << member;
                }
            }
            sibling.Send("go");
            EXPECT_EQ(sibling.Wait(), 0);
        }
        ZTCatalogData after;
        ASSERT_EQ(after.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(U8(after.GetCatalogElement()->name), c.stale ? "Xml" : "FromCache");
    }
}

TEST_F(CatalogOpeningTest, AMemberCacheInTheFolderIsUsedFirst) {
    const std::string dir = root + "/pkg2";
    MakePackage(dir, 1);
    WriteNamedCache(dir, "catalogMaterial.cac", "Folder");
    ZTCatalogData opened;
    const ZTString folder = Win(dir);
    ASSERT_EQ(opened.Open(&folder, 1, U16("mem-2")), 1);
    EXPECT_EQ(U8(opened.GetCatalogElement()->name), "Folder");
    EXPECT_FALSE(Exists(dir + "/mem-2"));
    // Member mode refuses saving; the folder is unchanged.
    const std::string before = Read(dir + "/catalog.xml");
    EXPECT_FALSE(opened.Save());
    EXPECT_FALSE(opened.SavePacked());
    EXPECT_EQ(Read(dir + "/catalog.xml"), before);
    EXPECT_TRUE(Exists(dir + "/catalogMaterial.cac"));
}

// A member folder that is a link leads the member's cache to no file outside the package: none is read,
// dropped or written there.
TEST_F(CatalogOpeningTest, AMemberFolderLinkedOutsideHoldsNoCacheOfIt) {
    const std::string dir = root + "/pkg2";
    MakePackage(dir, 1);
    fs::create_directories(root + "/elsewhere");
    Write(root + "/elsewhere/catalogMaterial.cac", "not the package's");
    fs::create_directory_symlink(root + "/elsewhere", dir + "/mem-2");
    ZTCatalogData opened;
    const ZTString folder = Win(dir);
    ASSERT_EQ(opened.Open(&folder, 1, U16("mem-2")), 1);
    EXPECT_EQ(U8(opened.GetCatalogElement()->name), "Xml");
    EXPECT_EQ(Read(root + "/elsewhere/catalogMaterial.cac"), "not the package's");
    fs::remove(root + "/elsewhere/catalogMaterial.cac");
    ZTCatalogData again;
    ASSERT_EQ(again.Open(&folder, 1, U16("mem-2")), 1);
    EXPECT_FALSE(Exists(root + "/elsewhere/catalogMaterial.cac"));
}

TEST_F(CatalogOpeningTest, ZippedDocumentsAreExpandedOnlyWhenAsked) {
    for (int32_t expand : {0, 1}) {
        SCOPED_TRACE(expand);
        const std::string dir = root + "/zip" + std::to_string(expand);
        MakePackage(dir, 0);
        SavePackedForms(dir);
        const ZTString folder = Win(dir);
        fs::remove(dir + "/catalog.xml");
        fs::remove(dir + "/info.xml");
        ZTCatalogData opened;
        ASSERT_EQ(opened.Open(&folder, expand, ZTString()), 1);
        EXPECT_EQ(U8(opened.GetCatalogElement()->name), "Xml");
        EXPECT_NE(opened.documents.GetInfoList(), nullptr);
        EXPECT_EQ(Exists(dir + "/catalog.xml"), expand == 1);
        EXPECT_EQ(Exists(dir + "/info.xml"), expand == 1);
    }
}

TEST_F(CatalogOpeningTest, MissingDocuments) {
    const std::string dir = root + "/noinfo";
    MakePackage(dir, 0);
    fs::remove(dir + "/info.xml");
    ZTCatalogData opened;
    const ZTString folder = Win(dir);
    EXPECT_EQ(opened.Open(&folder, 1, ZTString()), 1);
    EXPECT_EQ(opened.documents.GetInfoList(), nullptr);

    ZTCatalogData unbound;
    EXPECT_EQ(unbound.Open(nullptr, 1, ZTString()), 0);

    fs::create_directories(root + "/empty");
    const auto empty = OpenCatalogData(Win(root + "/empty"), 1, ZTString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->documents.GetArchive(), nullptr);
    EXPECT_EQ(OpenCatalogData(Win(root + "/missing"), 1, ZTString()), nullptr);
    EXPECT_EQ(Name(OpenCatalogData(Win(dir), 1, ZTString())), "Xml");
}

TEST_F(CatalogOpeningTest, ContentArchivesAreExtractedAndDeleted) {
    const std::string plain = root + "/plain", packed = root + "/packed";
    MakePackage(plain, 0);
    MakePackage(packed, 0);
    Tool({"Z\t" + plain + "/content.zip\textra/a.txt\thello", "Z\t" + packed + "/content.zip\tb.txt\tworld"});
    ASSERT_TRUE(PackFileInPlace(Win(packed + "/content.zip")));
    ASSERT_NE(Read(packed + "/content.zip").substr(0, 2), "PK");
    for (const std::string& dir : {plain, packed}) {
        ZTCatalogData opened;
        const ZTString folder = Win(dir);
        EXPECT_EQ(opened.Open(&folder, 1, ZTString()), 1) << dir;
        EXPECT_FALSE(Exists(dir + "/content.zip")) << dir;
    }
    EXPECT_EQ(Read(plain + "/extra/a.txt"), "hello");
    EXPECT_EQ(Read(packed + "/b.txt"), "world");
    // A folder of that name fails the opening.
    fs::create_directories(plain + "/content.zip");
    ZTCatalogData refused;
    const ZTString folder = Win(plain);
    EXPECT_EQ(refused.Open(&folder, 1, ZTString()), 0);
}

TEST_F(CatalogOpeningTest, PackageOpeningReadsCopiesAndWritesNothingThere) {
    const std::string dir = root + "/shipped";
    MakePackage(dir, 1);
    EXPECT_EQ(OpenPackageCatalogData(Win(dir)), nullptr);  // plain documents only
    SavePackedForms(dir);
    fs::remove(dir + "/catalog.xml");
    fs::remove(dir + "/info.xml");
    fs::remove(dir + "/catalog.cac");
    std::vector<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(dir)) before.push_back(e.path().string());
    const auto opened = OpenPackageCatalogData(Win(dir));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Name(opened), "Xml");
    EXPECT_EQ(U8(opened->packageFolder), U8(Win(dir)));
    EXPECT_NE(opened->documents.GetInfoList(), nullptr);
    std::vector<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(dir)) after.push_back(e.path().string());
    EXPECT_EQ(after, before);
    // Without "info.zip" there is no opening.
    fs::remove(dir + "/info.zip");
    EXPECT_EQ(OpenPackageCatalogData(Win(dir)), nullptr);
    EXPECT_EQ(OpenPackageCatalogData(Win(root + "/missing")), nullptr);
}

TEST_F(CatalogOpeningTest, TwoThreadsOpenPackagesAtOnce) {
    const std::string dir = root + "/shared";
    MakePackage(dir, 1);
    SavePackedForms(dir);
    std::string results[2];
    auto run = [&](int index) {
        std::string seen;
        for (int i = 0; i < 10; ++i) seen += Name(OpenPackageCatalogData(Win(dir))) + ";";
        results[index] = seen;
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += "Xml;";
    EXPECT_EQ(results[0], expected);
    EXPECT_EQ(results[1], expected);
}

TEST_F(CatalogOpeningTest, ExtractAndOpenUnpacksArchivesMadeElsewhere) {
    const std::string source = root + "/source";
    MakePackage(source, 0);
    SavePackedForms(source);
    Write(source + "/catalog.xml", "stale, never read");
    Write(source + "/mem-1/one.dat", "one");
    Tool({"T\t" + root + "/whole.tar\t" + source + "\tcatalog.zip\tinfo.zip\tcatalog.xml\tmem-1/one.dat",
          "T\t" + root + "/cut.tar\t" + source + "\tcatalog.zip"});
    // Cut short: the unpacking fails and nothing is opened.
    const std::string cut = Read(root + "/cut.tar");
    Write(root + "/cut.tar", cut.substr(0, 700));

    ZTCatalogData opened;
    EXPECT_EQ(opened.ExtractAndOpen(Win(root + "/target"), Win(root + "/whole.tar"), 1, nullptr), 1);
    EXPECT_EQ(U8(opened.GetCatalogElement()->name), "Xml");
    EXPECT_EQ(Read(root + "/target/mem-1/one.dat"), "one");
    EXPECT_NE(Read(root + "/target/catalog.xml"), "stale, never read");

    ZTCatalogData kept;
    EXPECT_EQ(kept.ExtractAndOpen(Win(root + "/target2"), Win(root + "/whole.tar"), 0, nullptr), 1);
    EXPECT_EQ(kept.documents.GetArchive(), nullptr);  // the stale plain document does not load

    ZTCatalogData failed;
    EXPECT_EQ(failed.ExtractAndOpen(Win(root + "/target3"), Win(root + "/cut.tar"), 1, nullptr), 0);
    EXPECT_EQ(failed.documents.GetArchive(), nullptr);
}

} // namespace
