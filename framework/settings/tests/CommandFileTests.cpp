/*
 * Checks how document commands travel between applications as small files: writing, reading,
 * deleting after the read, and starting the receiver with the file paths. Python's dictionary
 * codec serves as an independent second opinion, so the writer and the reader are not only tested
 * against one another. The fixture sets up one command folder name, which the child senders repeat
 * for themselves because they are separate processes. The later tests follow the whole path: a
 * command is written to the folder, a fake sibling script records the paths it was started with,
 * and LoadCommandFile reads those paths and removes the files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/AssimpTool.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace settingstest;

namespace {

using Parameter = ZTQUILInterProcessDocumentCommandParameter;

// Runs the test kit's dictionary codec with a body of Python that has its functions at hand.
std::vector<std::string> Codec(const std::string& body, const std::vector<std::string>& lines) {
    // run_path returns the script's globals as a dictionary; merging them into the caller's
    // globals lets the body use names such as Reader and encode_body without a prefix.
    return testkit::RunPython("import runpy, sys\ng = runpy.run_path('" + testkit::TestkitScript("dictionary_codec.py") +
                                  "')\nglobals().update(g)\n" + body,
                              lines);
}

// What Python reads in a command file: the outer dictionary as plain values, sorted.
std::string Decoded(const ZTString& path) {
    // The repr of the decoded value puts the entire file on one line, so a test can compare keys,
    // type letters and values in a single string equality.
    const auto out = Codec("for line in sys.stdin:\n"
                           "    b = open(line.rstrip('\\n'), 'rb').read()\n"
                           "    print(repr(Reader(b).body(True)))\n",
                           {Host(path)});
    // With no output at all the result is an empty string, so the caller's comparison fails with a
    // readable difference instead of indexing an empty vector.
    return out.empty() ? "" : out[0];
}

// Holds the path of the command folder for each test. SetUp settles the name but does not create
// the directory; tests that write into it call CreateFolderTree or GetCommandFolder first.
class CommandFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        NeedNamedStrings();
        // Must come before the lookup below, which reads the folder path under the command
        // folder's identifier.
        SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
        GetNamedString(CommandFolderIdentifier.Get(), folder_);
    }
    void TearDown() override {
        // Done here rather than at the end of a test body, because a failed ASSERT leaves the body
        // early and a stopped clock or a leftover registry would then reach the next test.
        w32c::clock::DisableTestClock();
        DestroyAppRegistry();
    }
    // Appends to a copy, so folder_ stays as it is. The name may contain backslashes and "..",
    // which the deletion tests use to build paths that leave the folder again.
    ZTString InFolder(const char* name) const {
        ZTString path = folder_;
        AppendPath(path, ZTString(name));
        return path;
    }
    ZTString folder_;
};

} // namespace

TEST_F(CommandFileTest, WrittenFilesAsPythonReadsThem) {
    CreateFolderTree(folder_);
    Parameter empty;
    ASSERT_TRUE(empty.WriteFile(InFolder("empty.qvlcommand")));
    // A parameter nobody touched still writes its type and its sync flag; the fields without a
    // value write no key. The doubled closing commas are Python's notation for one-element tuples.
    EXPECT_EQ(Decoded(InFolder("empty.qvlcommand")),
              "('', (('qvlcommand', ('D', '', (('commandtype', ('s', 'open')), ('syncedit', ('b', False))))),))");

    Parameter exporting;
    exporting.SetCommandType(Parameter::kExport);
    exporting.SetSyncEdit(1);
    exporting.SetOutputFilePath(ZTString("C:\\out\\a.png"));
    exporting.SetCallerApplicationKey(ZTString("quilvane15"));
    ASSERT_TRUE(exporting.WriteFile(InFolder("export.qvlcommand")));
    // The keys come out sorted, so the order of the setter calls above has no influence on the
    // expected text. The doubled backslashes are those of Python's repr; the file holds single
    // ones.
    EXPECT_EQ(Decoded(InFolder("export.qvlcommand")),
              "('', (('qvlcommand', ('D', '', (('callerapplicationkey', ('s', 'quilvane15')), ('commandtype', ('s', "
              "'export')), ('outputfilepath', ('s', 'C:\\\\out\\\\a.png'))))),))")
        << "an export carries no sync flag";

    Parameter full;
    // One character given as the single byte E9; the decoded text below shows it as the two UTF-8
    // bytes C3 A9, so the test also covers a path outside ASCII.
    full.SetOpenFilePath(ZTString("C:\\docs\\\xE9.qvl"));
    full.SetSyncEdit(1);
    full.SetBaseImageFilePath(ZTString("C:\\b.png"));
    ZTDictionary extra;
    extra.SetString(ZTString("mode"), ZTString("fast"));
    full.ExtendedParameters()[u"zeta"] = extra;
    full.ExtendedParameters()[u"alpha"] = extra;
    // An entry with an empty name is dropped on writing: the expected text lists alpha and zeta
    // alone, and the read-back finds two entries, not three.
    full.ExtendedParameters()[u""] = extra;
    ASSERT_TRUE(full.WriteFile(InFolder("full.qvlcommand")));
    std::string key;
    // The key differs from run to run, so it is taken from the object and spliced into the
    // expected text. Setting the path was enough to create it. Narrowing each char16_t loses
    // nothing for uuid text, which is ASCII.
    for (char16_t c : full.GetOpenFilePathKey().GetView()) key += char(c);
    EXPECT_EQ(key.size(), 36u);
    // Besides the nested dictionaries the writer stores an array of their names,
    // extendedparameterkeys. The reader goes by that array, as the ext file in the next test
    // shows. It names alpha before zeta although zeta was inserted first.
    EXPECT_EQ(Decoded(InFolder("full.qvlcommand")),
              "('', (('qvlcommand', ('D', '', (('baseimagefilepath', ('s', 'C:\\\\b.png')), ('commandtype', ('s', "
              "'open')), ('extendedparameter', ('D', '', (('alpha', ('D', '', (('mode', ('s', 'fast')),))), "
              "('extendedparameterkeys', ('a', '', (('s', 'alpha'), ('s', 'zeta')))), ('zeta', ('D', '', (('mode', "
              "('s', 'fast')),)))))), ('openfilepath', ('s', 'C:\\\\docs\\\\\xC3\xA9.qvl')), ('openfilepathkey', ('s', '" +
                  key + "')), ('syncedit', ('b', True))))),))");

    // Read back through the framework: the same fields.
    Parameter back;
    ASSERT_TRUE(back.ReadFile(InFolder("full.qvlcommand")));
    // Equality with the written key shows that reading takes the key from the file and does not
    // make a new one for the path.
    EXPECT_EQ(back.GetOpenFilePathKey().GetView(), full.GetOpenFilePathKey().GetView());
    EXPECT_EQ(back.GetSyncEdit(), 1);
    EXPECT_EQ(back.ExtendedParameters().size(), 2u);
    EXPECT_TRUE(back.ExtendedParameters().count(u"zeta"));
}

TEST_F(CommandFileTest, FilesWrittenByPythonAreAppliedKeyByKey) {
    CreateFolderTree(folder_);
    // The C++ literal is raw, so the doubled backslashes reach Python, which turns them into
    // single ones. cmd prints the name of each file it has written; the garbage file is written
    // without cmd and so adds no output line.
    const std::vector<std::string> files = Codec(R"PY(
folder = sys.stdin.readline().rstrip('\n')
def cmd(name, d, outer='qvlcommand'):
    with open(folder + '/' + name, 'wb') as f: f.write(encode_body('', {outer: ('D', '', d)}))
    print(name)
cmd('upper.qvlcommand', {'commandtype': ('s', 'EXPORT'), 'outputfilepath': ('s', 'C:\\o.png'), 'syncedit': ('s', 'yes')})
cmd('other.qvlcommand', {'commandtype': ('s', 'print'), 'openfilepath': ('s', 'C:\\a.qvl'), 'syncedit': ('b', 1)})
cmd('pair.qvlcommand', {'openfilepath': ('s', 'C:\\a.qvl'), 'openfilepathkey': ('s', 'k1'), 'callerapplicationkey': ('i', 5)})
cmd('ext.qvlcommand', {'extendedparameter': ('D', '', {'extendedparameterkeys': ('a', '', [('s', 'one'), ('i', 3), ('s', 'none'), ('s', 'two')]), 'one': ('D', 'x', {'v': ('i', 1)}), 'two': ('D', '', {}), 'none': ('s', 'text')})})
cmd('outside.qvlcommand', {'commandtype': ('s', 'export')}, outer='command')
with open(folder + '/garbage.qvlcommand', 'wb') as f: f.write(b'\x01\x02')
)PY",
                                                 {Host(folder_)});
    // Five calls of cmd give five lines; fewer would mean the script stopped midway and the reads
    // below would fail for the wrong reason.
    ASSERT_EQ(files.size(), 5u);
    // The same object reads four files in a row, so values pile up: a key that is absent or
    // refused leaves what an earlier step set. The checks after each read depend on this order.
    Parameter p;
    p.SetSyncEdit(1);
    ASSERT_TRUE(p.ReadFile(InFolder("upper.qvlcommand")));
    EXPECT_EQ(p.GetCommandType(), Parameter::kExport) << "command words compare ignoring case";
    EXPECT_EQ(p.GetOutputFilePath().GetView(), u"C:\\o.png");
    // The file holds the string 'yes' where a boolean belongs, so the 1 set before the read
    // survives.
    EXPECT_EQ(p.GetSyncEdit(), 1) << "a flag of another kind is skipped";
    ASSERT_TRUE(p.ReadFile(InFolder("other.qvlcommand")));
    EXPECT_EQ(p.GetCommandType(), Parameter::kExport) << "an unknown word keeps the type";
    EXPECT_EQ(p.GetOpenFilePath().GetLength(), 0) << "a path without its key is not taken";
    EXPECT_EQ(p.GetSyncEdit(), 1);
    // Now path and key are both present and both are taken. The caller key is the integer 5, not a
    // string, and stays empty.
    ASSERT_TRUE(p.ReadFile(InFolder("pair.qvlcommand")));
    EXPECT_EQ(p.GetOpenFilePath().GetView(), u"C:\\a.qvl");
    EXPECT_EQ(p.GetOpenFilePathKey().GetView(), u"k1");
    EXPECT_EQ(p.GetCallerApplicationKey().GetLength(), 0);
    ASSERT_TRUE(p.ReadFile(InFolder("ext.qvlcommand")));
    // The name array has four entries: 3 is not a string, and 'none' names a string instead of a
    // dictionary, which leaves 'one' and 'two'. An empty dictionary still counts as an entry.
    ASSERT_EQ(p.ExtendedParameters().size(), 2u);
    int64_t v = 0;
    EXPECT_TRUE(p.ExtendedParameters()[u"one"].GetInt64(v, ZTString("v")));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(p.ExtendedParameters().count(u"two"));

    // A fresh object, so the defaults can be checked after three kinds of failure: a wrong outer
    // key, two bytes that do not decode, and a file that does not exist. The outside file says
    // export, yet the type stays kOpen.
    Parameter untouched;
    EXPECT_FALSE(untouched.ReadFile(InFolder("outside.qvlcommand")));
    EXPECT_FALSE(untouched.ReadFile(InFolder("garbage.qvlcommand")));
    EXPECT_FALSE(untouched.ReadFile(InFolder("missing.qvlcommand")));
    EXPECT_EQ(untouched.GetCommandType(), Parameter::kOpen);
}

TEST_F(CommandFileTest, PathsMustBeAbsolute) {
    Parameter p;
    for (const char* relative : {".\\a.qvl", "..\\a.qvl"}) {
        // Caught by hand rather than through CodeOf, because the path carried by the exception is
        // checked too: it is the text as given, not a resolved form.
        try {
            p.SetOpenFilePath(ZTString(relative));
            ADD_FAILURE() << relative;
        } catch (const ZTFileException& e) {
            EXPECT_EQ(e.GetCode(), 203);
            EXPECT_EQ(e.GetPath().GetView(), ZTString(relative).GetView());
        }
        EXPECT_EQ(CodeOf([&] { p.SetOutputFilePath(ZTString(relative)); }), 203);
    }
    // A refused path leaves no key behind, so a later write cannot pair a key with a path that was
    // never accepted.
    EXPECT_EQ(p.GetOpenFilePathKey().GetLength(), 0);
}

TEST_F(CommandFileTest, LoadingDeletesOnlyFilesOfTheCommandFolder) {
    CreateFolderTree(folder_);
    // Two places to compare: one file beside the command folder's tree and one in a sub-folder of
    // it. Both must load with the same content, and only the second may disappear.
    ZTString outside = InRoot("elsewhere.qvlcommand");
    ZTString inner = folder_;
    AppendPath(inner, ZTString("sub"));
    CreateFolderTree(inner);
    AppendPath(inner, ZTString("deep.qvlcommand"));
    Parameter written;
    written.SetOpenFilePath(ZTString("C:\\doc.qvl"));
    for (const ZTString* path : {&outside, &inner}) ASSERT_TRUE(written.WriteFile(*path));
    ASSERT_TRUE(written.WriteFile(InFolder("a.qvlcommand")));
    for (const ZTString* path : {&outside, &inner}) {
        Parameter p;
        ASSERT_TRUE(LoadCommandFile(p, *path));
        EXPECT_EQ(p.GetOpenFilePath().GetView(), u"C:\\doc.qvl");
    }
    EXPECT_TRUE(HostExists(Host(outside))) << "outside the command folder the file stays";
    EXPECT_FALSE(HostExists(Host(inner))) << "inside it, also in a sub-folder, the file goes";
    Parameter p;
    // The name is given in capitals although the file was written in lower case: it must be found
    // and deleted all the same. The second load then fails because the file is gone.
    ASSERT_TRUE(LoadCommandFile(p, InFolder("A.QVLCOMMAND")));
    EXPECT_FALSE(HostExists(Host(InFolder("a.qvlcommand"))));
    EXPECT_FALSE(LoadCommandFile(p, InFolder("a.qvlcommand")));
}

// Only a file that really lies in the command folder is removed once read: not one reached through "..",
// a link out of the folder or a sibling folder whose name differs only in case.
TEST_F(CommandFileTest, LoadingDeletesNothingOutsideTheFolderWhateverThePathSays) {
    CreateFolderTree(folder_);
    const std::string host = Host(folder_);
    const std::string parent = host.substr(0, host.rfind('/'));
    const std::string leaf = host.substr(host.rfind('/') + 1);
    std::string upper = leaf;
    // The cast to unsigned char matters, since toupper is undefined for negative char values.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    // The last part of this test needs two spellings of the folder name. Without a lower-case
    // letter in the name, the "sibling" would be the folder itself.
    ASSERT_NE(upper, leaf);
    mkdir((parent + "/outside").c_str(), 0700);
    // The link lies in the command folder, but its target is a directory next to it, so a check of
    // the path text alone would take link\y.qvlcommand for an inner file.
    ASSERT_EQ(symlink((parent + "/outside").c_str(), (host + "/link").c_str()), 0);
    Parameter written;
    written.SetOpenFilePath(ZTString("C:\\doc.qvl"));
    const ZTString dotted = InFolder("..\\x.qvlcommand");
    const ZTString linked = InFolder("link\\y.qvlcommand");
    ASSERT_TRUE(written.WriteFile(dotted));
    ASSERT_TRUE(written.WriteFile(linked));
    // Both files must still load; being outside the folder costs them the deletion, not the
    // reading.
    for (const ZTString* path : {&dotted, &linked}) {
        Parameter p;
        EXPECT_FALSE(IsInCommandFolder(*path)) << Narrow(*path);
        ASSERT_TRUE(LoadCommandFile(p, *path));
    }
    EXPECT_TRUE(HostExists(parent + "/x.qvlcommand")) << "reached through ..";
    EXPECT_TRUE(HostExists(parent + "/outside/y.qvlcommand")) << "reached through a link";

    // The folder named in another case is the folder itself while no such sibling exists.
    const ZTString mixed = Drive(parent + "/" + upper + "/m.qvlcommand");
    ASSERT_TRUE(written.WriteFile(InFolder("m.qvlcommand")));
    EXPECT_TRUE(IsInCommandFolder(mixed));
    Parameter p;
    ASSERT_TRUE(LoadCommandFile(p, mixed));
    EXPECT_FALSE(HostExists(host + "/m.qvlcommand"));
    // Once a sibling of that name exists, the name means the sibling, which lies outside.
    mkdir((parent + "/" + upper).c_str(), 0700);
    // The same path now writes into the new sibling, as an exact match of the name wins over one
    // that differs in case. The load must therefore leave the file there.
    ASSERT_TRUE(written.WriteFile(mixed));
    EXPECT_FALSE(IsInCommandFolder(mixed));
    ASSERT_TRUE(LoadCommandFile(p, mixed));
    EXPECT_TRUE(HostExists(parent + "/" + upper + "/m.qvlcommand"));
}

TEST_F(CommandFileTest, TheFolderIsMadeOnDemandAndTitlesNameTheirApplication) {
    EXPECT_FALSE(HostExists(Host(folder_)));
    // An empty argument yields the folder that the fixture configured, and the call creates the
    // directory as a side effect, which the checks before and after it show.
    EXPECT_EQ(GetCommandFolder(ZTString())->GetView(), folder_.GetView());
    EXPECT_TRUE(HostExists(Host(folder_))) << "made on demand";
    // The name must match up to the underscore, ignoring case. "velmora15x_1" starts with the
    // application's name but goes on with an x, so it belongs to another application; an empty
    // name matches nothing, not even "_1".
    EXPECT_TRUE(IsCommandFileOf(ZTString("velmora15"), ZTString("VELMORA15_20260101000000")));
    EXPECT_FALSE(IsCommandFileOf(ZTString("velmora15"), ZTString("velmora15x_1")));
    EXPECT_FALSE(IsCommandFileOf(ZTString(), ZTString("_1")));
    // A file in the folder's place: no folder.
    testkit::RemoveTree(Host(folder_));
    WriteHostFile(Host(folder_), "");
    EXPECT_FALSE(GetCommandFolder(ZTString()).has_value());
}

// ---- two senders at once ----

namespace {

// A sender: at each "go N" it writes one command whose caller key is its name and N, and answers the path.
QV_CHILD_MAIN(CommandSender) {
    // A child process shares none of the fixture's state, so it repeats the set-up with the same
    // names; otherwise the two senders would not meet in one folder.
    NeedNamedStrings();
    SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
    // Dereferenced without a check, which relies on the test having made sure the folder can be
    // created before it starts the children.
    const ZTString folder = *GetCommandFolder(ZTString());
    for (std::string line; !(line = testkit::ChildReceive()).empty();) {
        auto p = std::make_shared<Parameter>();
        // substr(3) drops "go ", so sender "one" answering "go 17" writes the caller key "one-17",
        // which lets the parent tell whose file it has read.
        p->SetCallerApplicationKey(ZTString((args.at(0) + "-" + line.substr(3)).c_str()));
        const ZTPathList written = WriteCommandFiles(folder, ZTString("velmora15"), {p});
        testkit::ChildSend(written.size() == 1 ? Narrow(*written[0]) : std::string("none"));
    }
    return 0;
}

} // namespace

TEST_F(CommandFileTest, TwoSendersInOneSecondEachGetTheirOwnFile) {
    ASSERT_TRUE(GetCommandFolder(ZTString()).has_value());
    testkit::ChildProcess one("CommandSender", {"one"}), two("CommandSender", {"two"});
    int lost = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string go = "go " + std::to_string(round);
        // Both senders get their signal before either answer is awaited, so their writes can
        // overlap. They write for the same application, usually within the same second, and would
        // choose the same file name if nothing kept them apart.
        one.Send(go);
        two.Send(go);
        const std::string paths[2] = {one.Expect(), two.Expect()};
        const char* names[2] = {"one", "two"};
        for (int i = 0; i < 2; ++i) {
            Parameter p;
            // A command counts as lost if nothing was written, if the file cannot be loaded, or if
            // it holds the other sender's key or an earlier round's. A successful load also
            // deletes the file, so the folder does not fill up over the rounds.
            if (paths[i] == "none" || !LoadCommandFile(p, ZTString(paths[i].c_str())) ||
                Narrow(p.GetCallerApplicationKey()) != std::string(names[i]) + "-" + std::to_string(round))
                ++lost;
        }
    }
    EXPECT_EQ(lost, 0) << "commands lost in 200 rounds";
    // An empty line ends the child's loop and lets it return 0.
    one.Send("");
    two.Send("");
    EXPECT_EQ(one.Wait(), 0);
    EXPECT_EQ(two.Wait(), 0);
}

// ---- sending to a sibling application ----

namespace {

// A sibling of the family: "name.exe" (which starts our "name") with its version record; the script
// records its arguments, one a line, then signals the FIFO beside it.
struct Sibling {
    std::string host;
    explicit Sibling(const std::string& name) : host(testkit::CurrentPrefix() + "/" + name) {
        // An empty file is enough for the .exe, because what gets run is the script of the same
        // name without the extension.
        WriteHostFile(host + ".exe", "");
        WriteHostFile(host + ".version", "ProductName=Sibling\nProductVersion=1.0\n");
        // $0 is the script's own path, so its output lands beside it. The arguments are written
        // before the FIFO is signalled; a reader that has seen the signal finds the argument file
        // complete.
        WriteHostFile(host, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\necho done > \"$0.fifo\"\n");
        chmod(host.c_str(), 0700);
        // The FIFO has to exist before the script runs: otherwise the shell's redirection would
        // create an ordinary file of that name and the signal would be no signal.
        mkfifo((host + ".fifo").c_str(), 0600);
    }
    // Its arguments once it ran; fails after a limit rather than hanging.
    std::vector<std::string> Arguments() {
        // A non-blocking open for reading succeeds even with no writer yet, so a sibling that
        // never starts cannot hang the test here. The script's own open for writing waits until
        // this end is open, so starting early does no harm.
        const int fd = open((host + ".fifo").c_str(), O_RDONLY | O_NONBLOCK);
        std::vector<std::string> args;
        if (fd < 0) return args;
        pollfd p{fd, POLLIN, 0};
        // Waits up to 30 seconds for the script; a result of 0 means the limit passed.
        const int ready = poll(&p, 1, 30000);
        close(fd);
        EXPECT_EQ(ready, 1) << "the sibling did not run";
        std::string text = ReadHostFile(host + ".args");
        // Cuts the text at newlines: "a\nb\n" gives "a" and "b". Text after the last newline would
        // be left out, but the script ends every argument with one.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            args.push_back(text.substr(start, end - start));
        return args;
    }
};

} // namespace

TEST_F(CommandFileTest, SendingWritesTheFilesAndStartsTheSiblingWithTheirPaths) {
    Sibling sibling("velmora");
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    // Registers the sibling by a text file whose AppPath is the drive form of the .exe path. The
    // registry is then opened on the same folder, written with colons instead of backslashes.
    WriteHostFile(Host(folder) + "/velmora15.txt", "\"AppPath\"=\"" + Narrow(Drive(sibling.host + ".exe")) + "\";");
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));

    // Stale files of this application (any letter case) go; others stay.
    CreateFolderTree(folder_);
    for (const char* stale : {"velmora15_1.qvlcommand", "VELMORA15_2.QVLCOMMAND", "brisel15_1.qvlcommand", "velmora15_3.txt"})
        WriteHostFile(Host(InFolder(stale)), "x");
    // 2026-03-04 05:06:07 UTC, and the clock stands still: both files get the same second.
    w32c::clock::EnableTestClock(1000000, 1772600767000);
    auto open = std::make_shared<Parameter>();
    open->SetOpenFilePath(ZTString("C:\\docs\\one.qvl"));
    auto exporting = std::make_shared<Parameter>();
    exporting->SetCommandType(Parameter::kExport);
    exporting->SetOutputFilePath(ZTString("C:\\docs\\two.png"));
    // The null entry in the middle is skipped: three entries produce two files, and the call still
    // succeeds.
    ASSERT_TRUE(SendDocumentCommands(VelmoraAppId(), {open, nullptr, exporting}));
    const auto args = sibling.Arguments();
    const std::string base = Narrow(folder_) + "\\velmora15_20260304050607";
    // With the clock stopped both names start with the same time stamp. The first file takes the
    // plain name, and the second finds it in use and gets "_0" added. The sibling receives them in
    // the order they were passed.
    EXPECT_EQ(args, (std::vector<std::string>{base + ".qvlcommand", base + "_0.qvlcommand"}));
    for (const char* gone : {"velmora15_1.qvlcommand", "VELMORA15_2.QVLCOMMAND"})
        EXPECT_FALSE(HostExists(Host(InFolder(gone)))) << gone;
    for (const char* kept : {"brisel15_1.qvlcommand", "velmora15_3.txt"}) EXPECT_TRUE(HostExists(Host(InFolder(kept)))) << kept;

    // The receiving side reads both and removes them from the folder.
    Parameter first, second;
    ASSERT_EQ(args.size(), 2u);
    ASSERT_TRUE(LoadCommandFile(first, ZTString(args[0].c_str())));
    ASSERT_TRUE(LoadCommandFile(second, ZTString(args[1].c_str())));
    EXPECT_EQ(first.GetOpenFilePath().GetView(), u"C:\\docs\\one.qvl");
    EXPECT_EQ(second.GetOutputFilePath().GetView(), u"C:\\docs\\two.png");
    EXPECT_FALSE(HostExists(Host(ZTString(args[0].c_str()))));

    // An application without a version (or not registered) gets nothing, after its stale files went.
    WriteHostFile(Host(InFolder("brisel15_9.qvlcommand")), "x");
    // The return value is false as there is no sibling to start, but the stale file vanishes
    // anyway, so the clean-up does not depend on finding the application.
    EXPECT_FALSE(SendOpenDocumentCommand(BriselAppId(), ZTString("C:\\a.qvl"), QuilvaneAppId()));
    EXPECT_FALSE(HostExists(Host(InFolder("brisel15_9.qvlcommand"))));
}

TEST_F(CommandFileTest, AnAppCommandReachesTheHubWithItsTextAndPath) {
    Sibling hub("quilvane");
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    WriteHostFile(Host(folder) + "/quilvane15.txt", "\"AppPath\"=\"" + Narrow(Drive(hub.host + ".exe")) + "\";");
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));

    // A non-zero result means the hub was found and started; the last check of this test gets 0
    // for an application with no registration.
    ASSERT_NE(SendAppCommand(QuilvaneAppId(), ZTString("QUILMaterialDetailOpen,7"), ZTString("C:\\mats\\one")), 0);
    // Waiting for the script also guarantees that the command file's path is known before it is
    // loaded and thereby deleted.
    const auto args = hub.Arguments();
    ASSERT_EQ(args.size(), 1u) << "one command file";
    Parameter received;
    ASSERT_TRUE(LoadCommandFile(received, ZTString(args[0].c_str())));
    EXPECT_EQ(received.GetCommandText().GetView(), u"QUILMaterialDetailOpen,7");
    EXPECT_EQ(received.GetOpenFilePath().GetView(), u"C:\\mats\\one");
    EXPECT_EQ(received.GetOpenFilePathKey().GetLength(), 36) << "a fresh uuid text beside the path";
    EXPECT_EQ(received.GetKind(), Parameter::kHubCommand);
    EXPECT_EQ(SendAppCommand(BriselAppId(), ZTString("QUILMaterialOpen"), ZTString("C:\\mats\\one")), 0)
        << "an application that is not registered";
}
