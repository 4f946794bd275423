/*
 * Checks the binary cache of a catalog tree against the XML saved from the same tree. The fixture
 * writes both forms into one folder, reads the cache back as a text dump, and hands batches of
 * request lines to a Python script that decodes the same files independently. Random trees cover
 * agreement in both directions, one small archive fixes the byte layout, and further tests cover
 * defaults, path forms, damaged input and writes that must fail. The answers of the script are
 * matched to requests by position, so the order of the request lines matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/CloudFileKeys.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class CatalogCacheTest : public PackageTest {
protected:
    // Writes the archive as catalog.xml and as a cache; false when the cache could not be written.
    static bool WriteBoth(Q4TCatalogElement* archive, const std::string& folder) {
        // The tree is hung in a local Q4TCatalogFile, and no caller uses its archive again after
        // this call. A failed XML save is reported by the EXPECT, while the return value speaks
        // for the cache alone.
        fs::create_directories(folder);
        Q4TCatalogFile file;
        file.roots[Q4TCatalogFile::kArchive] = archive;
        EXPECT_TRUE(file.Save(archive, Win(folder + "/catalog.xml"), false, false));
        return ZTCatalogData::WriteCache(file, Win(folder + "/catalog.cac")) == 1;
    }

    // Answers "fail" when the cache is refused, the same word the script gives for a refused file,
    // so a refusal shows up as a difference in a comparison. The dump is made while the local file
    // still holds the tree.
    static std::string ReadBack(const std::string& path) {
        Q4TCatalogFile file;
        if (ZTCatalogData::ReadCache(file, Win(path)) != 1) return "fail";
        return catalogtest::Dump(file.roots[Q4TCatalogFile::kArchive]);
    }

    // Sends an "L" line with the tests folder ahead of the requests and drops its answer again, so
    // that answers[i] belongs to lines[i]. A wrong number of answers is only recorded here, which
    // is why callers check the size themselves before they index by seed.
    static std::vector<std::string> Oracle(const std::vector<std::string>& lines) {
        std::vector<std::string> all{std::string("L ") + QV_LIBRARY_TESTS_DIR};
        all.insert(all.end(), lines.begin(), lines.end());
        std::vector<std::string> answers = testkit::RunPython(Script(), all);
        EXPECT_EQ(answers.size(), all.size());
        if (!answers.empty()) answers.erase(answers.begin());
        return answers;
    }

    static std::string Script() {
        std::ifstream in(std::string(QV_LIBRARY_TESTS_DIR) + "/catalog_cache_oracle.py");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static std::string Bytes(const std::string& path) { return Read(path); }
};

// Two comparisons for each seed: the script's decoding of the cache must equal its reading of the
// XML, which tests the writer, and our own reading must equal the script's decoding, which tests
// the reader. An error made alike by our writer and reader would still show in the first.
TEST_F(CatalogCacheTest, OurCachesDecodeToTheTreeOfTheXml) {
    constexpr int kCount = 40;
    std::vector<std::string> lines, ours;
    for (int seed = 0; seed < kCount; ++seed) {
        const std::string folder = root + "/c" + std::to_string(seed);
        catalogtest::RandomTrees trees(unsigned(seed) + 100);
        ASSERT_TRUE(WriteBoth(trees.Document(0), folder)) << seed;
        // Two requests a seed, the XML first, so seed 3 finds its answers at 6 and 7. All 80 lines
        // go to Python in a single run after the loop.
        lines.push_back("X " + folder + "/catalog.xml");
        lines.push_back("D " + folder + "/catalog.cac");
        ours.push_back(ReadBack(folder + "/catalog.cac"));
    }
    const std::vector<std::string> answers = Oracle(lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (int seed = 0; seed < kCount; ++seed) {
        const std::string& fromXml = answers[size_t(seed) * 2];
        const std::string& decoded = answers[size_t(seed) * 2 + 1];
        EXPECT_EQ(catalogtest::Difference(decoded, fromXml), "") << "seed " << seed;
        EXPECT_EQ(catalogtest::Difference(ours[size_t(seed)], decoded), "") << "seed " << seed;
    }
}

// The opposite direction: the script writes the caches and our reader must open them.
TEST_F(CatalogCacheTest, CachesWrittenByAnotherWriterOpen) {
    constexpr int kCount = 40;
    std::vector<std::string> lines;
    for (int seed = 0; seed < kCount; ++seed) {
        const std::string path = root + "/p" + std::to_string(seed) + ".cac";
        // The "E" line has the script write the cache for this seed and must stand before the "D"
        // line that decodes the same path. The files exist only once Oracle has returned, so
        // ReadBack is called in the second loop.
        lines.push_back("E " + std::to_string(seed) + " " + path);
        lines.push_back("D " + path);
    }
    const std::vector<std::string> answers = Oracle(lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (int seed = 0; seed < kCount; ++seed) {
        ASSERT_EQ(answers[size_t(seed) * 2], "ok");
        const std::string path = root + "/p" + std::to_string(seed) + ".cac";
        EXPECT_EQ(catalogtest::Difference(ReadBack(path), answers[size_t(seed) * 2 + 1]), "") << "seed " << seed;
    }
}

// The layout by hand: texts as a 16-bit count and UTF-8, numbers as 32 bits, both little-endian.
TEST_F(CatalogCacheTest, BytesOfASmallArchive) {
    auto* archive = new Q4TCatalogArchive;
    archive->version = U16("ABC");
    auto* catalog = new Q4TCatalog;
    catalog->uuid = U16("u");
    catalog->uploadable = 1;
    catalog->AddChild(new Q4TCatalogThumbnail);  // lists no id: written as none
    archive->AddChild(catalog);
    auto* files = new Q4TCatalogFiles;
    // The path is given in local form with a leading ".\". The cache holds it as "d/f.png", and
    // reading turns it back into ".\d\f.png", as the last check of this test shows.
    files->entries[U16("i")] = {U16("m"), U16("true"), U16("false"), {U16(".\\d\\f.png")}};
    archive->AddChild(files);
    ASSERT_TRUE(WriteBoth(archive, root + "/small"));

    // The high byte of the count is fixed at zero, so this helper serves texts shorter than 256
    // bytes: "ABC" becomes 03 00 41 42 43. The braces pick the list constructor of std::string,
    // which gives two single characters.
    auto text = [](const std::string& s) { return std::string{char(s.size()), '\0'} + s; };
    auto number = [](int32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    };
    std::string expected = text("1.0.1.3") + text("") + text("ABC");
    expected += text("") + text("") + text("u");
    for (int i = 0; i < 4; ++i) expected += text("0");
    for (int i = 0; i < 4; ++i) expected += text("");
    expected += text("") + text("") + text("") + text("");  // tool, type
    // Flags are stored as texts as well, not as 32-bit numbers; the "1" is the uploadable flag set
    // above.
    expected += text("0") + text("0") + text("1") + text("0") + text("0");
    expected += text("") + text("") + text("");
    // The thumbnail child was added without ids, so it leaves nothing but a zero count. That is
    // why the catalog has no children when the cache is read back below.
    expected += number(0) + number(0) + number(0) + number(0) + number(0);  // four lists, no groups
    // The leading 1 counts the entries of the files record, and the later 1 counts the paths of
    // entry "i".
    expected += number(1) + text("") + text("i") + text("m") + text("true") + text("false") + number(1) +
                 text("d/f.png");
    EXPECT_EQ(Bytes(root + "/small/catalog.cac"), expected);
    EXPECT_TRUE(IsFileHidden(Win(root + "/small/catalog.cac")));

    Q4TCatalogFile back;
    ASSERT_EQ(ZTCatalogData::ReadCache(back, Win(root + "/small/catalog.cac")), 1);
    const Q4TCatalogElement* readCatalog = back.GetArchive()->children.at(0);
    EXPECT_EQ(readCatalog->children.size(), 0u);
    const auto* readFiles = dynamic_cast<const Q4TCatalogFiles*>(back.GetArchive()->children.at(1));
    ASSERT_NE(readFiles, nullptr);
    EXPECT_EQ(U8(readFiles->entries.at(U16("i")).paths.at(0)), ".\\d\\f.png");
}

// Fields left empty in the tree do not come back empty: the group's typeVer reads as "1.0.0",
// encrypt and document read as "false", and the bare path "p" gains its ".\" prefix.
TEST_F(CatalogCacheTest, EmptyTextsReadAsTheReaderDefaults) {
    auto* archive = new Q4TCatalogArchive;
    auto* catalog = new Q4TCatalog;
    auto* group = new Q4TCatalogGroup;
    group->uuid = U16("g");
    catalog->AddChild(group);
    archive->AddChild(catalog);
    auto* files = new Q4TCatalogFiles;
    files->entries[U16("i")] = {U16(""), U16(""), U16(""), {U16("p")}};
    archive->AddChild(files);
    ASSERT_TRUE(WriteBoth(archive, root + "/defaults"));
    Q4TCatalogFile back;
    ASSERT_EQ(ZTCatalogData::ReadCache(back, Win(root + "/defaults/catalog.cac")), 1);
    const auto* readGroup = dynamic_cast<const Q4TCatalogGroup*>(back.GetArchive()->children.at(0)->children.at(0));
    ASSERT_NE(readGroup, nullptr);
    EXPECT_EQ(U8(readGroup->typeVer), "1.0.0");
    const auto& entry = dynamic_cast<const Q4TCatalogFiles*>(back.GetArchive()->children.at(1))->entries.at(U16("i"));
    EXPECT_EQ(U8(entry.encrypt) + "," + U8(entry.document) + "," + U8(entry.paths.at(0)), "false,false,.\\p");
}

// A files entry's path, whatever its document text, reads back from the cache as from the XML written beside
// it, and a cache read and written again holds the same bytes: a path must not change at each saving.
TEST_F(CatalogCacheTest, FilePathsReadBackAsFromTheDocumentAndStayPut) {
    const char* const documents[] = {"false", "true", "", "yes", "\xEF\xBF\xBD\xEF\xBF\xBD"};
    std::vector<std::string> paths = {R"(.\a\b.png)", R"(a\b)", R"(.\.\a)", R"(.\.\.\a)", R"(..\a)", R"(.\..\a)",
                                      R"(a\.\b)", R"(.\./a)", "", R"(.\)", R"(C:\x)", R"(\\srv\x)", R"(.\/etc)"};
    // The places another system may have named, in the slash form a service holds and in local form.
    for (const testkit::SCloudFileKey& key : testkit::CloudFileKeys()) {
        // A key such as "a/b" is tried twice, once as it stands and once as ".\a\b".
        std::string local = ".\\" + key.key;
        std::replace(local.begin(), local.end(), '/', '\\');
        paths.push_back(key.key);
        paths.push_back(local);
    }
    // Gives the single path of the single files entry, or "none" when the archive or its files
    // element is missing or either count is not one.
    auto pathOf = [](const Q4TCatalogElement* archive) -> std::string {
        const auto* files = archive ? dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")))
                                    : nullptr;
        if (!files || files->entries.size() != 1 || files->entries.begin()->second.paths.size() != 1) return "none";
        return U8(files->entries.begin()->second.paths.front());
    };
    int n = 0;
    for (const char* document : documents) {
        for (const std::string& path : paths) {
            // A running number gives each pair of document text and path its own folder, so no
            // pass reads files left by another.
            const std::string folder = root + "/paths" + std::to_string(n++);
            const std::string what = std::string("document '") + document + "', path " + path;
            auto* archive = new Q4TCatalogArchive;
            archive->AddChild(new Q4TCatalog);
            auto* files = new Q4TCatalogFiles;
            files->entries[U16("i")] = {U16("m"), U16("false"), U16(document), {U16(path)}};
            archive->AddChild(files);
            ASSERT_TRUE(WriteBoth(archive, folder)) << what;
            Q4TCatalogLoadImpl loader;
            // This tree is not hung in a Q4TCatalogFile, so the unique_ptr has to free it.
            const std::unique_ptr<Q4TCatalogElement> fromXml(
                loader.ReadFile(Win(folder + "/catalog.xml"), ZTString(), false));
            Q4TCatalogFile back;
            ASSERT_EQ(ZTCatalogData::ReadCache(back, Win(folder + "/catalog.cac")), 1) << what;
            EXPECT_EQ(pathOf(back.GetArchive()), pathOf(fromXml.get())) << what;
            // Reading may bring a path into its normal form, so the first cache is not compared
            // byte for byte. From the first rewrite on nothing may move: again.cac comes from the
            // tree read first, third.cac from reading again.cac, and these two must be identical.
            ASSERT_EQ(ZTCatalogData::WriteCache(back, Win(folder + "/again.cac")), 1) << what;
            Q4TCatalogFile again;
            ASSERT_EQ(ZTCatalogData::ReadCache(again, Win(folder + "/again.cac")), 1) << what;
            ASSERT_EQ(ZTCatalogData::WriteCache(again, Win(folder + "/third.cac")), 1) << what;
            EXPECT_EQ(Bytes(folder + "/third.cac"), Bytes(folder + "/again.cac")) << what;
            EXPECT_EQ(pathOf(again.GetArchive()), pathOf(back.GetArchive())) << what;
            // The document too: read and saved twice, it holds the same bytes.
            Q4TCatalogFile xml[2];
            // The first pass reads catalog.xml and saves x1.xml, the second reads x1.xml and saves
            // x2.xml. As with the caches, only the two rewritten files have to match.
            for (int i = 0; i < 2; ++i) {
                Q4TCatalogLoadImpl reader;
                Q4TCatalogElement* read = reader.ReadFile(Win(folder + (i ? "/x1.xml" : "/catalog.xml")), ZTString(), false);
                ASSERT_NE(read, nullptr) << what;
                xml[i].roots[Q4TCatalogFile::kArchive] = read;
                ASSERT_TRUE(xml[i].Save(read, Win(folder + "/x" + std::to_string(i + 1) + ".xml"), false, false)) << what;
            }
            EXPECT_EQ(Bytes(folder + "/x2.xml"), Bytes(folder + "/x1.xml")) << what;
        }
    }
}

// Whatever the damage, a refused cache must have three effects: ReadCache answers 0, the tree
// already in the file object stays in place, and the cache file is gone from the disk.
TEST_F(CatalogCacheTest, ShortAndOversizedCachesAreDeleted) {
    catalogtest::RandomTrees trees(7);
    Q4TCatalogElement* archive = trees.Document(0);
    ASSERT_TRUE(WriteBoth(archive, root + "/cut"));
    const std::string whole = Bytes(root + "/cut/catalog.cac");
    const std::string path = root + "/cut/damaged.cac";
    std::vector<std::string> damaged;
    // Every proper prefix is tried, from the empty file up to one byte short of the whole, so a
    // cut within any count or text is covered.
    for (size_t length = 0; length < whole.size(); ++length) damaged.push_back(whole.substr(0, length));
    std::string wrongFormat = whole;
    wrongFormat[2 + 6] = '4';
    damaged.push_back(wrongFormat);
    // A text count beyond the bytes left, and a huge group count after a small archive.
    damaged.push_back(std::string("\x07\x00", 2) + "1.0.1.3" + std::string("\xff\xff", 2) + "abc");
    std::string huge = Bytes(root + "/cut/catalog.cac");
    auto* bare = new Q4TCatalogArchive;
    bare->AddChild(new Q4TCatalog);
    ASSERT_TRUE(WriteBoth(bare, root + "/bare"));
    huge = Bytes(root + "/bare/catalog.cac");
    // The group count is the 4 bytes before the files record's count.
    huge.replace(huge.size() - 8, 4, std::string("\xff\xff\xff\x7f", 4));
    damaged.push_back(huge);
    for (size_t i = 0; i < damaged.size(); ++i) {
        // The file is written anew for each case because the refusal before it deleted it.
        Write(path, damaged[i]);
        Q4TCatalogFile file;
        // Stands for a tree loaded earlier; comparing the pointer proves that a failed read did
        // not replace it.
        auto* kept = new Q4TCatalogArchive;
        file.roots[Q4TCatalogFile::kArchive] = kept;
        EXPECT_EQ(ZTCatalogData::ReadCache(file, Win(path)), 0) << i;
        EXPECT_EQ(file.roots[Q4TCatalogFile::kArchive], kept) << i;
        EXPECT_FALSE(Exists(path)) << i;
    }
    // The oracle refuses the same bytes.
    Write(path, huge);
    EXPECT_EQ(Oracle({"D " + path}), std::vector<std::string>{"fail"});
}

TEST_F(CatalogCacheTest, AnUnwritableCacheIsDeleted) {
    auto named = [](std::u16string name) {
        auto* archive = new Q4TCatalogArchive;
        auto* catalog = new Q4TCatalog;
        catalog->name = ZTString(std::u16string_view(name));
        archive->AddChild(catalog);
        return archive;
    };
    // 70000 one-byte characters exceed 65535, the largest length a 16-bit count can hold, so the
    // write fails and no partly written file may stay behind.
    EXPECT_FALSE(WriteBoth(named(std::u16string(70000, u'a')), root + "/long"));
    EXPECT_FALSE(Exists(root + "/long/catalog.cac"));
    // Three bytes a unit: 65535 bytes still fit the count, 65538 do not.
    EXPECT_TRUE(WriteBoth(named(std::u16string(21845, u'\u65e5')), root + "/long"));
    fs::remove(root + "/long/catalog.cac");
    EXPECT_FALSE(WriteBoth(named(std::u16string(21846, u'\u65e5')), root + "/long"));
    EXPECT_FALSE(Exists(root + "/long/catalog.cac"));

    // No catalog element; a folder in the cache's place.
    Q4TCatalogFile file;
    file.roots[Q4TCatalogFile::kArchive] = new Q4TCatalogArchive;
    EXPECT_EQ(ZTCatalogData::WriteCache(file, Win(root + "/none.cac")), 0);
    EXPECT_FALSE(Exists(root + "/none.cac"));
    // With a catalog added the tree can be written, so the failure below is due to the folder
    // alone. The clean-up after a failed write must leave that folder standing.
    file.roots[Q4TCatalogFile::kArchive]->AddChild(new Q4TCatalog);
    fs::create_directories(root + "/folder.cac");
    EXPECT_EQ(ZTCatalogData::WriteCache(file, Win(root + "/folder.cac")), 0);
    EXPECT_TRUE(fs::is_directory(root + "/folder.cac"));
}

} // namespace
