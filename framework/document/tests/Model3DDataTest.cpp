// Model data items and model file sets: item bytes against an independent encoder, merging of equal sets,
// where extraction puts each file, hostile stored names kept inside the temporary folder, and the loading
// of a set through an engine that sees the stored bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "framework/document/3d/ZT3DModelDataLoader.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/Recording3DOperation.h"

namespace {

using namespace Zantor;
using namespace itemtest;

// The length comes from the string and not from a terminator, so contents with zero bytes are
// stored whole.
std::shared_ptr<ZTData> Bytes(const std::string& s) {
    return std::make_shared<ZTData>(s.data(), int32_t(s.size()));
}

// Null data and empty data both give an empty string; a test that must tell them apart has to look
// at the pointer or the size.
std::string Text(const std::shared_ptr<ZTData>& d) {
    return d ? std::string(reinterpret_cast<const char*>(d->GetBytes()), size_t(d->GetSize())) : std::string();
}

// The first pair becomes the main file and the rest companions in the given order, so the list
// must hold at least one entry.
SModelFileSet Set(const std::vector<std::pair<std::string, std::string>>& files) {
    SModelFileSet set;
    set.mainPath = Wide(files[0].first);
    set.mainData = Bytes(files[0].second);
    for (size_t i = 1; i < files.size(); ++i) set.companions.push_back({Wide(files[i].first), Bytes(files[i].second)});
    return set;
}

// Every entry below a host folder, relative, folders with a trailing "/".
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> out;
    // The directory iterator throws on a missing folder; an absent folder counts as an empty one
    // instead.
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out.insert(std::filesystem::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    return out;
}

// Runs each test against a newly created host whose engine is a recorder, so tests can script load
// results, look at files while a load is under way and read back the calls made.
class Model3DDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder must exist before extraction and before the tests take their
        // snapshots of it.
        CreateFolderTree(TempFolder());
        op = std::make_shared<testkit::Recording3DOperation>();
        Create3DOperationHost(ZTString(), op);
        host = Get3DOperationHost();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the host
        // without checking it again.
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override { Shutdown3DOperationHost(); }
    std::string HostTemp() { return Host(TempFolder()); }

    std::shared_ptr<testkit::Recording3DOperation> op;
    // Not owned: the pointer is fetched from the global accessor and must not be used after
    // TearDown shuts the host down.
    ZTOpenGLOffscreen* host = nullptr;
};

TEST_F(Model3DDataTest, ItemBytesMatchAnIndependentEncoderAndParseBack) {
    const int32_t id = host->RegisterModelFiles(Set({{"RootFolder\\m\\a.obj", "OBJ"}, {"RootFolder\\m\\t\\b.png", "PNGDATA"}}));
    const auto item = host->BuildModelData(id);
    // Integers are big-endian and the header takes 12 bytes: zero, id, file count. For the first
    // file the name has 18 bytes and the data 3, so its body is 4 + 18 + 4 + 3 = 29 and the record
    // 33 with its length. Backslashes are stored as colons.
    const auto expected = testkit::RunPython(
        "import struct, sys\n"
        "def rec(name, data):\n"
        "    n = name.replace('\\\\', ':').encode('utf-8')\n"
        "    body = struct.pack('>I', len(n)) + n + struct.pack('>I', len(data)) + data\n"
        "    return struct.pack('>I', len(body)) + body\n"
        "for line in sys.stdin:\n"
        "    i, *files = line.split()\n"
        "    out = struct.pack('>IiI', 0, int(i), len(files) // 2)\n"
        "    for k in range(0, len(files), 2): out += rec(files[k], files[k + 1].encode())\n"
        "    print(out.hex().upper())\n",
        {std::to_string(id) + " RootFolder\\m\\a.obj OBJ RootFolder\\m\\t\\b.png PNGDATA"});
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(Hex(*item), expected[0]);
    EXPECT_EQ(GetModelDataId(*item), id);
    SModelFileSet back;
    ParseModelData(*item, back);
    // The name comes back with backslashes, so parsing undoes the colon form used in the stored
    // bytes.
    EXPECT_EQ(Narrow(back.mainPath), "RootFolder\\m\\a.obj");
    ASSERT_EQ(back.companions.size(), 1u);
    EXPECT_EQ(Narrow(back.companions[0].path), "RootFolder\\m\\t\\b.png");
    EXPECT_EQ(Text(back.companions[0].data), "PNGDATA");
    // Cut anywhere, the item fails to parse instead of reading past its end.
    for (int32_t cut : {4, 12, 20, item->GetSize() - 1}) {
        SModelFileSet damaged;
        // The cuts fall after the first header word, after the full header, just ahead of the
        // first name's bytes, and one byte short of the end, so each kind of read meets missing
        // data.
        EXPECT_THROW(ParseModelData(ZTData(item->GetBytes(), cut), damaged), ZTException) << cut;
    }
    // A file count of 1 has no companions; a huge count with nothing behind it fails at once.
    const auto single = host->BuildModelData(host->RegisterModelFiles(Set({{"RootFolder\\x.obj", "X"}})));
    SModelFileSet one;
    ParseModelData(*single, one);
    EXPECT_TRUE(one.companions.empty());
    ZTData huge(*single);
    // Byte 8 is the top byte of the big-endian file count, so a count of 1 turns into 0x7F000001,
    // about 2.1 billion files, with a single record behind it.
    huge.GetWritableBytes()[8] = 0x7F;
    EXPECT_THROW(ParseModelData(huge, one), ZTException);
}

TEST_F(Model3DDataTest, EqualSetsUnderOtherPathsShareAnIdAndOneChangedByteGetsTheSmallestFree) {
    const int32_t a = host->RegisterModelFiles(Set({{"RootFolder\\m\\a.obj", "OBJ"}, {"RootFolder\\m\\b.png", "PNG"}}));
    // The same two contents, but in other folders, under another name and with main and companion
    // exchanged. Sets are matched by their bytes, so this gets the first set's id.
    const int32_t b = host->RegisterModelFiles(Set({{"RootFolder\\z\\b.png", "PNG"}, {"RootFolder\\y\\q.obj", "OBJ"}}));
    EXPECT_EQ(a, b);
    const int32_t c = host->RegisterModelFiles(Set({{"RootFolder\\m\\a.obj", "OBJ"}, {"RootFolder\\m\\b.png", "PNh"}}));
    EXPECT_NE(c, a);
    // The first set holds id 0, which leaves 1 as the smallest free id.
    EXPECT_EQ(c, 1);
    host->GetModelFileSets().erase(a);
    // Erasing freed 0 while 1 is still taken; the gap is filled before higher ids are used.
    EXPECT_EQ(host->RegisterModelFiles(Set({{"RootFolder\\n.obj", "N"}})), 0);
}

// Files are laid out relative to the deepest folder shared by the main file and all companions,
// and the main file is renamed to modeldata with its own extension.
TEST_F(Model3DDataTest, ExtractionLayoutsFollowTheDeepestSharedFolder) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> layouts = {
        {{"RootFolder\\m\\a.obj", "1"}},
        {{"RootFolder\\m\\a.obj", "2"}, {"RootFolder\\m\\tex\\t.png", "3"}},
        {{"RootFolder\\m\\sub\\a.obj", "4"}, {"RootFolder\\m\\t.png", "5"}},
        {{"RootFolder\\p\\q\\a.obj", "6"}, {"RootFolder\\p\\r\\s.png", "7"}, {"RootFolder\\p\\q\\u\\v.png", "8"}},
    };
    std::vector<std::string> lines;
    const std::string temp = Narrow(TempFolder());
    for (const auto& l : layouts) {
        // The fields are joined with a bar, which occurs in none of these paths; the script splits
        // on it and rebuilds each full path below the temporary folder.
        std::string line = temp;
        for (const auto& f : l) line += "|" + f.first;
        lines.push_back(line);
    }
    // The shared folder is the smallest match between the main path and each companion. In the
    // last layout r\s.png shares only p with the main file, so p is the root and the result is
    // q/modeldata.obj r/s.png q/u/v.png.
    const auto model = testkit::RunPython(
        "import sys\n"
        "def split(p):\n"
        "    c = p.split('\\\\')\n"
        "    return ['RootFolder'] + c[1:] if len(c[0]) == 2 and c[0][1] == ':' else c\n"
        "for line in sys.stdin:\n"
        "    temp, *stored = line.rstrip('\\n').split('|')\n"
        "    paths = [split(temp + '\\\\' + s) for s in stored]\n"
        "    if len(paths) == 1: c = len(paths[0]) - 2\n"
        "    else:\n"
        "        c = min(next((k for k in range(min(len(paths[0]), len(p))) if paths[0][k] != p[k]), min(len(paths[0]), len(p))) - 1 for p in paths[1:])\n"
        "    c = max(c, len(split(temp)) - 1)\n"
        "    out = []\n"
        "    for i, p in enumerate(paths):\n"
        "        name = 'modeldata.' + p[-1].rsplit('.', 1)[1] if i == 0 else p[-1]\n"
        "        out.append('/'.join(p[c + 1:-1] + [name]))\n"
        "    print(' '.join(out))\n",
        lines);
    ASSERT_EQ(model.size(), layouts.size());
    for (size_t i = 0; i < layouts.size(); ++i) {
        const int32_t id = host->RegisterModelFiles(Set(layouts[i]));
        ZTString root;
        std::vector<ZTString> paths;
        ASSERT_EQ(host->ExtractModelFiles(id, root, paths), 1);
        std::string got;
        for (size_t k = 0; k < paths.size(); ++k) {
            const std::string rel = std::filesystem::relative(Host(paths[k]), Host(root)).string();
            got += (k ? " " : "") + rel;
            // The returned paths keep the order of the stored files, main first, which lets index
            // k pick the expected content.
            EXPECT_EQ(ReadHost(Host(paths[k])), layouts[i][k].second);
        }
        EXPECT_EQ(got, model[i]) << "layout " << i;
        // Extraction leaves its files in place, so the caller has to delete the root it was given.
        std::filesystem::remove_all(Host(root));
    }
}

// A main file without a RootFolder path gets one when the item is built or parsed: a.obj ends up
// below a folder a_0, and scene.lws below scene_0.
TEST_F(Model3DDataTest, BareAndSceneMainNamesMoveBelowAFolderOfTheirTitle) {
    for (const auto& files : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"a.obj", "A"}, {"t.png", "T"}}, {{"scene.lws", "S"}, {"obj\\b.obj", "B"}}}) {
        SModelFileSet parsed;
        ParseModelData(*[&] {
            SModelFileSet raw = Set(files);
            auto& sets = host->GetModelFileSets();
            // Written straight into the map under an arbitrary id, so the raw names reach
            // BuildModelData without going through registration.
            sets[90] = raw;
            auto item = host->BuildModelData(90);
            // The raw set has to go before the parsed one is registered: their contents are equal,
            // so registration would merge them and return 90 with the unmoved names.
            sets.erase(90);
            return item;
        }(), parsed);
        const std::string main = Narrow(parsed.mainPath);
        ZTString title;
        GetFileTitle(title, Wide(files[0].first));
        EXPECT_EQ(main.rfind("RootFolder\\", 0), 0u) << main;
        EXPECT_NE(main.find("\\" + Narrow(title) + "_0\\" + files[0].first), std::string::npos) << main;
        const int32_t id = host->RegisterModelFiles(parsed);
        ZTString root;
        std::vector<ZTString> paths;
        ASSERT_EQ(host->ExtractModelFiles(id, root, paths), 1);
        ASSERT_EQ(paths.size(), 2u);
        const std::string ext = files[0].first.substr(files[0].first.find('.'));
        EXPECT_EQ(std::filesystem::relative(Host(paths[0]), Host(root)).string(), "modeldata" + ext);
        std::string companion = files[1].first;
        std::replace(companion.begin(), companion.end(), '\\', '/');
        // Companions move together with the main file, so their paths relative to it survive, for
        // example obj/b.obj beside modeldata.lws.
        EXPECT_EQ(std::filesystem::relative(Host(paths[1]), Host(root)).string(), companion);
        std::filesystem::remove_all(Host(root));
    }
}

TEST_F(Model3DDataTest, HostileStoredNamesWriteNothingAndLeaveNothing) {
    // Where the first two names would land if they were simply joined to the temporary folder.
    const std::string outside = Host(TempFolder()) + "/../escaped.txt";
    const std::set<std::string> before = Tree(HostTemp());
    // The name with a zero byte is built with an explicit length of 7, because a plain literal
    // would end after the a.
    const std::vector<std::string> hostile = {"RootFolder\\..\\..\\escaped.txt", "..\\escaped.txt", "C:x",
                                              "\\rooted.txt", std::string("a\0b.obj", 7), "RootFolder\\CON",
                                              "RootFolder\\con .obj", "RootFolder\\m\\.", "RootFolder\\\\x",
                                              "RootFolder\\x?.obj"};
    for (const auto& name : hostile) {
        // A harmless main file, the hostile name as its companion, and the other way round.
        for (bool asMain : {false, true}) {
            SModelFileSet set = asMain ? Set({{name, "EVIL"}, {"RootFolder\\m\\ok.png", "OK"}})
                                       : Set({{"RootFolder\\m\\ok.obj", "OK"}, {name, "EVIL"}});
            const int32_t id = host->RegisterModelFiles(set);
            ZTString root;
            std::vector<ZTString> paths;
            EXPECT_EQ(host->ExtractModelFiles(id, root, paths), 0) << name;
            EXPECT_TRUE(paths.empty());
            // Starts at a value that is neither a valid answer here nor -1, so the check below
            // proves that a failed load resets the handle. The engine is given an answer too,
            // which would show up if it were asked.
            int32_t handle = 5;
            op->loadAnswers = {7};
            EXPECT_EQ(host->LoadModelData(ZTString(), id, 0, handle), 0);
            EXPECT_EQ(handle, -1);
            // Every pass stores the same two contents. If the set stayed, the next registration
            // would merge into it and the test would try the earlier name again.
            host->GetModelFileSets().erase(id);
        }
    }
    EXPECT_TRUE(op->Only({"LoadModel"}).empty());
    EXPECT_FALSE(std::filesystem::exists(outside));
    // Compares the whole tree, so the harmless file of each pair and folders created on the way
    // must be gone as well.
    EXPECT_EQ(Tree(HostTemp()), before);
}

TEST_F(Model3DDataTest, LoadingExtractsTheStoredBytesForTheEngineAndRemovesThemAfter) {
    // The main content holds a zero byte and 0xFF, so a text conversion or a copy that stops at a
    // terminator would be noticed.
    const int32_t id = host->RegisterModelFiles(
        Set({{"RootFolder\\m\\sub\\a.obj", std::string("OBJ\0\xff", 5)}, {"RootFolder\\m\\t.png", "PNG"}}));
    const std::set<std::string> before = Tree(HostTemp());
    std::vector<std::string> seen;
    // Runs during the engine's load call, the one moment when the extracted files exist. The
    // shared folder is m, so the main file is in sub and its companion one folder up.
    op->onLoad = [&](const ZTString& path) {
        seen.push_back(ReadHost(Host(path)));
        std::string companion = Host(path);
        companion = companion.substr(0, companion.rfind('/'));
        seen.push_back(ReadHost(companion + "/../t.png"));
    };
    op->loadAnswers = {3};
    int32_t handle = -1;
    // The result tells the cases apart: 2 for a load done now, 1 for a model already loaded for
    // this instance, 0 for failure.
    EXPECT_EQ(host->LoadModelData(ZTString(), id, 0, handle), 2);
    EXPECT_EQ(handle, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{std::string("OBJ\0\xff", 5), "PNG"}));
    EXPECT_EQ(op->Only({"LoadModel"}), std::vector<std::string>{"LoadModel(modeldata)"});
    EXPECT_EQ(Tree(HostTemp()), before);
    // Loaded once per instance.
    handle = -1;
    // The handle was cleared beforehand, so getting 3 shows that it is filled in from the record
    // of the earlier load.
    EXPECT_EQ(host->LoadModelData(ZTString(), id, 0, handle), 1);
    EXPECT_EQ(handle, 3);
    // A refused load keeps the set (it came from the document) and records nothing.
    handle = 9;
    // Instance 1 has no loaded model of its own yet, so the record of instance 0 does not answer
    // for it.
    EXPECT_EQ(host->LoadModelData(ZTString(), id, 1, handle), 0);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(host->GetLoadedModels().size(), 1u);
}

TEST_F(Model3DDataTest, LoaderRowHoldsTheItemsAndReadsThemBack) {
    dbtest::RegisterPlainSources();
    const DBFile file = FileInRoot("docs/data.clip");
    std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
    auto schemes = ZTElementSchemeArray::Create();
    auto root = DocumentRoot::Make(schemes->FindOrAdd(S("Material"), kOwnerRoot), file.path);
    auto scheme = ZT3DModelDataLoader::DeclareTable(*schemes);
    // Declaring the table a second time must add no parameters, so callers may repeat it.
    EXPECT_EQ(ZT3DModelDataLoader::DeclareTable(*schemes)->GetParameters().size(), scheme->GetParameters().size());
    auto loader = ZT3DModelDataLoader::Create(root);
    EXPECT_EQ(loader->GetMainId(), 2u);
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        loader->WriteRecord(db, false);  // nothing to write, no table made
        loader->AddItem(Bytes("first"));
        loader->AddItem(Bytes(""));
        loader->WriteRecord(db, false);
        // A second write of the same loader replaces its row; the query below would otherwise
        // print two lines.
        loader->WriteRecord(db, false);
        // Closed before the separate sqlite3 query looks at the file, so that it sees finished
        // writes.
        ASSERT_TRUE(db.Close());
    }
    // The blob is a big-endian item count followed by a length and the bytes of each item: 2, then
    // 5 and first, then 0 for the empty item, which is kept and not dropped.
    EXPECT_EQ(Sqlite3(file.host, "SELECT MainId, hex(Layer3DModelData) FROM ModelData3D;"),
              "2|0000000200000005" + Hex(std::string("first")) + "00000000\n");
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        auto read = ZT3DModelDataLoader::ReadRecord(db, root, scheme, 2);
        ASSERT_EQ(read->GetCount(), 2);
        EXPECT_EQ(Text(read->GetItem(0)), "first");
        EXPECT_EQ(read->GetItem(1)->GetSize(), 0);
        // An id without a row gives an empty loader and not a null pointer.
        EXPECT_EQ(ZT3DModelDataLoader::ReadRecord(db, root, scheme, 3)->GetCount(), 0);
        db.Close();
    }
    // The blob claims 0x7FFFFFFF items and a first item of one byte, then ends. Reading it must
    // yield no items, without an exception and without trusting the count.
    Sqlite3(file.host, "UPDATE ModelData3D SET Layer3DModelData = X'7FFFFFFF00000001';\n");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    EXPECT_EQ(ZT3DModelDataLoader::ReadRecord(db, root, scheme, 2)->GetCount(), 0);
    db.Close();
    // Undoes RegisterPlainSources from the start of the test, after the last database is closed.
    DestroyDBSourceRegistry();
}

} // namespace
