#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "framework/library/tests/CatalogTestKit.h"
#include "testkit/FileSizeLimit.h"
#include "testkit/HostileXml.h"
#include "testkit/Q4TOracle.h"

using namespace Zantor;
using namespace catalogtest;
namespace fs = std::filesystem;

namespace {

const std::string kKey = "D29B37F5A1C04de8B6E5134A9F07C2B1";

std::string HexOf(const std::string& bytes) { return q4ttest::HexOrDash(bytes); }

// Every file below a folder with its bytes: what "left as it was" compares.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(entry.path(), folder).string();
        files[rel] = entry.is_directory() ? std::string("<folder>") : ziptest::ReadFile(entry.path().string());
    }
    return files;
}

std::unique_ptr<Q4TCatalogArchive> SmallArchive(const char* name) {
    auto archive = std::make_unique<Q4TCatalogArchive>();
    archive->version = ZTString("2.1.1");
    auto* catalog = new Q4TCatalog;
    catalog->name = ZTString(name);
    catalog->uuid = ZTString("c-uuid");
    archive->AddChild(catalog);
    auto* group = new Q4TCatalogGroup;
    group->uuid = ZTString("g-uuid");
    group->typeVer = ZTString("1.0.0");
    catalog->AddChild(group);
    return archive;
}

std::string CatalogName(const Q4TCatalogFile& file) {
    const Q4TCatalogArchive* archive = file.GetArchive();
    const auto* catalog = archive && !archive->children.empty() ? dynamic_cast<Q4TCatalog*>(archive->children[0]) : nullptr;
    return catalog ? Ascii(catalog->name) : std::string("<none>");
}

class CatalogFileTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        m_folder = ziptest::Root() + "/package";
        fs::create_directories(m_folder);
    }

    std::string At(const std::string& name) const { return m_folder + "/" + name; }
    ZTString WinAt(const std::string& name) const { return ziptest::Win(At(name)); }

    std::string m_folder;
};

} // namespace

TEST_F(CatalogFileTest, AZippedSaveLeavesOnlyTheZipWithOneEntryUnderTheDocumentsName) {
    Q4TCatalogFile file;
    std::unique_ptr<Q4TCatalogArchive> archive = SmallArchive("zipped");
    ziptest::WriteFile(At("catalog.xml"), "<archive/>");
    ASSERT_TRUE(file.Save(archive.get(), WinAt("catalog.xml"), false, true));
    EXPECT_EQ(Snapshot(m_folder).size(), 1u);
    std::string names;
    ASSERT_EQ(ziptest::Python("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).namelist())\n",
                              {At("catalog.zip")}, names),
              0)
        << names;
    EXPECT_EQ(names, "['catalog.xml']\n");

    ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt("catalog.zip"), ZTString(), true));
    EXPECT_EQ(CatalogName(file), "zipped");
    EXPECT_EQ(Dump(file.roots[0]), Dump(archive.get()) + "|2:region;reg=;services=[]");
    // Reading leaves nothing beside the package's files.
    EXPECT_EQ(Snapshot(m_folder).size(), 1u);
}

TEST_F(CatalogFileTest, APackedSaveIsAContainerThePythonReaderOpensToTheZip) {
    Q4TCatalogFile file;
    std::unique_ptr<Q4TCatalogArchive> archive = SmallArchive("packed");
    ASSERT_TRUE(file.Save(archive.get(), WinAt("catalog.xml"), true, true));
    EXPECT_FALSE(fs::exists(At("catalog.xml")));
    const std::string container = ziptest::ReadFile(At("catalog.zip"));
    const std::vector<std::string> out =
        testkit::RunPython(q4ttest::kOracleScript, {"R " + HexOf(kKey) + " " + HexOf(container)});
    ASSERT_EQ(out.size(), 1u);
    ASSERT_NE(out[0], "FAIL");
    ziptest::WriteFile(At("../unpacked.zip"), q4ttest::FromHexOrDash(out[0]));
    std::string listing;
    ASSERT_EQ(ziptest::Python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(z.namelist())\n"
                              "print(b'packed' in z.read('catalog.xml'))\n",
                              {At("../unpacked.zip")}, listing),
              0)
        << listing;
    EXPECT_EQ(listing, "['catalog.xml']\nTrue\n");

    ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt("catalog.zip"), ZTString(), true));
    EXPECT_EQ(CatalogName(file), "packed");
    EXPECT_EQ(Snapshot(m_folder).size(), 1u);
}

TEST_F(CatalogFileTest, WeReadPlainAndPackedArchivesMadeInPython) {
    const std::string xml = "<archive><version>2.0.0</version><catalog><name>from python</name></catalog></archive>";
    ziptest::WriteFile(At("doc.xml"), xml);
    std::string out;
    ASSERT_EQ(ziptest::Python("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                              "    z.write(sys.argv[1], 'catalog.xml')\n",
                              {At("doc.xml"), At("plain.zip")}, out),
              0)
        << out;
    fs::remove(At("doc.xml"));
    const std::string zip = ziptest::ReadFile(At("plain.zip"));
    const std::vector<std::string> packed =
        testkit::RunPython(q4ttest::kOracleScript, {"W " + HexOf(kKey) + " 5120 " + HexOf(zip)});
    ASSERT_EQ(packed.size(), 1u);
    ziptest::WriteFile(At("packed.zip"), q4ttest::FromHexOrDash(packed[0]));
    const auto before = Snapshot(m_folder);
    for (const char* name : {"plain.zip", "packed.zip"}) {
        Q4TCatalogFile file;
        ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt(name), ZTString(), true)) << name;
        EXPECT_EQ(CatalogName(file), "from python") << name;
    }
    EXPECT_EQ(Snapshot(m_folder), before);
}

TEST_F(CatalogFileTest, PackingEnciphersAtMostTheFirst5120Bytes) {
    for (size_t size : {size_t(100), size_t(6000)}) {
        const std::string content = q4ttest::PatternBytes(size, unsigned(size));
        ziptest::WriteFile(At("source"), content);
        ASSERT_TRUE(PackCatalogContainer(WinAt("source"), WinAt("container")));
        const std::string container = ziptest::ReadFile(At("container"));
        const std::string plainTail = content.substr(std::min<size_t>(size, 5120));
        if (size > 5120) {
            EXPECT_NE(container.find(plainTail), std::string::npos) << "the tail after 5120 bytes stays plain";
            EXPECT_EQ(container.find(content.substr(5000, 100)), std::string::npos);
        } else {
            EXPECT_EQ(container.find(content.substr(0, 40)), std::string::npos) << "all 100 bytes are enciphered";
        }
        const std::vector<std::string> out =
            testkit::RunPython(q4ttest::kOracleScript, {"R " + HexOf(kKey) + " " + HexOf(container)});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(q4ttest::FromHexOrDash(out[0]), content);
        ASSERT_TRUE(UnpackCatalogContainer(WinAt("container"), WinAt("back")));
        EXPECT_EQ(ziptest::ReadFile(At("back")), content);
    }
    // A plain file is no container: false, and the target is left empty.
    ziptest::WriteFile(At("back"), "old content");
    EXPECT_FALSE(UnpackCatalogContainer(WinAt("source"), WinAt("back")));
    EXPECT_EQ(ziptest::ReadFile(At("back")), "");
    EXPECT_FALSE(PackCatalogContainer(WinAt("missing"), WinAt("container2")));
}

TEST_F(CatalogFileTest, LoadKeepsItsRootOnFailureAndStoresWhatTheFileHolds) {
    Q4TCatalogFile file;
    std::unique_ptr<Q4TCatalogArchive> archive = SmallArchive("kept");
    ASSERT_TRUE(file.Save(archive.get(), WinAt("catalog.xml"), false, false));
    ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt("catalog.xml"), ZTString(), false));
    EXPECT_FALSE(file.Load(Q4TCatalogFile::kArchive, WinAt("missing.xml"), ZTString(), false));
    EXPECT_FALSE(file.Load(Q4TCatalogFile::kArchive, WinAt("missing.zip"), ZTString(), true));
    EXPECT_EQ(CatalogName(file), "kept");
    EXPECT_FALSE(file.Load(7, WinAt("catalog.xml"), ZTString(), false));

    // Stored under the kind it was loaded as; typed access to that kind answers null.
    ASSERT_TRUE(file.Load(Q4TCatalogFile::kInfoList, WinAt("catalog.xml"), ZTString(), false));
    EXPECT_TRUE(dynamic_cast<Q4TCatalogArchive*>(file.roots[Q4TCatalogFile::kInfoList]));
    EXPECT_EQ(file.GetInfoList(), nullptr);

    file.EnsureCloud();
    ASSERT_TRUE(file.GetCloud());
    EXPECT_EQ(file.GetCloud()->husk, 1);
    file.GetCloud()->husk = 0;
    Q4TCatalogElement* kept = file.roots[Q4TCatalogFile::kCloud];
    file.EnsureCloud();
    EXPECT_EQ(file.roots[Q4TCatalogFile::kCloud], kept);
    file.EnsureArchive();
    EXPECT_EQ(CatalogName(file), "kept");
    file.EnsureZelInfoList();
    EXPECT_TRUE(file.GetZelInfoList());
}

TEST_F(CatalogFileTest, FailedSavesLeaveTheEarlierFilesByteForByte) {
    Q4TCatalogFile file;
    std::unique_ptr<Q4TCatalogArchive> earlier = SmallArchive("earlier");
    std::unique_ptr<Q4TCatalogArchive> later = SmallArchive("later");
    ASSERT_TRUE(file.Save(earlier.get(), WinAt("catalog.xml"), false, false));
    ASSERT_TRUE(file.Save(earlier.get(), WinAt("info.xml"), true, true));
    const auto before = Snapshot(m_folder);

    // Packing without zipping, and a root that opens no document.
    EXPECT_FALSE(file.Save(later.get(), WinAt("catalog.xml"), true, false));
    EXPECT_FALSE(file.Save(later->children[0], WinAt("catalog.xml"), false, false));
    EXPECT_EQ(Snapshot(m_folder), before);

    // A folder in the way of the zip.
    fs::create_directories(At("catalog.zip"));
    EXPECT_FALSE(file.Save(later.get(), WinAt("catalog.xml"), false, true));
    EXPECT_FALSE(file.Save(later.get(), WinAt("catalog.xml"), true, true));
    auto withFolder = before;
    withFolder["catalog.zip"] = "<folder>";
    EXPECT_EQ(Snapshot(m_folder), withFolder);
    fs::remove(At("catalog.zip"));

    // A folder in the way of the document itself.
    fs::create_directories(At("other.xml"));
    EXPECT_FALSE(file.Save(later.get(), WinAt("other.xml"), false, false));
    fs::remove(At("other.xml"));

    // Packing refused: no key to encipher with.
    SetCatalogContainerKey("");
    const bool refused = !file.Save(later.get(), WinAt("info.xml"), true, true);
    SetCatalogContainerKey(kKey);
    if (refused) {
        EXPECT_EQ(Snapshot(m_folder), before);
    }

    // A folder that takes no new file.
    if (geteuid() != 0) {
        chmod(m_folder.c_str(), 0555);
        EXPECT_FALSE(file.Save(later.get(), WinAt("catalog.xml"), false, false));
        EXPECT_FALSE(file.Save(later.get(), WinAt("info.xml"), true, true));
        chmod(m_folder.c_str(), 0755);
        EXPECT_EQ(Snapshot(m_folder), before);
    }

    ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt("catalog.xml"), ZTString(), false));
    EXPECT_EQ(CatalogName(file), "earlier");
    ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt("info.zip"), ZTString(), true));
    EXPECT_EQ(CatalogName(file), "earlier");
}

TEST_F(CatalogFileTest, HostileDocumentsReadNothingFromOutside) {
    const std::string secret = ziptest::Root() + "/secret.txt";
    ziptest::WriteFile(secret, "TOP-SECRET");
    const std::string cases[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE archive [<!ENTITY x SYSTEM \"file://" + secret +
            "\">]><archive><catalog><name>&x;</name></catalog></archive>",
        "<?xml version=\"1.0\"?><!DOCTYPE archive SYSTEM \"file://" + secret + "\"><archive><catalog/></archive>",
        "<?xml version=\"1.0\"?><!DOCTYPE archive [<!ENTITY % p SYSTEM \"file://" + secret +
            "\"> %p;]><archive/>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
        "<archive><catalog><name>&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</name></catalog></archive>",
    };
    for (const std::string& xml : cases) {
        ziptest::WriteFile(At("catalog.xml"), xml);
        Q4TCatalogLoadImpl loader;
        std::unique_ptr<Q4TCatalogElement> root(loader.ReadFile(WinAt("catalog.xml"), ZTString(), false));
        EXPECT_EQ(Dump(root.get()).find(Hex(ZTString("TOP-SECRET"))), std::string::npos) << xml;
        if (root && !root->children.empty()) {
            auto* catalog = dynamic_cast<Q4TCatalog*>(root->children[0]);
            if (catalog) {
                EXPECT_LT(catalog->name.GetLength(), 100000) << "entity expansion is capped";
            }
        }
    }
}

// A package's catalog whose document type declares an entity or an attribute default, by which it would
// grow past its own size as it is read, is refused by the catalog load, plain and zipped; the same
// catalog without its document type loads.
TEST_F(CatalogFileTest, ACatalogThatWouldGrowAsItIsReadIsRefusedByTheLoad) {
    const std::string secret = ziptest::Root() + "/secret.txt";
    ziptest::WriteFile(secret, "TOP-SECRET");
    const std::string content = "<catalog><name>ours</name></catalog>";
    ziptest::WriteFile(At("catalog.xml"), "<?xml version=\"1.0\"?><archive>" + content + "</archive>");
    {
        Q4TCatalogFile file;
        ASSERT_TRUE(file.Load(Q4TCatalogFile::kArchive, WinAt("catalog.xml"), ZTString(), false));
        EXPECT_EQ(CatalogName(file), "ours");
    }
    const std::vector<testkit::SHostileXml> table = testkit::HostileXmlDocuments("archive", content, secret);
    // Every zipped package in one call of python3's zip writer.
    fs::create_directories(At("hostile"));
    std::vector<std::string> args;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string plain = At("hostile/" + std::to_string(i) + ".xml");
        ziptest::WriteFile(plain, table[i].bytes);
        args.push_back(plain);
    }
    const char* const zipEach = R"PY(
import sys, zipfile
for path in sys.argv[1:]:
    with zipfile.ZipFile(path[:-4] + '.zip', 'w', zipfile.ZIP_DEFLATED) as z:
        z.write(path, 'catalog.xml')
)PY";
    std::string out;
    ASSERT_EQ(ziptest::Python(zipEach, args, out), 0) << out;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].what);
        const std::string stem = "hostile/" + std::to_string(i);
        Q4TCatalogFile file;
        EXPECT_FALSE(file.Load(Q4TCatalogFile::kArchive, WinAt(stem + ".xml"), ZTString(), false));
        EXPECT_FALSE(file.Load(Q4TCatalogFile::kArchive, WinAt(stem + ".zip"), ZTString(), true));
        EXPECT_EQ(CatalogName(file), "<none>");
    }
}

TEST_F(CatalogFileTest, HostileZipsNeitherLeaveTheScratchFolderNorTouchThePackage) {
    ziptest::WriteFile(At("catalog.xml"), "<archive><catalog><name>ours</name></catalog></archive>");
    ziptest::WriteFile(At("data/part.bin"), "package data");
    struct Case {
        std::string entries;  // JSON list for the raw writer
        bool reads;
    };
    const Case cases[] = {
        {R"([{"name": "catalog.xml", "data": ")" + std::string("<infolist/>") + R"("},
             {"name": "data/part.bin", "data": "overwritten"}, {"name": "extra.txt", "data": "x"}])",
         true},
        {R"([{"name": "../catalog.xml", "data": "<archive/>"}, {"name": "../../evil.txt", "data": "x"}])", false},
        {R"([{"name": "__MACOSX/x", "data": "x"}])", false},
        {R"([{"name": "/abs.xml", "data": "<archive/>"}])", false},
        {R"([{"name": "info.xml", "data": "<cloud/>"}, {"name": "sub/../../../up.txt", "data": "x"}])", true},
    };
    const auto before = Snapshot(m_folder);
    const auto outsideBefore = Snapshot(ziptest::Root());
    for (const Case& c : cases) {
        ziptest::WriteFile(ziptest::Root() + "/spec.json", c.entries);
        std::string out;
        ASSERT_EQ(ziptest::Python(ziptest::kRawZipWriter, {ziptest::Root() + "/spec.json", At("info.zip")}, out), 0)
            << out;
        Q4TCatalogFile file;
        EXPECT_EQ(file.Load(Q4TCatalogFile::kInfoList, WinAt("info.zip"), ZTString(), true), c.reads) << c.entries;
        fs::remove(At("info.zip"));
        EXPECT_EQ(Snapshot(m_folder), before) << c.entries;
    }
    fs::remove(ziptest::Root() + "/spec.json");
    EXPECT_EQ(Snapshot(ziptest::Root()), outsideBefore);
    // The scratch folders the reads used are gone.
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    const std::string scratchRoot = w32c::ToUnixPath(temporary.GetView(), true);
    int left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratchRoot))
        left += entry.is_directory() && entry.path().filename().string().rfind("brief_", 0) == 0;
    EXPECT_EQ(left, 0);
}

TEST_F(CatalogFileTest, TwoThreadsSaveAndReadCatalogsAtOnce) {
    auto work = [this](int id, bool& ok) {
        const std::string folder = m_folder + "/t" + std::to_string(id);
        fs::create_directories(folder);
        ok = true;
        for (int round = 0; round < 8 && ok; ++round) {
            const std::string name = "cat" + std::to_string(id) + "_" + std::to_string(round);
            std::unique_ptr<Q4TCatalogArchive> archive = SmallArchive(name.c_str());
            Q4TCatalogFile file;
            const ZTString path = ziptest::Win(folder + "/catalog.xml");
            const bool packed = round % 2 == 1;
            if (!file.Save(archive.get(), path, packed, packed)) {
                ADD_FAILURE() << "save " << name;
                ok = false;
            } else if (!file.Load(Q4TCatalogFile::kArchive, packed ? ziptest::Win(folder + "/catalog.zip") : path,
                                  ZTString(), packed)) {
                ADD_FAILURE() << "load " << name;
                ok = false;
            } else if (CatalogName(file) != name) {
                ADD_FAILURE() << "read " << CatalogName(file) << " for " << name;
                ok = false;
            }
        }
    };
    bool first = false, second = false;
    std::thread a(work, 1, std::ref(first));
    std::thread b(work, 2, std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// A disk that fills up during a save: plain, zipped and packed saves answer failure and leave every file of
// the folder as it was.
TEST_F(CatalogFileTest, SavesCutShortByAFullDiskFailAndLeaveTheFiles) {
    Q4TCatalogFile file;
    std::unique_ptr<Q4TCatalogArchive> earlier = SmallArchive("earlier");
    std::unique_ptr<Q4TCatalogArchive> later = SmallArchive("a later catalog with a much longer name");
    const struct {
        const char* name;
        const char* written;
        bool pack, zip;
    } cases[] = {{"catalog.xml", "catalog.xml", false, false},
                 {"info.xml", "info.zip", false, true},
                 {"update.xml", "update.zip", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(file.Save(earlier.get(), WinAt(c.name), c.pack, c.zip));
        const auto before = Snapshot(m_folder);
        const auto save = [&] { return file.Save(later.get(), WinAt(c.name), c.pack, c.zip) ? 1 : 0; };
        const uint64_t whole = ziptest::ReadFile(At(c.written)).size();
        EXPECT_EQ(testkit::RunWithFileSizeLimit(whole + 2, save), 0);
        EXPECT_EQ(Snapshot(m_folder), before);
        ASSERT_EQ(testkit::RunWithFileSizeLimit(1 << 30, save), 1);
        EXPECT_NE(Snapshot(m_folder), before);
    }
}
