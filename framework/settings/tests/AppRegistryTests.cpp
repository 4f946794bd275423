/*
 * Tests of the registry of installed applications, which is filled from small key=value files in
 * one folder. Tests that need files write them into the folder from RegistryFolder, create the
 * registry with kFolderText and then question it through free functions that all share one
 * registry. The parser is also driven directly with byte strings, without a registry. Because the
 * registry outlives a single call, the fixture destroys it after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace settingstest;

namespace {

// Names the same folder as the path joined in RegistryFolder, with colons for separators; if one
// changes, the other must follow, or the registry finds none of the files written here.
const ZTString kFolderText(".:VANDREL:Quilvane:InstallPath");

ZTString RegistryFolder() {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    return folder;
}

// An executable of ours with its version record beside it.
ZTString MakeProgram(const std::string& name, const std::string& version) {
    const std::string host = testkit::CurrentPrefix() + "/" + name;
    WriteHostFile(host + ".exe", "");
    // An empty version leaves out the whole record, not just its value; the "noversion" program
    // depends on that.
    if (!version.empty()) WriteHostFile(host + ".version", "ProductName=" + name + "\nProductVersion=" + version + "\n");
    return Drive(host + ".exe");
}

// Joins the names with spaces so that one comparison checks both the members and their order.
std::string Ids(const std::vector<std::shared_ptr<ZTString>>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : " ") + Narrow(*id);
    return out;
}

class AppRegistryTest : public ::testing::Test {
protected:
    // Runs even after a test has destroyed the registry itself, as QueriesNeedTheRegistry does, so
    // destroying must accept that none exists.
    void TearDown() override { DestroyAppRegistry(); }
};

} // namespace

TEST_F(AppRegistryTest, QueriesNeedTheRegistry) {
    ZTString out;
    // Without a registry a query fails with code 1 instead of answering false; false is kept for a
    // registry that does not know the application.
    EXPECT_EQ(CodeOf([&] { GetAppPath(out, QuilvaneAppId()); }), 1);
    EXPECT_EQ(CodeOf([&] { IsAppVersionAtLeast(QuilvaneAppId(), ZTString()); }), 1);
    CreateAppRegistry(kFolderText);
    EXPECT_FALSE(GetAppPath(out, QuilvaneAppId())) << "no registry folder: nothing is registered";
    EXPECT_FALSE(GetCommonMaterialFolder(out));
    EXPECT_EQ(out.GetLength(), 0);
    DestroyAppRegistry();
    EXPECT_EQ(CodeOf([&] { GetModulePath(out, AggregateModuleAppId()); }), 1);
}

// The installers' files as bytes: written by Python, one pair of bytes at a time where it matters.
TEST_F(AppRegistryTest, FilesAreParsedByteByByte) {
    const std::string folder = Host(RegistryFolder());
    const ZTString hub = MakeProgram("hub", "1.0"), velmora = MakeProgram("velmora", "2.0"),
                   rc = MakeProgram("rc", "1.0"), other = MakeProgram("other", "");
    const std::string common = testkit::CurrentPrefix() + "/common";
    mkdir(common.c_str(), 0755);
    mkdir((common + "/Material").c_str(), 0755);
    // A folder with a fitting name, to show that only files are read; the query for "subfolder"
    // below must answer false.
    mkdir((folder + "/subfolder.txt").c_str(), 0755);
    // The script reads one path a line from its input, so the order of the unpacked names must
    // match the list handed to RunPython. Its final print proves that it got through every write.
    const std::string script = R"PY(
import sys, os
folder, hub, velmora, rc, other, common = [l.rstrip('\n') for l in sys.stdin]
def write(name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        for b in data: f.write(bytes([b]))
def q(s): return b'"' + s.encode('utf-8') + b'"'
write('quilvane15.txt', b'\xef\xbb\xbf' + q('AppPath15') + b'=' + q(hub) + b';\r\n' + q('Language') + b'=' + q('\u65e5\u672c\u8a9e') + b';\r\n"Sort"="2";\r\n')
write('velmora15.ini', q('AppName') + b'=' + q('a=b;c') + b';' + q('AppPath') + b'=' + q(velmora) + b';' + q('AppPath') + b'=' + q(other) + b';Sort=1;"Language"="english"')
write('velmorarc15', q('AppPath') + b'=' + q(rc) + b';"Sort"="abc";')
write('brisel15.txt', b'\xef\x00\xbf' + q('AppPath') + b'=' + q(hub) + b';')
write('gulvane15.txt', b'AppPath15 =' + q(hub) + b';' + q('ModulePath') + b'=' + q(other) + b';')
write('ostrane15.txt', q('AppPath15') + b'=' + q(hub + '.missing') + b';' + q('AppPath') + b'=' + q(hub) + b';')
write('twoequals.txt', q('AppPath') + b'=' + q(hub) + b'=x;')
write('semicolonfirst.txt', b'x;' + q('AppPath') + b'=' + q(hub) + b';')
write('COMMON.dat', q('CommonPath') + b'=' + q(common) + b';')
write('aggregatemdul15.txt', q('ModulePath15') + b'=' + q(other) + b';' + q('ModulePath') + b'=' + q(hub) + b';')
print('written')
)PY";
    ASSERT_EQ(testkit::RunPython(script, {folder, Narrow(hub), Narrow(velmora), Narrow(rc), Narrow(other),
                                          Narrow(Drive(common))}),
              std::vector<std::string>{"written"});
    CreateAppRegistry(kFolderText);
    std::vector<std::shared_ptr<ZTString>> apps;
    GetInstalledApps(apps);
    // An id is the file's name without its extension, whether that is ".txt", ".ini" or none. Only
    // three of the ten files yield an application with a usable path; velmora15 sorts by 1,
    // quilvane15 by 2, and "abc" is no number.
    EXPECT_EQ(Ids(apps), "velmora15 quilvane15 velmorarc15") << "ascending sort values, a bad one last";

    ZTString out;
    // Neither of the two valid answers, so a call that succeeds without setting the flag is
    // caught.
    int32_t flag = -1;
    ASSERT_TRUE(GetAppPath(out, QuilvaneAppId()));
    EXPECT_EQ(out.GetView(), hub.GetView());
    // The flag tells which key supplied the path: 1 for AppPath15 as in quilvane15, 0 for plain
    // AppPath as in velmora15.
    EXPECT_TRUE(GetAppPath15Flag(flag, QuilvaneAppId()));
    EXPECT_EQ(flag, 1);
    ASSERT_TRUE(GetAppLanguage(out, QuilvaneAppId()));
    EXPECT_EQ(out.GetView(), u"\u65e5\u672c\u8a9e");
    ASSERT_TRUE(GetAppPath(out, VelmoraAppId()));
    EXPECT_EQ(out.GetView(), velmora.GetView()) << "the first of two equal keys wins";
    EXPECT_TRUE(GetAppPath15Flag(flag, VelmoraAppId()));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(GetAppLanguage(out, VelmoraAppId())) << "a pair without its closing ';' is dropped";
    EXPECT_FALSE(GetAppLanguage(out, VelmoraRcAppId())) << "an empty language answers false";

    EXPECT_FALSE(GetAppPath(out, BriselAppId())) << "a broken byte-order mark rejects the file";
    EXPECT_FALSE(GetAppPath(out, GulvaneAppId())) << "a key with a trailing space is another key";
    EXPECT_FALSE(GetAppPath15Flag(flag, GulvaneAppId()));
    EXPECT_EQ(flag, 0);
    ASSERT_TRUE(GetModulePath(out, GulvaneAppId())) << "the module entry stands on its own";
    EXPECT_EQ(out.GetView(), other.GetView());
    // Its AppPath names an existing program, yet it is not used as a fallback: once AppPath15 is
    // present, it alone decides.
    EXPECT_FALSE(GetAppPath(out, OstraneAppId())) << "a missing AppPath15 leaves the application out";
    // A second '=' outside quotes, or a ';' before any '=', rejects the whole file, including the
    // good pair in it. Inside quotes both are plain text, as in velmora15's "a=b;c".
    EXPECT_FALSE(GetAppPath(out, ZTString("twoequals")));
    EXPECT_FALSE(GetAppPath(out, ZTString("semicolonfirst")));
    EXPECT_FALSE(GetAppPath(out, ZTString("subfolder")));
    ASSERT_TRUE(GetModulePath(out, AggregateModuleAppId()));
    EXPECT_EQ(out.GetView(), other.GetView()) << "ModulePath15 is preferred";

    ASSERT_TRUE(GetCommonMaterialFolder(out));
    ZTString material = Drive(common);
    AppendPath(material, ZTString("Material"));
    EXPECT_EQ(out.GetView(), material.GetView());
}

TEST_F(AppRegistryTest, ParserEdgesAsATable) {
    // The rows pin down three rules. One or two bytes of the byte-order mark reject the file,
    // while the full mark alone is an empty file. Line breaks vanish outside quotes but stay
    // inside them. An unterminated quote swallows the ';', so its pair never closes and is dropped
    // without rejecting the file. In the last row the single '?' shows that two UTF-8 bytes became
    // one character.
    struct Case {
        std::string bytes;
        bool accepted;
        std::string pairs;  // key=value;...
    } cases[] = {
        {"", true, ""},
        {"\xEF", false, ""},
        {"\xEF\xBB", false, ""},
        {"\xEF\xBB\xBF", true, ""},
        {"a=1;b=2", true, "a=1;"},
        {"\"a\r\n\"=\"x;y\";", true, "a\r\n=x;y;"},
        {"a\r\n=1\n;", true, "a=1;"},
        {"a=1;a=2;", true, "a=1;"},
        {"=;", true, "=;"},
        {"a==1;", false, ""},
        {";", false, ""},
        {"a=\"unterminated;", true, ""},
        {"k=\xC3\xA9;", true, "k=?;"},
    };
    for (const auto& c : cases) {
        ZTAppRegistryPairs pairs;
        const bool accepted =
            ParseAppRegistryFile(pairs, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(accepted, c.accepted) << c.bytes;
        // What a rejected file leaves in the pairs is not part of the contract tested here.
        if (!accepted) continue;
        std::string flat;
        for (const auto& [k, v] : pairs) flat += Narrow(ZTString(std::u16string_view(k))) + "=" + Narrow(v) + ";";
        EXPECT_EQ(flat, c.pairs) << c.bytes;
    }
}

// The version rule over version records beside the executables; a missing part counts as 0.
TEST_F(AppRegistryTest, VersionRuleAsATable) {
    // Parts compare as numbers where they are numbers, so 2.0 is below 10.0, and as text without
    // regard to case otherwise. For "1.5" against "1.5.2" the missing part makes it 1.5.0, which
    // is lower. An empty minimum is met by any version listed here.
    struct Case {
        const char* installed;
        const char* minimum;
        bool atLeast;
    } cases[] = {
        {"1.5", "", true},          {"1.5", "1.5", true},       {"1.5.2", "1.5", true},
        {"1.5", "1.5.2", false},    {"1.5", "1.5.0", true},     {"2.0", "10.0", false},
        {"10.0", "2.0", true},      {"1.0.beta", "1.0.BETA", true}, {"1.0.beta", "1.0.rc", false},
        {"1.0.beta", "1.0", false}, {"3", "2.9.9", true},       {"1.2", "1.3", false},
    };
    const std::string folder = Host(RegistryFolder());
    // All files are written before the first query, because the registry reads the folder just
    // once; that is why writing and checking are two loops.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "v" + std::to_string(i);
        WriteHostFile(folder + "/" + id + ".txt",
                      "\"AppPath\"=\"" + Narrow(MakeProgram(id, cases[i].installed)) + "\";");
    }
    WriteHostFile(folder + "/noversion.txt", "\"AppPath\"=\"" + Narrow(MakeProgram("noversion", "")) + "\";");
    CreateAppRegistry(kFolderText);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ZTString id(("v" + std::to_string(i)).c_str());
        ZTString version;
        ASSERT_TRUE(GetAppVersion(version, id));
        EXPECT_EQ(Narrow(version), cases[i].installed);
        EXPECT_EQ(IsAppVersionAtLeast(id, ZTString(cases[i].minimum)), cases[i].atLeast)
            << cases[i].installed << " against " << cases[i].minimum;
    }
    ZTString version;
    EXPECT_FALSE(GetAppVersion(version, ZTString("noversion")));
    // Even an empty minimum is not met when the version cannot be read, or when the application is
    // unknown as in the next check.
    EXPECT_FALSE(IsAppVersionAtLeast(ZTString("noversion"), ZTString()));
    EXPECT_FALSE(IsAppVersionAtLeast(ZTString("unknown"), ZTString()));
}

TEST_F(AppRegistryTest, TheFolderIsReadOnceOnTheFirstQuery) {
    const std::string folder = Host(RegistryFolder());
    CreateAppRegistry(kFolderText);
    // Written after the registry was created and still found: creating it does not read the
    // folder, the first query does.
    WriteHostFile(folder + "/late15.txt", "\"AppPath\"=\"" + Narrow(MakeProgram("late", "1")) + "\";");
    ZTString out;
    EXPECT_TRUE(GetAppPath(out, ZTString("late15")));
    WriteHostFile(folder + "/later15.txt", "\"AppPath\"=\"" + Narrow(MakeProgram("later", "1")) + "\";");
    EXPECT_FALSE(GetAppPath(out, ZTString("later15"))) << "installed after the first query";
    CreateAppRegistry(ZTString(".:elsewhere"));  // one exists: kept
    // Would fail if the second CreateAppRegistry had replaced the first, since the other folder
    // holds no such file.
    EXPECT_TRUE(GetAppPath(out, ZTString("late15")));
}
