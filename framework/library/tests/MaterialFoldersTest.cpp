// The folder registry, the configuration record, the cloud-update list and the storage folders, each in a
// data root of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTMath.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using materialtest::Utf8;

namespace {

namespace fs = std::filesystem;

ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }
std::string Host(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

std::string FileText(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& host, const std::string& text) {
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << text;
}

std::string Key(ZTIdentifier& key) {
    ZTString path;
    GetNamedString(key.Get(), path);
    return Utf8(path);
}

ZTString DocumentsPath() {
    ZTString docs;
    GetSpecialFolderPath(docs, kSpecialFolderDocuments);
    return docs;
}

std::string Documents() { return Utf8(DocumentsPath()); }

class MaterialFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUserFolderStateForTests();
        settingstest::NeedNamedStrings();
        root_ = testkit::CurrentPrefix();
        // The program two levels below "apps": CommonFolder.txt may stand in "apps" or "apps\Quilvane".
        SetProgramFilePathForTests(Win(root_ + "/apps/Quilvane/quilvane.exe"));
        fs::create_directories(root_ + "/apps/Quilvane");
        CreatePreferenceManager();
    }
    void TearDown() override {
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
    }

    void Init(int32_t writer = 1, int32_t cloud = 1) {
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), writer, cloud);
    }

    std::string ConfigPath() {
        ZTString folder;
        GetNamedString(PreferenceFolder.Get(), folder);
        return Host(folder) + "/Config.sqlite";
    }

    settingstest::WithDatabaseSources sources_;
    std::string root_;
};

const char* const kKeyModel = R"(
import ntpath, sys
docs, family, name, data, common = sys.stdin.read().split('\n')[:5]
default = ntpath.join(docs, family, name)
data = data or default
j = ntpath.join
rows = [('CommonMaterialFolder', common), ('CommonInstallFolder', j(common, 'Install') if common else ''),
        ('CommonInstallDeleteFolder', j(common, 'Install', 'Delete') if common else ''),
        ('DefaultDataFolder', default), ('PrintCoInfoFolder', j(default, 'PrintCoInfo')),
        ('MaterialDBFolder', j(default, 'MaterialDB')), ('DocumentDBFolder', j(default, 'DocumentDB')),
        ('PreferenceFolder', j(default, 'Preference')), ('MaterialFolder', j(data, 'Material')),
        ('MaterialInstallFolder', j(data, 'Material', 'Install')), ('MaterialInstall2Folder', j(data, 'Material', 'Install2')),
        ('MaterialInstallDeleteFolder', j(data, 'Material', 'Install', 'Delete')),
        ('MaterialAliasFolder', j(data, 'Material', 'Alias')), ('MaterialUpdateFolder', j(data, 'Material', 'Update')),
        ('MaterialUpdateCatalogFolder', j(data, 'Material', 'UpdateCatalog')), ('DocumentFolder', j(data, 'Document')),
        ('DocumentUpdateFolder', j(data, 'Document', 'Update')), ('ModuleFolder', j(docs, family, 'QuilvaneModule'))]
for k, v in rows: print(k + '=' + v)
)";

std::vector<std::string> RegisteredKeys() {
    const std::pair<const char*, ZTIdentifier*> keys[] = {
        {"CommonMaterialFolder", &CommonMaterialFolder}, {"CommonInstallFolder", &CommonInstallFolder},
        {"CommonInstallDeleteFolder", &CommonInstallDeleteFolder}, {"DefaultDataFolder", &DefaultDataFolder},
        {"PrintCoInfoFolder", &PrintCoInfoFolder}, {"MaterialDBFolder", &MaterialDBFolder},
        {"DocumentDBFolder", &DocumentDBFolder}, {"PreferenceFolder", &PreferenceFolder},
        {"MaterialFolder", &MaterialFolder}, {"MaterialInstallFolder", &MaterialInstallFolder},
        {"MaterialInstall2Folder", &MaterialInstall2Folder}, {"MaterialInstallDeleteFolder", &MaterialInstallDeleteFolder},
        {"MaterialAliasFolder", &MaterialAliasFolder}, {"MaterialUpdateFolder", &MaterialUpdateFolder},
        {"MaterialUpdateCatalogFolder", &MaterialUpdateCatalogFolder}, {"DocumentFolder", &DocumentFolder},
        {"DocumentUpdateFolder", &DocumentUpdateFolder}, {"ModuleFolder", &ModuleFolder}};
    std::vector<std::string> out;
    for (const auto& [name, key] : keys) out.push_back(std::string(name) + "=" + Key(*key));
    return out;
}

std::vector<std::string> FoldersUnder(const std::string& host) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(host))
        if (e.is_directory()) out.push_back(fs::relative(e.path(), host).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(MaterialFoldersTest, AFreshDataRootGetsEveryKeyAndOnlyTheMarkedFolders) {
    Init();
    const std::string docs = Documents();
    const auto expected = testkit::RunPython(kKeyModel, {docs, "VANDREL", "QuilvaneData", "", ""});
    EXPECT_EQ(RegisteredKeys(), expected);
    EXPECT_EQ(GetConfigWriterFlag(), 1);
    EXPECT_TRUE(IsCloudFeatureOn());
    EXPECT_FALSE(HasDataFolderFailure());

    const std::vector<std::string> folders = {"QuilvaneData", "QuilvaneData/Document", "QuilvaneData/Document/Update",
                                              "QuilvaneData/DocumentDB", "QuilvaneData/Material",
                                              "QuilvaneData/Material/Alias", "QuilvaneData/Material/Install",
                                              "QuilvaneData/Material/Install/Delete", "QuilvaneData/Material/Install2",
                                              "QuilvaneData/Material/Update", "QuilvaneData/Material/UpdateCatalog",
                                              "QuilvaneData/MaterialDB", "QuilvaneData/Preference",
                                              "QuilvaneData/PrintCoInfo", "QuilvaneModule"};
    EXPECT_EQ(FoldersUnder(Host(DocumentsPath()) + "/VANDREL"), folders);

    ZTString common, material, catalog, tags;
    GetMaterialCatalogPaths(common, material, catalog, tags);
    EXPECT_EQ(Utf8(catalog), Key(MaterialDBFolder) + "\\CatalogMaterial.cmdb");
    EXPECT_EQ(Utf8(tags), Key(MaterialDBFolder) + "\\MaterialFolderTag.mfta");
    ZTString document;
    GetDocumentCatalogPaths(document, catalog, tags);
    EXPECT_EQ(Utf8(document), Key(DocumentFolder));
    EXPECT_EQ(Utf8(catalog), Key(DocumentDBFolder) + "\\CatalogDocument.cmdb");
}

TEST_F(MaterialFoldersTest, CommonFolderTextAboveTheProgramFolderWinsWhenItNamesAFolder) {
    const std::string high = root_ + "/high", low = root_ + "/low";
    fs::create_directories(high);
    fs::create_directories(low);
    struct Case {
        const char* name;
        bool above, inProgram;
        std::string aboveText;
        std::string expectedBase;  // empty: the documents folder
    };
    const Case cases[] = {
        {"neither", false, false, "", ""},
        {"above only", true, false, Utf8(Win(high)), Utf8(Win(high))},
        {"program folder only", false, true, "", Utf8(Win(low))},
        {"both", true, true, Utf8(Win(high)), Utf8(Win(high))},
        {"above names a missing folder", true, true, Utf8(Win(root_ + "/gone")), Utf8(Win(low))},
        {"above holds a trailing line break", true, false, Utf8(Win(high)) + "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root_ + "/apps/CommonFolder.txt");
        fs::remove(root_ + "/apps/Quilvane/CommonFolder.txt");
        if (c.above) WriteText(root_ + "/apps/CommonFolder.txt", c.aboveText);
        if (c.inProgram) WriteText(root_ + "/apps/Quilvane/CommonFolder.txt", Utf8(Win(low)));
        ResetUserFolderStateForTests();
        Init();
        const std::string base = c.expectedBase.empty() ? Documents() : c.expectedBase;
        EXPECT_EQ(Key(DefaultDataFolder), base + "\\VANDREL\\QuilvaneData");
    }
}

TEST_F(MaterialFoldersTest, AConfiguredDataFolderMovesOnlyTheNineDataKeys) {
    Init();
    const std::vector<std::string> before = RegisteredKeys();
    const std::string moved = root_ + "/elsewhere";
    // The record's columns exist once it was written; the path itself goes in by another hand.
    WriteAppConfig(std::make_shared<SAppConfig>());
    testkit::Sqlite3(ConfigPath(), "UPDATE CategoryFolderPath SET DataFolderPath = '" + Utf8(Win(moved)) + "';\n");
    RegisterDataFolders();
    EXPECT_FALSE(HasDataFolderFailure());
    const auto expected = testkit::RunPython(kKeyModel, {Documents(), "VANDREL", "QuilvaneData", Utf8(Win(moved)), ""});
    EXPECT_EQ(RegisteredKeys(), expected);
    EXPECT_TRUE(fs::is_directory(moved + "/Material/UpdateCatalog"));
    EXPECT_TRUE(fs::is_directory(moved + "/Document/Update"));
    EXPECT_EQ(before[5], RegisteredKeys()[5]) << "the catalog databases stay under the default folder";

    // A file where the data folder should be: every data key empty, the failure noted.
    WriteText(root_ + "/blocked", "x");
    testkit::Sqlite3(ConfigPath(), "UPDATE CategoryFolderPath SET DataFolderPath = '" + Utf8(Win(root_ + "/blocked")) + "';\n");
    RegisterDataFolders();
    EXPECT_TRUE(HasDataFolderFailure());
    for (ZTIdentifier* key : {&MaterialFolder, &MaterialInstallDeleteFolder, &DocumentFolder, &DocumentUpdateFolder})
        EXPECT_EQ(Key(*key), "");
    EXPECT_NE(Key(MaterialDBFolder), "");
}

TEST_F(MaterialFoldersTest, ConfigurationRecordRoundTripsWithTheCloudKeysBehindTheSwitch) {
    Init(1, 0);
    auto record = std::make_shared<SAppConfig>();
    record->dataFolderPath = ZTString("D:\\data");
    record->kindlePreviewerPath = ZTString("C:\\kp.exe");
    record->useCloudSync = 1;
    record->cloudSyncTermMin = 5;
    record->aggregateUse = 0;
    record->aggregateUUID = ZTString("abc");
    WriteAppConfig(record);
    EXPECT_EQ(testkit::Sqlite3(ConfigPath(), "SELECT DataFolderPath, KindlePreviewerPath FROM CategoryFolderPath;\n"
                                             "SELECT UseCloudSync, CloudSyncTermMin FROM CategoryCloud;\n"
                                             "SELECT AggregateUse, AggregateUUID FROM Aggregate;\n"
                                             "SELECT count(*) FROM CategoryCloud;\n"),
              "D:\\data|C:\\kp.exe\n1|5\n0|abc\n1\n");

    std::shared_ptr<SAppConfig> loaded;
    LoadAppConfig(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Utf8(loaded->dataFolderPath), "D:\\data");
    EXPECT_EQ(loaded->useCloudSync, 0u) << "cloud switch off";
    EXPECT_EQ(loaded->cloudSyncTermMin, 30);
    EXPECT_EQ(loaded->aggregateUse, 0u);
    SetCloudFeatureOn(true);
    LoadAppConfig(loaded);
    EXPECT_EQ(loaded->useCloudSync, 1u);
    EXPECT_EQ(loaded->cloudSyncTermMin, 5);

    // Not the writer: the file stays byte for byte.
    const std::string bytes = FileText(ConfigPath());
    SetConfigWriterFlag(0);
    record->aggregateUUID = ZTString("changed");
    WriteAppConfig(record);
    EXPECT_EQ(FileText(ConfigPath()), bytes);

    auto copy = std::make_shared<SAppConfig>();
    copy->dataFolderPath = ZTString("keep");
    CopyAppConfig(copy, record, false);
    EXPECT_EQ(Utf8(copy->dataFolderPath), "keep");
    EXPECT_EQ(Utf8(copy->aggregateUUID), "changed");
    CopyAppConfig(copy, record, true);
    EXPECT_EQ(Utf8(copy->dataFolderPath), "D:\\data");
}

TEST_F(MaterialFoldersTest, SeededDefaultsAreReadButNeverReachTheFile) {
    Init(0, 1);
    // The reader goes through the preference manager here, where the defaults live.
    std::shared_ptr<SAppConfig> loaded;
    LoadAppConfig(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->aggregateUse, 1u);
    EXPECT_EQ(loaded->cloudSyncTermMin, 30);
    auto seeded = std::make_shared<SAppConfig>();
    seeded->aggregateUUID = ZTString("seeded");
    seeded->cloudSyncTermMin = 12;
    SeedAppConfigDefaults(seeded);
    LoadAppConfig(loaded);
    EXPECT_EQ(Utf8(loaded->aggregateUUID), "seeded");
    EXPECT_EQ(loaded->cloudSyncTermMin, 12);
    DestroyPreferenceManager();
    CreatePreferenceManager();
    if (fs::exists(ConfigPath())) {
        EXPECT_EQ(testkit::Sqlite3(ConfigPath(), "SELECT name FROM sqlite_master WHERE sql LIKE '%AggregateUUID%';\n"), "");
    }
}

namespace {

class CloudUpdateListTest : public MaterialFoldersTest {
protected:
    void SetUp() override {
        MaterialFoldersTest::SetUp();
        Init(1, 1);
        Configure(1, 1, 0);
    }
    void Configure(uint32_t sync, uint32_t material, uint32_t backup) {
        auto record = std::make_shared<SAppConfig>();
        record->useCloudSync = sync;
        record->useCloudSyncMaterial = material;
        record->useCloudSyncPrefBackup = backup;
        WriteAppConfig(record);
    }
    std::string ListHost() { return Host(ZTString(Key(DefaultDataFolder).c_str())) + "/CatalogCloudUpdateList.dat"; }
    std::string List() { return fs::exists(ListHost()) ? FileText(ListHost()) : "<none>"; }
};

std::vector<std::string> Read(bool take) {
    std::vector<std::shared_ptr<ZTString>> list;
    ReadCatalogCloudUpdateList(list, take);
    return materialtest::Texts(list);
}

} // namespace

TEST_F(CloudUpdateListTest, EntriesAreJoinedByLineBreaksAndRemovedAgain) {
    AddToCatalogCloudUpdateList(ZTString("A"), false);
    EXPECT_EQ(List(), "A");
    EXPECT_EQ(HasCatalogCloudUpdateList(), 1);
    AddToCatalogCloudUpdateList(ZTString("B"), true);
    EXPECT_EQ(List(), "A\r\nB");
    AddToCatalogCloudUpdateList(ZTString("A"), false);
    EXPECT_EQ(List(), "A\r\nB") << "listed already";
    AddToCatalogCloudUpdateList(ZTString("a"), false);
    EXPECT_EQ(List(), "A\r\nB\r\na") << "letter case counts";
    AddToCatalogCloudUpdateList(ZTString("C\r\nD"), false);
    EXPECT_EQ(List(), "A\r\nB\r\na") << "an entry with a line break would read back as two";
    RemoveFromCatalogCloudUpdateList(ZTString("zzz"));
    EXPECT_EQ(List(), "A\r\nB\r\na");
    RemoveFromCatalogCloudUpdateList(ZTString("B"));
    RemoveFromCatalogCloudUpdateList(ZTString("a"));
    EXPECT_EQ(List(), "A");
    RemoveFromCatalogCloudUpdateList(ZTString("A"));
    EXPECT_EQ(List(), "<none>");
    EXPECT_EQ(HasCatalogCloudUpdateList(), 0);

    WriteText(ListHost(), "");
    EXPECT_EQ(Read(false), std::vector<std::string>{""}) << "an empty file is one empty entry";
    AddToCatalogCloudUpdateList(ZTString("A"), false);
    EXPECT_EQ(List(), "\r\nA");
    EXPECT_EQ(Read(true), (std::vector<std::string>{"", "A"}));
    EXPECT_EQ(List(), "<none>") << "taken";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(fs::path(ListHost()).parent_path()))
        if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(CloudUpdateListTest, TheConfigurationDecidesWhatIsQueued) {
    struct Case {
        uint32_t sync, material, backup;
        bool document, materialQueued;
    };
    const Case cases[] = {{0, 1, 1, false, false}, {1, 0, 0, true, false}, {1, 0, 1, true, true}, {1, 1, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sync << c.material << c.backup);
        DeleteCatalogCloudUpdateList();
        Configure(c.sync, c.material, c.backup);
        AddToCatalogCloudUpdateList(ZTString("doc"), false);
        AddToCatalogCloudUpdateList(ZTString("mat"), true);
        std::string expected = c.document ? "doc" : "";
        if (c.materialQueued) expected += expected.empty() ? "mat" : "\r\nmat";
        EXPECT_EQ(List(), expected.empty() ? "<none>" : expected);
    }
}

TEST_F(CloudUpdateListTest, ThreadsAddingWhileOneTakesLoseNothing) {
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::string> taken;
    std::atomic<bool> done{false};
    std::thread taker([&] {
        while (!done.load()) {
            for (const auto& e : Read(true)) taken.push_back(e);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t)
        adders.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                AddToCatalogCloudUpdateList(ZTString(("e" + std::to_string(t) + "-" + std::to_string(i)).c_str()), false);
        });
    for (auto& a : adders) a.join();
    done = true;
    taker.join();
    for (const auto& e : Read(true)) taken.push_back(e);
    std::sort(taken.begin(), taken.end());
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) expected.push_back("e" + std::to_string(t) + "-" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected);
}

TEST_F(MaterialFoldersTest, StorageLocationsFollowTheGeneratorAndRefuseHostileCloudNames) {
    Init();
    // Seeds for which the first draw is 0 and the largest value, and one ordinary seed; each with the
    // location the generator's model draws from it.
    const auto model = testkit::RunPython(R"(
a, c, m = 1103515245, 1234567, 1 << 32
inv = pow(a, -1, m)
for seed in [(t - c) * inv % m for t in (0, 0x7fff0000)] + [1234567890]:
    n = int(((((seed * a + c) % m) >> 16) & 0x7fff) / 32768 * 10000.0)
    print('%d %02d\\%02d' % (seed, n // 100, n % 100))
)", {});
    ASSERT_EQ(model.size(), 3u);
    std::vector<uint64_t> seeds;
    std::vector<std::string> drawn;
    for (const std::string& line : model) {
        seeds.push_back(std::stoull(line.substr(0, line.find(' '))));
        drawn.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(drawn[0], "00\\00");
    EXPECT_EQ(drawn[1], "99\\99");
    const std::string material = Key(MaterialFolder), document = Key(DocumentFolder);
    for (size_t i = 0; i < seeds.size(); ++i) {
        w32c::clock::EnableTestClock(seeds[i]);
        SeedGlobalRandom();
        ZTString path;
        PickDocumentFolder(path);
        EXPECT_EQ(Utf8(path), document + "\\" + drawn[i]);
        w32c::clock::EnableTestClock(seeds[i]);
        SeedGlobalRandom();
        PickMaterialFolder(path, ZTString("1/2/3"));
        EXPECT_EQ(Utf8(path), material + "\\" + drawn[i]);
        w32c::clock::EnableTestClock(seeds[i]);
        SeedGlobalRandom();
        PickDocumentDownloadPath(path, ZTString("book"));
        EXPECT_EQ(Utf8(path), document + "\\DocumentDownload\\" + drawn[i] + "\\book");
    }
    w32c::clock::DisableTestClock();

    const struct {
        const char* location;
        bool taken;
    } locations[] = {{"12/34", true},   {"ab/cd", true},  {"..\\../x", false}, {"../..", false}, {"a/", false},
                     {"/b", false},     {"a:b/c", false}, {"a\\b/c", false},   {"./x", false},   {"1234", false},
                     {"1/2/3", false}};
    for (const auto& l : locations) {
        SCOPED_TRACE(l.location);
        ZTString path;
        PickMaterialFolder(path, ZTString(l.location));
        const std::string text = Utf8(path);
        if (l.taken) {
            std::string expected = material + "\\" + l.location;
            std::replace(expected.begin() + long(material.size()), expected.end(), '/', '\\');
            EXPECT_EQ(text, expected);
        } else {
            ASSERT_EQ(text.size(), material.size() + 6) << text;
            EXPECT_EQ(text.substr(0, material.size()), material);
        }
    }
}

TEST_F(MaterialFoldersTest, UpdateFilesStatusFileAndDocumentOutputValue) {
    Init();
    const std::string update = Host(ZTString(Key(MaterialUpdateFolder).c_str()));
    for (const char* f : {"pkg", "pkg_catalog.xml", "pkg_info.xml", "other", "outside.txt"}) WriteText(update + "/" + f, "x");
    fs::create_directories(update + "/sub");
    WriteText(update + "/sub/inner", "x");
    WriteText(root_ + "/outside.txt", "keep");
    for (const char* hostile : {"..\\..\\outside.txt", "../outside.txt", "sub\\inner", ".."}) {
        DeleteMaterialUpdateFiles(ZTString(hostile));
        EXPECT_TRUE(fs::exists(root_ + "/outside.txt")) << hostile;
        EXPECT_TRUE(fs::exists(update + "/sub/inner")) << hostile;
    }
    DeleteMaterialUpdateFiles(ZTString("pkg"));
    EXPECT_FALSE(fs::exists(update + "/pkg_catalog.xml"));
    EXPECT_TRUE(fs::exists(update + "/other"));
    DeleteMaterialUpdateFiles(ZTString());
    EXPECT_EQ(FoldersUnder(update), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(fs::exists(update + "/sub/inner"));
    EXPECT_FALSE(fs::exists(update + "/other"));
    EXPECT_NO_THROW(DeleteMaterialUpdateCatalogFiles(ZTString()));

    const std::string status = Host(ZTString(Key(PreferenceFolder).c_str())) + "/runUUIDSubstitutionStatus.dat";
    EXPECT_EQ(GetUuidSubstitutionState(), 0);
    MarkUuidSubstitutionRun();
    EXPECT_EQ(FileText(status), "1");
    EXPECT_EQ(GetUuidSubstitutionState(), 1);
    MarkUuidSubstitutionRun();
    EXPECT_EQ(FileText(status), "2");
    EXPECT_EQ(GetUuidSubstitutionState(), 2);
    WriteText(status, "1\n");
    EXPECT_EQ(GetUuidSubstitutionState(), 2);

    const std::string output = Host(ZTString(Key(DocumentDBFolder).c_str())) + "/CatalogDocumentOutput.dat";
    EXPECT_EQ(ReadDocumentOutputValue(), 0u);
    WriteText(output, std::string("\x00\x00\x01\x00\x07", 5));
    EXPECT_EQ(ReadDocumentOutputValue(), 256u);
    WriteText(output, std::string("\x00\x01", 2));
    EXPECT_EQ(ReadDocumentOutputValue(), 0u) << "short file";
}
