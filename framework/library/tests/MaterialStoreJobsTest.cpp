// The file job, the print order and the material download against the fake web service, on the real job
// thread and the real clock: what lands on disk, what the service received, and what is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/ZipWriter.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;
namespace fs = std::filesystem;

namespace {

// The token of the signed-in user. Publish writes the same text by hand as the owner of the seeded
// content, so the two have to change together.
constexpr const char* kToken = "tok-1";

// The jobs and the catalog classes take Windows paths, while std::filesystem and the streams here
// take Unix ones. Every path built from root goes through W on its way into the library, and a
// path that comes out of it goes back through U.
ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }
std::string U(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

// A second process that runs a material download on its own job controller until it is killed (args: the
// data root of the test, the resource folder, the content id, the folder name).
QV_CHILD_MAIN(material_download) {
    // The XML library, once for the process, as the program's start-up does.
    InitializeXml();
    // The child process shares no memory with the test, so it builds by hand what the fixture has:
    // the services, a message window, a job thread, the named strings, the locks and the models.
    // What it shares with the test is on disk, below the data root it is given.
    InstallPlatformServices();
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    CreateTimerList();
    apptest::TestMessageWindow window;
    window.runPostedHandlers = true;
    ZTJobThread::Create();
    // The same id as in the fixture's SetUp.
    SetUpTemporaryRoot(ZTString("{8C1E5A92-3D47-4B6F-A0E8-51F2C9B7D463}"));
    CreateNamedStrings();
    ZTResourceManager::Create(W(args.at(1)));
    SetUILocale(ZTString("ja"));
    SetLanguageCode(ZTString("jpn"));
    SetAuthToken(ZTString(kToken));
    const std::string root = args.at(0);
    SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
    dbtest::RegisterPlainSources();
    // The same name under which the test process registers its locks, so both processes speak of
    // the same ones.
    RegisterProcessLocks(ZTString("VANDREL"));
    SetCurrentCatalogVersion(ZTString("2.0.5"));
    // The child's own model and controller, wired as a set: the controller gets the model, the
    // list view gets it too, and the material model points at the database files and folders below
    // the shared root. The starters are installed before the first job is added.
    auto model = ZTJobManagementModel::Create();
    auto controller = ZTJobManagementController::Create();
    controller->SetModel(model);
    SetJobListModel(std::dynamic_pointer_cast<ZTJobManagementView>(controller->GetListView()), model);
    controller->SetMaterialManageModel(ZTMaterialManageModel::Create(
        W(root + "/mdb/CatalogMaterial.cmdb"), W(root + "/mdb/MaterialFolderTag.mfta"), W(root + "/Common"), W(root + "/Material")));
    InstallMaterialJobStarters();
    // An empty folder and update 0 ask for a new download, into a folder named by the last
    // argument. When no job is added the process leaves with 2 before it sends anything, so the
    // parent does not get its "started".
    if (!controller->AddMaterialDownloadJob(ZTString(), 0, ZTString(kToken), ZTString("42"), ZTString(args.at(2).c_str()),
                                            ZTString(), ZTString(args.at(3).c_str()), ZTString(), ZTString(), 0, 0, 0, 0))
        return 2;
    testkit::ChildSend("started");
    // The model was created a few lines above, so the job just added is the first one in it.
    auto job = model->GetJobAt(0);
    // Told once the files are being fetched.
    window.PumpUntil([&] { return job->GetProgressTotal() > 0 || job->ended.load() != 0; }, "the files", 120000);
    // The parent's signal to kill. The wait before it also stops when the job has ended, so a
    // download that fails early does not sit out the whole timeout; in that case the next message
    // tells how it ended.
    testkit::ChildSend("fetching");
    window.PumpUntil([&] { return job->ended.load() != 0; }, "the download", 120000);
    // Reached when the parent lets the child live to the end of the download. State and error text
    // are sent so that an unexpected end can be read in the parent's output.
    testkit::ChildSend("ended " + std::to_string(job->GetState()) + " " + U8(job->GetErrorText()));
    return 0;
}

class MaterialStoreJobs : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString("{8C1E5A92-3D47-4B6F-A0E8-51F2C9B7D463}"));
        server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        // Names the certificate file of the fake service before any job runs, because the
        // addresses handed to the jobs are https ones.
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        // Sign-in and server settings are state of the process. They are reset before the token is
        // set further down, and again in TearDown, so that no test starts with what another one
        // left.
        ResetSignInState();
        ResetServerConfiguration();
        const char* https = testkit::LoopbackServer::kHttps;
        // The service addresses are looked up as framework texts, so the fake is put in place by
        // replacing the texts. The %s takes the language: with the locale "ja" set below,
        // "/svc/%s/item" is requested as "/svc/ja/item", the path the tests count. The map is kept
        // as a member because MakeMaterialFolderTagStore writes the same texts into a resource
        // package.
        frameworkStrings = {{kContentCatalogAddressId, server->Url(https, "/svc/%s/catalog")},
                                          {kContentInfoAddressId, server->Url(https, "/svc/%s/info")},
                                          {kContentItemAddressId, server->Url(https, "/svc/%s/item")},
                                          {kPrintUploadAddressId, server->Url(https, "/print/%s/request")},
                                          {kMaterialUploadAddressId, server->Url(https, "/svc/%s/material/a")},
                                          {kMaterialUploadOtherAddressId, server->Url(https, "/svc/%s/material/b")},
                                          {kNotOwnPackageText, "Not yours."},
                                          {0x180085, "Downloads"},
                                          {0x18008C, "Store"}};
        nettest::InstallFrameworkStrings(frameworkStrings);
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        SetAuthToken(ZTString(kToken));
        // The root lies directly below the drive's top folder. Helper files such as post.json,
        // made.zip and the opener script go to root + "/..", outside the tree that the tests
        // search for leftovers. The tree is removed first, in case an aborted run left one.
        root = w32c::DriveC() + "/storejobs";
        fs::remove_all(root);
        // "Material" holds the installed packages, "mdb" the databases, "Downloads" is the target
        // of the file jobs, and "pkg" is a package with the folder a print order takes its project
        // file from.
        for (const char* d : {"/Material/Update", "/Material/UpdateCatalog", "/mdb", "/Downloads", "/pkg/output/print/data"})
            fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
        SetNamedString(MaterialUpdateFolder.Get(), W(root + "/Material/Update"));
        SetNamedString(MaterialUpdateCatalogFolder.Get(), W(root + "/Material/UpdateCatalog"));
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        // Held by the fixture and handed to the controller, so manage->GetManager() gives a test
        // the very manager the jobs work with.
        manage = ZTMaterialManageModel::Create(W(root + "/mdb/CatalogMaterial.cmdb"), W(root + "/mdb/MaterialFolderTag.mfta"),
                                               W(root + "/Common"), W(root + "/Material"));
        controller->SetMaterialManageModel(manage);
        InstallMaterialJobStarters();
        // The packages made by the helpers are written as version 2.0.2, below this one. TearDown
        // puts "1.0.0" back because the value outlives the fixture.
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        // The shell's opener records what it was asked to open.
        opened = root + "/../opened.txt";
        // The script appends to its record, so lines of an earlier test would be counted with
        // those of this one if the file stayed.
        fs::remove(opened);
        const std::string opener = root + "/../opener.sh";
        // The script writes its first argument as one line, so one opened folder is one line for
        // Opened to read. The stream is a temporary and is closed at the end of the statement,
        // before the file is made executable.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        setenv("QUILVANE_OPENER", opener.c_str(), 1);
    }
    // Takes down in the order of use: the controller with its jobs goes first, then the material
    // model, then the locks and database sources they worked with, and then the fake service. The
    // root is removed once nothing of the fixture holds its files any more.
    void TearDown() override {
        unsetenv("QUILVANE_OPENER");
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        controller.reset();
        manage.reset();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        server.reset();
        nettest::UninstallFrameworkStrings();
        fs::remove_all(root);
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    // Sends a JSON document to one of the fake's control addresses, over plain http. The body
    // travels in a file and not on the command line, so its size is not bound by the limit on
    // arguments. An error status makes urlopen raise, python exits with a failure and the
    // assertion reports which post it was. The assertion leaves this function alone; the calling
    // test goes on.
    void Post(const std::string& what, const std::string& json) {
        const std::string file = root + "/../post.json";
        std::ofstream(file, std::ios::binary) << json;
        const std::string url = server->Url(testkit::LoopbackServer::kHttp, "/fake/" + what);
        ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                         "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                         "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                         url, file}))
            << what;
    }
    // Serves bytes at a path of the fake; answers its https address.
    std::string Serve(const std::string& path, const std::string& bytes) {
        // The bytes go as base64 because a JSON text could not carry a zip archive unchanged.
        Post("static", "{\"path\": " + nettest::Json(path) + ", \"b64\": \"" + Base64(bytes) + "\"}");
        return server->Url(testkit::LoopbackServer::kHttps, path);
    }
    // A zip archive made by python's zipfile: entries "name" (a folder when it ends in "/") with text.
    std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
        // Each call writes over the same file, so the archive is given back as bytes. The entries
        // are stored without compression, python's default, which keeps the position of each byte
        // in the archive predictable.
        const std::string out = root + "/../made.zip";
        std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
        // A JSON string also reads as a Python string, so quotes, line breaks and backslashes come
        // through: the entry "..\back.txt" of the hostile archive arrives in the script with its
        // one backslash.
        for (const auto& [name, text] : entries) script += "z.writestr(" + nettest::Json(name) + "," + nettest::Json(text) + ")\n";
        script += "z.close()\n";
        EXPECT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c", script, out}));
        return ReadBytes(out);
    }
    // What the opener recorded, once it has recorded count lines (it runs on its own).
    std::vector<std::string> Opened(size_t count = 0) {
        // The wait calls Opened again without a count, which skips this branch and reads the file
        // once per look. Without a count the answer is what is recorded at that moment, and a
        // missing file gives no lines, which is how a test shows that nothing was opened.
        if (count)
            window->PumpUntil([&] { return Opened().size() >= count; }, "the opener", 20000);
        std::vector<std::string> lines;
        std::ifstream in(opened);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The newest job stands at the end of the model. The list must not be empty, and the call
    // belongs right after the add, before another job follows.
    std::shared_ptr<ZTJobInfo> Last() { return model->GetJobAt(model->GetCount() - 1); }
    // Waits for the end whatever it is: completed, failed and cancelled jobs all set the flag, so
    // the caller has to check the state afterwards. The window has to be pumped meanwhile; a plain
    // sleep would leave the messages of the job unhandled.
    void WaitEnded(const std::shared_ptr<ZTJobInfo>& job) {
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the job's end", 120000);
    }
    // Files below a folder whose name holds text.
    static std::vector<std::string> Named(const std::string& folder, const std::string& text) {
        // Looks at the last part of each path, at any depth. A folder that does not exist gives an
        // empty list, so a test for "nothing left" passes without one; check for the folder
        // separately where it has to be there.
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename().string().find(text) != std::string::npos) out.push_back(e.path().string());
        return out;
    }
    // Counts the captured requests whose path starts with the prefix. "/svc/ja/material" therefore
    // counts both "/svc/ja/material/a" and "/svc/ja/material/b", and "/print/" every print
    // request. The count runs from the start of the test, so a test with several jobs has to
    // compare with an earlier count.
    size_t Requests(const std::string& prefix) {
        size_t n = 0;
        for (const auto& c : server->Captures()) n += c.path.rfind(prefix, 0) == 0;
        return n;
    }

    // A store package: its catalog and info documents as the services answer them, and its files by id.
    struct SStorePackage {
        std::string uuid, catalog, info;
        std::vector<std::string> items;
        // Both are keyed by the file reference's id; the paths are relative ones as the catalog
        // writes them, with backslashes. An id that only a shape adds gets bytes but no path, so
        // looking it up in pathOfId with at() would throw.
        std::map<std::string, std::string> bytesOfId, pathOfId;
    };
    // Changes the catalog of a store package made in the folder given before it is published.
    using StoreShape = std::function<void(ZTCatalogData& catalog, const std::string& folder)>;
    // With hubData, the catalog names hub data of its own among its files; shape, when given, changes the
    // catalog once its files are taken, and the service gives "shaped bytes" for an id only it names.
    SStorePackage MakeStorePackage(int n, int32_t typeCode, int items, bool hubData = false,
                                   const StoreShape& shape = nullptr) {
        // Builds the package on disk below "make", reads everything the service needs into memory
        // and deletes the folder. The ids are derived from n and the item's index, so a test knows
        // them beforehand and packages with different n do not collide.
        SStorePackage p;
        char uuid[40];
        // For n = 15 this gives 1111000f-aaaa-4bbb-8ccc-00000000000f: 36 characters, which the
        // buffer of 40 holds with its end. The first block keeps its width for n up to 0xffff.
        std::snprintf(uuid, sizeof uuid, "1111%04x-aaaa-4bbb-8ccc-%012x", n, n);
        p.uuid = uuid;
        const std::string dir = root + "/make/" + p.uuid;
        fs::create_directories(dir);
        ZTCatalogData d;
        EXPECT_TRUE(d.CreateCatalog(W(dir), ZTString(uuid), typeCode, ZTString("Pack"), ZTString("2.0.2")));
        Q4TCatalogGroup* group = d.AddGroup(nullptr, ZTString("Group"), ZTString("material"), false);
        // The package's own id with its first digit replaced, so 1111000f... becomes 6111000f...:
        // fixed for each package and different from the id of the package.
        group->uuid = ZTString((std::string("6") + (p.uuid.c_str() + 1)).c_str());
        for (int i = 0; i < items; ++i) {
            Q4TCatalogItem* item = d.AddItem(group, ZTString(("Item " + std::to_string(i)).c_str()), ZTString("tone"), false);
            char id[40];
            // The second item (i = 1) of package 3 gets 22220003-aaaa-4bbb-8ccc-000000000001. The
            // id replaces the one AddItem gave, so that selections and lookups in the tests can
            // name the item.
            std::snprintf(id, sizeof id, "2222%04x-aaaa-4bbb-8ccc-%012x", n, i);
            item->uuid = ZTString(id);
            p.items.push_back(id);
            const std::string name = "data" + std::to_string(i) + ".bin";
            // The text holds the item's id, so no two files are alike and one installed under
            // another's name is noticed. The stream closes at the end of the statement, so the
            // file is complete when the reference to it is added.
            std::ofstream(dir + "/" + name) << "bytes of " << id;
            EXPECT_EQ(d.AddFileRefs(item, 0, packagetest::List({(".\\" + name).c_str()}), 0), 1);
        }
        if (hubData) {
            SCatalogInfo facts;
            EXPECT_EQ(InitCatalogInfo(facts), 1);
            EXPECT_EQ(d.ReadCatalogInfo(facts, ZTString()), 1);
            // The package gets a catalog info of its own with a material kind filled in; writing
            // it is what gives the package its hub data. Done before the save and before the file
            // list is taken, so that the hub data is published like the other files.
            facts.materialKind = std::make_shared<ZTString>(u"tone");
            EXPECT_EQ(d.WriteCatalogInfo(facts, ZTString()), 1);
        }
        EXPECT_TRUE(d.Save());
        // Two lists taken from the same tree with the same arguments, so entry i of one belongs to
        // entry i of the other. The bytes are read back from disk under the resolved path, which
        // covers files the library wrote itself as well as the data files made above.
        auto ids = std::make_shared<ZTStringList>(), paths = std::make_shared<ZTStringList>();
        EXPECT_EQ(d.CollectFileRefIdsInTree(ids, nullptr, 5), 1);
        EXPECT_EQ(d.CollectFileRefsInTree(paths, nullptr, 5), 1);
        for (size_t i = 0; i < ids->size() && i < paths->size(); ++i) {
            ZTString full;
            ResolveRelativePathInside(full, *(*paths)[i], W(dir));
            p.bytesOfId[U8(*(*ids)[i])] = ReadBytes(U(full));
            p.pathOfId[U8(*(*ids)[i])] = U8(*(*paths)[i]);
        }
        if (shape) {
            // The shape changes the catalog in memory, and the published document is read from
            // disk further down. Without the second save the service would hand out the catalog as
            // it was before.
            shape(d, dir);
            EXPECT_TRUE(d.Save());
            for (const auto& [id, entry] : packagetest::FilesTableOf(d)->entries)
                if (!p.bytesOfId.count(U8(id))) p.bytesOfId[U8(id)] = "shaped bytes";
        }
        p.catalog = ReadBytes(dir + "/catalog.xml");
        p.info = ReadBytes(dir + "/info.xml");
        // The information service's reply is the document itself, marked as a success.
        const size_t end = p.info.find('>', p.info.find("<", p.info.find("?>") + 2));
        // Adds the attribute to the first tag after the XML declaration. With a root of <info
        // a="1"> the result is <info a="1" errno="0">, and a closed <info/> becomes <info
        // errno="0"/>, since the text then goes in before the slash. The search takes the first >
        // for the end of the tag, so no attribute value before it may contain one.
        if (end != std::string::npos) p.info.insert(p.info.at(end - 1) == '/' ? end - 1 : end, " errno=\"0\"");
        // From here on the package exists in the returned strings alone, so a file found later
        // under the root was put there by a job.
        fs::remove_all(this->root + "/make");
        return p;
    }
    // Puts the package into the fake as content "c<n>" (the first seeded content is c1).
    void Publish(const SStorePackage& p) {
        // The fake takes the files as one JSON object from id to bytes; the comma goes before each
        // entry but the first. A package without files gives an empty object.
        std::string files;
        for (const auto& [id, bytes] : p.bytesOfId)
            files += (files.empty() ? "" : ",") + nettest::Json(id) + ": {\"b64\": \"" + Base64(bytes) + "\"}";
        Post("seed", "{\"owner\": \"tok-1\", \"contents\": [{\"key\": " + nettest::Json(p.uuid) +
                         ", \"name\": \"Pack\", \"catalog_b64\": \"" + Base64(p.catalog) + "\", \"info_b64\": \"" +
                         Base64(p.info) + "\", \"files\": {" + files + "}}]}");
    }
    // A store package made and put into the fake.
    SStorePackage PublishStorePackage(int n, int32_t typeCode, int items, bool hubData = false,
                                      const StoreShape& shape = nullptr) {
        SStorePackage p = MakeStorePackage(n, typeCode, items, hubData, shape);
        Publish(p);
        return p;
    }
    // Asks the catalog database from outside the program, so the answer shows what is committed on
    // disk. The text comes as the tool prints it: a newline at the end of each row and a bar
    // between columns, such as "1\n" or "3|3\n".
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(root + "/mdb/CatalogMaterial.cmdb", sql + "\n"); }
    // An empty folder with update 0 asks for a new package; an installed package's folder with
    // update 1 asks for an update over it. The selection lists item ids in braces with commas
    // between them, and an empty one takes the whole package. The answer tells whether a job was
    // added, not how it went.
    bool AddDownload(const std::string& folder, int32_t update, const std::string& contentId, const std::string& folderName,
                     const std::string& selection = "") {
        return controller->AddMaterialDownloadJob(folder.empty() ? ZTString() : W(folder), update, ZTString(kToken),
                                                  ZTString("42"), ZTString(contentId.c_str()), ZTString(),
                                                  ZTString(folderName.c_str()), ZTString(selection.c_str()), ZTString(), 0,
                                                  0, 0, 0);
    }
    // A download of content "c1" into a new folder of that name (with update 1, over the folder) added and
    // waited for: a failure naming the job's state and error text unless it completed.
    ::testing::AssertionResult DownloadCompletes(const std::string& name, const std::string& folder = "", int32_t update = 0,
                                                 const std::string& selection = "") {
        // Asks for content "c1", the first package seeded into the fake, so a test that publishes
        // more than one has to seed the one it means first. The result can be asserted or kept as
        // a plain bool where a failing download is an accepted outcome.
        if (!AddDownload(folder, update, "c1", name, selection))
            return ::testing::AssertionFailure() << "no download job was added for " << name;
        const auto job = Last();
        WaitEnded(job);
        // A cancelled job counts as a failure here as well, and the state in the message tells the
        // two apart.
        if (job->GetState() != kJobCompleted)
            return ::testing::AssertionFailure() << "the download of " << name << " ended in state " << job->GetState()
                                                 << ": " << U8(job->GetErrorText());
        return ::testing::AssertionSuccess();
    }
    // The package folder a new download made under the material root.
    std::string NewFolder(const std::string& name) {
        // The job chooses where below the material root the folder goes, so it is searched by name
        // at any depth. The first match is returned and an empty text when there is none; callers
        // that expect a folder have to check for that before they build paths from it.
        for (const auto& e : fs::recursive_directory_iterator(root + "/Material"))
            if (e.is_directory() && e.path().filename() == name) return e.path().string();
        return "";
    }

    // A package of the library under the material root, of an owner and published under a content id (0:
    // never); answers its item's uuid.
    std::string MakeLocalPackage(const std::string& dir, int n, int32_t owner, int32_t contentId) {
        // Made in two passes: the first writes catalog, item and data file and lets go of the
        // package at the end of its block, the second opens the saved package and fills in owner
        // and content id.
        fs::create_directories(dir);
        char uuid[40], item[40];
        std::snprintf(uuid, sizeof uuid, "3333%04x-aaaa-4bbb-8ccc-%012x", n, n);
        std::snprintf(item, sizeof item, "4444%04x-aaaa-4bbb-8ccc-%012x", n, n);
        {
            ZTCatalogData d;
            EXPECT_TRUE(d.CreateCatalog(W(dir), ZTString(uuid), 0, ZTString("Mine"), ZTString("2.0.2")));
            Q4TCatalogGroup* group = d.AddGroup(nullptr, ZTString("Group"), ZTString("material"), false);
            Q4TCatalogItem* it = d.AddItem(group, ZTString("Item"), ZTString("tone"), false);
            it->uuid = ZTString(item);
            std::ofstream(dir + "/data.bin") << "my own data " << n;
            EXPECT_EQ(d.AddFileRefs(it, 0, packagetest::List({".\\data.bin"}), 0), 1);
            EXPECT_TRUE(d.Save());
        }
        ZTCatalogData d;
        const ZTString f = W(dir);
        EXPECT_EQ(d.Open(&f, 1, ZTString()), 1);
        SCatalogInfo info;
        EXPECT_EQ(InitCatalogInfo(info), 1);
        EXPECT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        // 42 is the user id AddDownload and AddUpload hand to their jobs, so an owner of 42 is the
        // user, and 99 in the tests is somebody else. An owner of 0 goes with a package that was
        // not sent yet.
        info.userId = owner;
        info.contentId = contentId;
        EXPECT_EQ(d.WriteCatalogInfo(info, ZTString()), 1);
        // Owner and content id stand in two places, the catalog info and the catalog's root
        // element. Both get the same values, so the package does not contradict itself whichever
        // of them is read.
        d.GetCatalogElement()->userId = ZTString(std::to_string(owner).c_str());
        d.GetCatalogElement()->contentId = ZTString(std::to_string(contentId).c_str());
        EXPECT_TRUE(d.Save());
        return item;
    }
    // The service answers the package's own documents when asked for the content's catalog and info.
    void AnswerDocumentsOf(const std::string& dir) {
        // Reads the documents as they are at this moment, so the package has to be complete before
        // the call. The success mark is added to the root tag in the same way as in
        // MakeStorePackage.
        std::string info = ReadBytes(dir + "/info.xml");
        const size_t end = info.find('>', info.find("<", info.find("?>") + 2));
        info.insert(info.at(end - 1) == '/' ? end - 1 : end, " errno=\"0\"");
        // Kept without the outer braces, so that a test can join a route of its own to these two
        // and set them all in one call.
        documentRoutes = "\"/svc/ja/catalog\": {\"responses\": [{\"body\": " + nettest::Json(ReadBytes(dir + "/catalog.xml")) +
                         "}]}, \"/svc/ja/info\": {\"responses\": [{\"body\": " + nettest::Json(info) + "}]}";
        server->SetRoutes("{" + documentRoutes + "}");
    }
    // A content id of "0" sends the package as new content, which the service receives at
    // "material/a"; a real one such as "77" sends a replacement, which goes to "material/b".
    bool AddUpload(const std::string& dir, const std::string& item, const std::string& contentId,
                   const ZTHTTPFilePartMap& parts = {}) {
        // Names and values are parallel lists: the value at an index belongs to the name at the
        // same index. The pair here arrives in the form data as the field "name" with the text
        // "Mine".
        std::vector<std::shared_ptr<ZTString>> names{std::make_shared<ZTString>(u"name")};
        std::vector<std::shared_ptr<ZTString>> values{std::make_shared<ZTString>(u"Mine")};
        return controller->AddMaterialUploadJob(W(dir), ZTString("Mine"), ZTString(kToken), ZTString(contentId.c_str()),
                                                ZTString(item.c_str()), ZTString("42"), ZTString(), ZTString(), names,
                                                values, parts);
    }
    // The material's Uploaded flag, as its marker in the package shows it.
    static std::string UploadedFlag(const std::string& dir) { return fs::exists(dir + "/uploaded2.dat") ? "1\n" : "0\n"; }

    // The framework's own package with the fixture's texts in place of its own, so that the default
    // folder-tag tree (titles and pictures) can be built; then the store holding that tree.
    void MakeMaterialFolderTagStore() {
        // Copies the resources and works on the copy. The ids are compared as numbers, so
        // "0x18008C" and "0x18008c" are the same text. Every strings file loses its line for an
        // overridden id, whatever the language, and the new lines go into the common file, so that
        // each of these ids ends up with one definition.
        std::string script = R"PY(
import os, re, shutil, sys
source, target, overrides = sys.argv[1], sys.argv[2], sys.argv[3:]
ids = {int(o.split(" = ", 1)[0], 16) for o in overrides}
shutil.rmtree(target, ignore_errors=True)
shutil.copytree(source, target)
for folder, _, files in os.walk(target):
    for name in files:
        if not name.endswith("strings.txt"): continue
        path = os.path.join(folder, name)
        kept = [l for l in open(path, encoding="utf-8").read().split("\n")
                if not (re.match(r"0x[0-9A-Fa-f]+ = ", l) and int(l.split(" = ", 1)[0], 16) in ids)]
        if folder == os.path.join(target, "common") and name == "strings.txt": kept += overrides
        open(path, "w", encoding="utf-8").write("\n".join(kept) + "\n")
)PY";
        // Both folders lie under the prefix of the current test, so neither the program's
        // resources nor another test sees the changed texts.
        const std::string copy = testkit::CurrentPrefix() + "/framework-src", packages = testkit::CurrentPrefix() + "/resource";
        std::vector<std::string> command{"/usr/bin/python3", "-c", script,
                                         std::string(QV_LIBRARY_TESTS_DIR) + "/../../../resources/framework", copy};
        char id[32];
        for (const auto& [k, v] : frameworkStrings) {
            // Gives the form the script splits at " = ": the key 0x180085 becomes "0x180085 =
            // Downloads".
            std::snprintf(id, sizeof id, "0x%X = ", k);
            command.push_back(id + v);
        }
        ASSERT_TRUE(testkit::RunProgram(command));
        ASSERT_TRUE(testkit::RunProgram({testkit::TestProgramFolder() + "/respack", copy, packages}));
        // The old manager goes before the new one is created on the packed folder. The default
        // trees take their titles and pictures from the resources, so they are built after this
        // change and not before.
        DestroyResourceManager();
        ZTResourceManager::Create(W(packages));
        InstallResourceImageServices();
        const std::shared_ptr<ZTMaterialManager> manager = manage->GetManager();
        ZTFolderTagTrees defaults;
        BuildDefaultMaterialFolderTagTrees(defaults);
        // Sets the trees in the manager; the sync after it brings them into the store file, where
        // the tests look for them with sqlite.
        manager->SetFolderTagTrees(defaults);
        SyncMaterialFolderTagTrees(manager, false, true);
    }

    // Downloads a new catalog of catalogs with count items (content "c1", folder "pack-<n>"), counting the
    // folder-tags-created events; answers the facts its items were installed with.
    std::vector<SCatalogInfo> InstallCollection(int n, int count, int& created) {
        // Type code 1 makes the catalog of catalogs. The slot is connected after the package is
        // published and taken off right after the download, so the count covers this one download.
        // It writes into the caller's variable, which has to outlive the connection.
        const SStorePackage p = PublishStorePackage(n, 1, count);
        created = 0;
        ZTEventSlot slot([&](ZTEvent&) -> uint32_t { return ++created, 0; });
        auto connection = controller->GetEventSender().ConnectKind(slot, DownloadFolderTagsCreatedEvent.Get());
        const std::string name = "pack-" + std::to_string(n);
        std::vector<SCatalogInfo> out;
        EXPECT_TRUE(DownloadCompletes(name));
        connection.disconnect();
        ZTCatalogData d;
        const ZTString f = W(NewFolder(name));
        auto items = std::make_shared<ZTStringList>();
        // A function with a return value cannot use the fatal assertions, so the failure is added
        // by hand and the list comes back empty. Callers check its size before they look inside.
        if (d.Open(&f, 1, ZTString()) != 1 || !d.ListItemFolders(items, 0)) {
            ADD_FAILURE() << "no catalog of " << name;
            return out;
        }
        for (const auto& item : *items) {
            // An item whose facts cannot be read is left out, so the size of the answer also tells
            // whether all of them were readable.
            SCatalogInfo info;
            if (InitCatalogInfo(info) == 1 && d.ReadCatalogInfo(info, *item) == 1) out.push_back(info);
        }
        return out;
    }

    // Texts the framework looks up by id: the service addresses and the two folder titles
    // "Downloads" and "Store".
    std::map<uint32_t, std::string> frameworkStrings;
    std::string documentRoutes;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::shared_ptr<ZTMaterialManageModel> manage;
    // Unix paths. The opener's record lies beside the root and not in it, so it is not taken for
    // something a job left.
    std::string root, opened;
};

// ---- The file job ----

TEST_F(MaterialStoreJobs, AZipIsDownloadedWholeExtractedAndItsFolderOpened) {
    // "top.txt" stands next to the folder "visible", so the test can tell which folder was opened:
    // the recorded path has to contain both "pack_0" and "visible".
    const std::string url = Serve("/dl/pack.zip", Zip({{"top.txt", "t"}, {"visible/a.txt", "a"}, {"visible/b/c.txt", "c"}}));
    // A folder of the archive's title stands there already: the next free name is taken.
    fs::create_directories(root + "/Downloads/pack");
    ASSERT_TRUE(controller->CanAddFileJob(ZTString(url.c_str())));
    // The last two arguments ask for the archive to be extracted and for the result to be opened.
    ASSERT_TRUE(controller->AddFileJob(W(root + "/Downloads/pack.zip"), ZTString(url.c_str()), 1, 1));
    auto job = Last();
    // Looked at before the window is pumped, while the job is still there: an address that is
    // being downloaded is refused a second time and taken again once the job has ended.
    EXPECT_FALSE(controller->CanAddFileJob(ZTString(url.c_str())));
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(root + "/Downloads/pack_0/visible/b/c.txt"), "c");
    // Extraction keeps the archive itself.
    EXPECT_TRUE(fs::exists(root + "/Downloads/pack.zip"));
    const auto opened = Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("pack_0"), std::string::npos) << opened[0];
    EXPECT_NE(opened[0].find("visible"), std::string::npos) << opened[0];
    EXPECT_TRUE(Named(root + "/Downloads", ".saving").empty());
    EXPECT_TRUE(controller->CanAddFileJob(ZTString(url.c_str())));
}

TEST_F(MaterialStoreJobs, ArchivesThatCannotGiveAFolderFailAndWriteNothingOutside) {
    // Stored, this archive is 4112 bytes: 37 for the entry's header and name, 4000 of data and 75
    // for the directory and its end. The changed byte at 4112 / 3 = 1370 therefore lies inside the
    // data. The structure stays readable and the checksum no longer fits.
    std::string damaged = Zip({{"d/x.txt", std::string(4000, 'x')}});
    damaged[damaged.size() / 3] ^= 0x55;
    // Four ways to fail after a good download: bytes that are no archive, one with a wrong
    // checksum, a sound one with files but no folder at its top, and one whose entries climb out
    // with "..", an absolute path or a backslash.
    struct SCase {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.zip", "this is not an archive"},
        {"damaged.zip", damaged},
        {"files.zip", Zip({{"a.txt", "a"}, {"b.txt", "b"}})},
        {"hostile.zip", Zip({{"../../escaped.txt", "e"}, {"/abs.txt", "e"}, {"..\\back.txt", "e"}})},
    };
    for (const auto& c : cases) {
        const std::string url = Serve(std::string("/dl/") + c.name, c.bytes);
        ASSERT_TRUE(controller->AddFileJob(W(root + "/Downloads/" + c.name), ZTString(url.c_str()), 1, 1));
        auto job = Last();
        WaitEnded(job);
        EXPECT_EQ(job->GetState(), kJobFailed) << c.name;
        // The failed job's download is removed with it.
        EXPECT_FALSE(fs::exists(root + "/Downloads/" + c.name)) << c.name;
    }
    // Where "../../escaped.txt" would land: from a folder made inside "Downloads" it reaches the
    // root, and from "Downloads" itself the top of the drive. Both are looked at, since the test
    // does not fix where the extraction starts from.
    EXPECT_FALSE(fs::exists(root + "/escaped.txt"));
    EXPECT_FALSE(fs::exists(root + "/Downloads/../escaped.txt"));
    EXPECT_FALSE(fs::exists(w32c::DriveC() + "/escaped.txt"));
    EXPECT_TRUE(Opened().empty());
}

TEST_F(MaterialStoreJobs, APausedFileJobResumesWhereItStopped) {
    const std::string url = Serve("/dl/slow.zip", Zip({{"folder/a.txt", std::string(2000, 'a')}}));
    // The fake answers with the file itself but waits 300 ms first, so the job is still
    // downloading when the state is read and the pause button is pressed.
    server->SetRoutes(R"({"/dl/slow.zip": {"responses": [{"service": true, "delay_ms": 300}]}})");
    ASSERT_TRUE(controller->AddFileJob(W(root + "/Downloads/slow.zip"), ZTString(url.c_str()), 1, 0));
    auto job = Last();
    ASSERT_EQ(job->GetState(), kJobDownloading);
    Press(JobPauseButtonEvent, 0);
    EXPECT_EQ(job->GetState(), kJobPaused);
    // The download goes on; its completion leaves the job paused and reports it.
    int pausedReports = 0;
    // Counts the reports that come while the job is paused and has its one file done, so a report
    // from before the end of the download does not satisfy the wait.
    ZTEventSlot slot([&](ZTEvent&) -> uint32_t {
        pausedReports += job->GetState() == kJobPaused && job->GetProgressDone() == 1;
        return 0;
    });
    auto connection = controller->GetEventSender().ConnectKind(slot, JobProgressEvent.Get());
    window->PumpUntil([&] { return pausedReports > 0; }, "the paused download's end", 60000);
    connection.disconnect();
    EXPECT_EQ(job->GetState(), kJobPaused);
    // The extraction is the step that the pause holds back: the archive has arrived but nothing
    // has been unpacked.
    EXPECT_FALSE(fs::exists(root + "/Downloads/slow/folder/a.txt"));
    // The same button resumes a paused job.
    Press(JobPauseButtonEvent, 0);
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(root + "/Downloads/slow/folder/a.txt"), std::string(2000, 'a'));
    // Still one request after the resume, so the file fetched during the pause was used and not
    // asked for again.
    EXPECT_EQ(Requests("/dl/slow.zip"), 1u);
}

TEST_F(MaterialStoreJobs, WithoutExtractionTheDownloadsFolderIsOpened) {
    const std::string url = Serve("/dl/notes.txt", "plain text");
    ASSERT_TRUE(controller->AddFileJob(W(root + "/Downloads/notes.txt"), ZTString(url.c_str()), 0, 1));
    auto job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(root + "/Downloads/notes.txt"), "plain text");
    const auto opened = Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("Downloads"), std::string::npos);
    // Asked to extract, the same file fails.
    ASSERT_TRUE(controller->AddFileJob(W(root + "/Downloads/notes2.txt"), ZTString(url.c_str()), 1, 1));
    job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
}

// ---- The print order ----

TEST_F(MaterialStoreJobs, APrintOrderIsSentInPartsThatTheServiceReassembles) {
    // Stored, the archive is the file plus its zip records: sizes that land on both sides of one part.
    const std::string probe = root + "/pkg/output/print/data/probe.cwp";
    std::ofstream(probe) << "x";
    ZTStringList one;
    one.push_back(std::make_shared<ZTString>(W(probe)));
    ZipPaths(W(root + "/../probe.zip"), one);
    const uint64_t overhead = fs::file_size(root + "/../probe.zip") - 1;
    fs::remove(probe);
    // Deflated data of random bytes does not shrink: write bytes python draws, then measure the archive.
    struct SCase {
        // The size wanted for the whole archive, not for the file inside it. An archive of exactly
        // one part goes in one piece, and one more byte makes a second part.
        uint64_t archiveTarget;
        int parts;
    } cases[] = {{kPrintPartSize, 1}, {kPrintPartSize + 1, 2}};
    for (const auto& c : cases) {
        (void)overhead;
        // Emptied for each case, so that the project file of the case is the one file the order
        // finds.
        fs::remove_all(root + "/pkg/output/print/data");
        fs::create_directories(root + "/pkg/output/print/data");
        const std::string file = root + "/pkg/output/print/data/book.cwp";
        // Grow the file until the archive has exactly the size wanted.
        uint64_t size = c.archiveTarget > 400 ? c.archiveTarget - 400 : 1;
        std::string archiveBytes;
        for (int tries = 0; tries < 8; ++tries) {
            ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                             "import sys,random;random.seed(7);open(sys.argv[1],'wb').write(random.randbytes(int(sys.argv[2])))",
                                             file, std::to_string(size)}));
            const std::string made = root + "/../measure.zip";
            // The archive is made anew for each try, so the size measured belongs to the file just
            // written.
            fs::remove(made);
            ZTStringList list;
            list.push_back(std::make_shared<ZTString>(W(file)));
            ZipPaths(W(made), list);
            const uint64_t got = fs::file_size(made);
            if (got == c.archiveTarget) break;
            // Corrects the file by what the archive is off. If the archive comes out 150 bytes
            // short, the file grows by 150 and the next try hits the target as long as the records
            // keep their size. The target is added before the measured size is taken off, so the
            // unsigned sum does not drop below zero when the archive is too big.
            size = size + c.archiveTarget - got;
        }
        ASSERT_TRUE(controller->AddPrintOrderJob(W(root + "/pkg"), ZTString("Book"), ZTString(kToken)));
        auto job = Last();
        WaitEnded(job);
        ASSERT_EQ(job->GetState(), kJobCompleted) << c.archiveTarget << " " << Requests("/print/ja/request") << " "
                                                   << Requests("/print/upload") << " " << fs::file_size(file);
        // The job's own count of the parts; the service's side is looked at next.
        EXPECT_EQ(job->print->partCount, c.parts);
        // The service put the parts back together into the archive it was announced.
        const std::string requestFile = server->DataFolder();
        bool found = false;
        for (const auto& e : fs::directory_iterator(requestFile)) {
            if (e.path().filename().string().rfind("print-", 0) != 0) continue;
            const std::string text = ReadBytes(e.path().string());
            // The comma belongs to the search: without it a size of 12 would also be found in 123.
            if (text.find("\"size\": " + std::to_string(c.archiveTarget) + ",") != std::string::npos) found = true;
        }
        EXPECT_TRUE(found) << c.archiveTarget;
        // The marker of a running job has to be gone from the package once the order is complete.
        EXPECT_FALSE(fs::exists(root + "/pkg/runningjob"));
    }
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    for (const auto& e : fs::directory_iterator(U(temporary))) {
        const std::string name = e.path().filename().string();
        // Recognises names that begin like a uuid, with dashes after 8 and after 4 more
        // characters, and that are longer than the 36 characters of a bare one, so a uuid with
        // something appended.
        EXPECT_FALSE(name.size() > 36 && name[8] == '-' && name[13] == '-') << "left in the temporary folder: " << name;
    }
}

TEST_F(MaterialStoreJobs, APrintOrderWithoutItsFileFailsBeforeAnythingIsSent) {
    fs::remove_all(root + "/pkg/output/print/data");
    ASSERT_TRUE(controller->AddPrintOrderJob(W(root + "/pkg"), ZTString("Empty"), ZTString(kToken)));
    auto job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    // The prefix covers the announcement and the upload of the parts, so neither was sent.
    EXPECT_EQ(Requests("/print/"), 0u);
    // A project file outside the package is not sent either.
    fs::create_directories(root + "/elsewhere");
    std::ofstream(root + "/elsewhere/x.cwp") << "secret";
    fs::create_directories(root + "/pkg/output/print/data");
    // The link's own path lies inside the package, in the very folder the order reads, while the
    // file it leads to lies outside. A check of the name alone would let it through.
    fs::create_symlink(root + "/elsewhere/x.cwp", root + "/pkg/output/print/data/x.cwp");
    ASSERT_TRUE(controller->AddPrintOrderJob(W(root + "/pkg"), ZTString("Other"), ZTString(kToken)));
    job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    // The count covers both orders of this test, so zero says that the second one sent nothing
    // either.
    EXPECT_EQ(Requests("/print/"), 0u);
}

// ---- The material download ----

TEST_F(MaterialStoreJobs, ANewPackageIsDownloadedInstalledAndRegistered) {
    // Type code 0 makes a plain package: its three items belong to one material.
    const SStorePackage p = PublishStorePackage(1, 0, 3);
    ASSERT_TRUE(DownloadCompletes("pack-1"));
    const std::string folder = NewFolder("pack-1");
    ASSERT_FALSE(folder.empty());
    for (const auto& [id, bytes] : p.bytesOfId) {
        ZTString full;
        // The catalog's paths are relative and use backslashes, so they are resolved against the
        // installed folder before the bytes are compared.
        ResolveRelativePathInside(full, ZTString(p.pathOfId.at(id).c_str()), W(folder));
        EXPECT_EQ(ReadBytes(U(full)), bytes) << id;
    }
    EXPECT_FALSE(fs::exists(folder + "/runningjob"));
    EXPECT_TRUE(Named(root + "/Material", ".saving").empty());
    // One request per file.
    EXPECT_EQ(Requests("/svc/ja/item"), p.bytesOfId.size());
    // A plain package is one row however many items it has; compare the catalog of catalogs below,
    // which takes a row for itself and one for each item.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier WHERE CatalogUuid = '" + p.uuid + "';"), "1\n");
    // The package carries the download folder tag with its second level.
    ZTCatalogData d;
    const ZTString f = W(folder);
    ASSERT_EQ(d.Open(&f, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_EQ(InitCatalogInfo(info), 1);
    ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
    ASSERT_TRUE(info.folderTags);
    ASSERT_EQ(info.folderTags->size(), 1u);
    // The two levels are the framework texts 0x180085 and 0x18008C set by the fixture, joined with
    // a colon.
    EXPECT_EQ(U8(*info.folderTags->front()), "Downloads:Store");
    EXPECT_TRUE(fs::exists(folder + "/downloaded.dat"));
}

// The fixture above with one reference shape as its parameter; each shape runs as a test of its
// own.
class MaterialInstallShapeTest : public MaterialStoreJobs,
                                 public ::testing::WithParamInterface<testkit::SReferenceShape> {};

// A package whose catalog holds a reference of each shape is installed: the install writes nothing outside
// the package, and calls the material downloaded whole only when every file its catalog names is there.
TEST_P(MaterialInstallShapeTest, ADownloadIsCalledWholeOnlyWhenWhatItsCatalogNamesIsThere) {
    // The shape is applied after the package's real files were taken, so the service can still
    // answer every id the catalog names. The first item gets the shaped reference and the second
    // is the neighbour it is placed beside. The folder above the package, root + "/make", stands
    // for the outside.
    PublishStorePackage(1, 0, 2, false, [&](ZTCatalogData& d, const std::string& folder) {
        ZTCatalogElementList items;
        d.CollectItems(items, nullptr);
        ASSERT_EQ(items.size(), 2u);
        packagetest::AddShapedRefBeside(d, items[0], GetParam().shape, items[1], root + "/make", folder);
    });
    // Either outcome is accepted. That nothing was written outside the package is checked in both
    // cases; the rule about being whole applies to a download that says it completed.
    const bool completed = DownloadCompletes("pack-1");
    EXPECT_FALSE(packagetest::WrittenOutside(root + "/Material")) << "written outside the package";
    if (!completed) return;
    packagetest::ExpectInstalledWholeOnlyWhenNamedIsThere(NewFolder("pack-1"), GetParam().namesFileThere);
}

// Runs the case once for each shape of the shared list, so a shape added there is tried here
// without a change.
INSTANTIATE_TEST_SUITE_P(Shapes, MaterialInstallShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

TEST_F(MaterialStoreJobs, ACatalogOfCatalogsTakesAnInstallStepPerFolder) {
    // Three items make four steps and four rows: one for the package itself and one for each item.
    const SStorePackage p = PublishStorePackage(2, 1, 3);
    ASSERT_TRUE(AddDownload("", 0, "c1", "pack-2"));
    auto job = Last();
    uint64_t installTotal = 0;
    // Between the steps nothing of this process holds the catalog's writable side.
    bool heldBetweenSteps = false;
    // The condition is evaluated again and again while the window is pumped, so it doubles as a
    // probe. It notes the total while the job installs, and it remembers if the manager's writable
    // side was ever found open; that flag is not cleared again.
    window->PumpUntil([&] {
        if (job->GetState() == kJobProcessing) installTotal = job->GetProgressTotal();
        heldBetweenSteps = heldBetweenSteps || manage->GetManager()->IsWritableOpen() != 0;
        return job->ended.load() != 0;
    }, "the download's end", 120000);
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_FALSE(heldBetweenSteps);
    EXPECT_EQ(job->GetProgressDone(), 4u);
    // Zero is allowed because the probe samples: a short install can pass between two looks
    // without being seen.
    EXPECT_TRUE(installTotal == 0 || installTotal == 4u) << installTotal;
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier WHERE CatalogUuid = '" + p.uuid + "';"), "4\n");
}

TEST_F(MaterialStoreJobs, AnItemDownloadedNewGetsAFolderTagOfItsNameIdAndGroup) {
    MakeMaterialFolderTagStore();
    int created = 0;
    const std::vector<SCatalogInfo> items = InstallCollection(12, 2, created);
    EXPECT_EQ(created, 1);
    ASSERT_EQ(items.size(), 2u);
    const std::string store = root + "/mdb/MaterialFolderTag.mfta";
    for (const SCatalogInfo& info : items) {
        // Item 0 gets a tag such as "Item 0-5" if its content id is 5: the name, a dash and the
        // id.
        const std::string tag = U8(*info.name) + "-" + std::to_string(info.contentId);
        ASSERT_TRUE(info.folderTags);
        ASSERT_EQ(info.folderTags->size(), 1u);
        // Three levels joined with colons: the download folder, the item's own tag, and "Group",
        // the name MakeStorePackage gives the group the item stands in.
        EXPECT_EQ(U8(*info.folderTags->front()), "Downloads:" + tag + ":Group");
        // The folders are in the store on disk, below the download folder.
        EXPECT_EQ(testkit::Sqlite3(store, "SELECT COUNT(*) FROM TagCloudList c JOIN TagCloudList t ON c.ParentId = t._ZT_ID"
                                          " JOIN TagCloudList d ON t.ParentId = d._ZT_ID WHERE c.Title = 'Group' AND t.Title = '" +
                                              tag + "' AND d.Title = 'Downloads';\n"),
                  "1\n")
            << tag;
    }
}

TEST_F(MaterialStoreJobs, AnItemDownloadedNewWithoutAFolderTagStoreGetsTheDownloadTag) {
    // The folder-tag store is deliberately not made here, in contrast to the test before. With no
    // store there is nowhere to create a folder, so no event comes and the item carries the first
    // level alone.
    int created = 0;
    const std::vector<SCatalogInfo> items = InstallCollection(13, 1, created);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0].folderTags && items[0].folderTags->size() == 1u);
    EXPECT_EQ(U8(*items[0].folderTags->front()), "Downloads");
}

TEST_F(MaterialStoreJobs, AnUpdateOfACatalogOfCatalogsKeepsWhatTheUserAddedAndTheServiceLacks) {
    const SStorePackage p = PublishStorePackage(14, 1, 1);
    ASSERT_TRUE(DownloadCompletes("pack-14"));
    const std::string folder = NewFolder("pack-14");
    const ZTString f = W(folder);
    {
        // The user's own group, never sent: the service's catalog does not have it.
        ZTCatalogData d;
        ASSERT_EQ(d.Open(&f, 1, ZTString()), 1);
        Q4TCatalogGroup* mine = d.AddGroup(nullptr, ZTString("Mine"), ZTString("material"), false);
        // A fixed id, so that the group can be found again after the update by its id and not by
        // its name.
        mine->uuid = ZTString("77770000-aaaa-4bbb-8ccc-000000000014");
        ASSERT_TRUE(d.Save());
    }
    ASSERT_TRUE(DownloadCompletes("pack-14", folder, 1));
    ZTCatalogData d;
    ASSERT_EQ(d.Open(&f, 1, ZTString()), 1);
    // Looks in both directions: the user's group survived, and the service's own item is still
    // there, so the update merged the two catalogs and did not merely leave the old one.
    EXPECT_NE(d.FindElement(nullptr, ZTString("77770000-aaaa-4bbb-8ccc-000000000014")), nullptr);
    EXPECT_NE(d.FindElement(nullptr, ZTString(p.items.at(0).c_str())), nullptr);
}

// An update of a catalog of catalogs finds the members registered before, inside the write of its step:
// each keeps the folder the user filed it in and none is registered a second time. Under every state of the
// catalog the package keeps the user's file and its rows; an update that could not write fails, and the
// next one completes.
TEST_F(MaterialStoreJobs, AnUpdateOfACatalogOfCatalogsFindsItsRegisteredMembers) {
    const SStorePackage p = PublishStorePackage(15, 1, 2);
    ASSERT_TRUE(DownloadCompletes("pack-15"));
    const std::string folder = NewFolder("pack-15");
    const ZTString f = W(folder);
    // Filled once from the installed package and used by the lambda below; the item folders stay
    // the same through all updates of this test.
    const auto members = std::make_shared<ZTStringList>();
    {
        ZTCatalogData d;
        ASSERT_EQ(d.Open(&f, 1, ZTString()), 1);
        ASSERT_TRUE(d.ListItemFolders(members, 0));
    }
    ASSERT_EQ(members->size(), 2u);
    // The members' folder tags: "Mine" files them, an empty text asks what they are.
    const auto memberTags = [&](const char16_t* set) {
        // Problems come back as text, so a comparison with "Mine;Mine;" fails with the step that
        // went wrong in its message. The package is opened anew on each call, which makes the
        // answer the state on disk and not one remembered.
        ZTCatalogData d;
        std::string out;
        if (d.Open(&f, 1, ZTString()) != 1) return std::string("not opened");
        for (const auto& member : *members) {
            SCatalogInfo info;
            if (InitCatalogInfo(info) != 1 || d.ReadCatalogInfo(info, *member) != 1) return std::string("not read");
            if (*set) {
                info.folderTags = std::make_shared<ZTStringList>();
                info.folderTags->push_back(std::make_shared<ZTString>(set));
                if (d.WriteCatalogInfo(info, *member) != 1) return std::string("not written");
            }
            for (const auto& tag : info.folderTags ? *info.folderTags : ZTStringList()) out += U8(*tag) + ";";
        }
        // Saves when there was something to set; a call that asks leaves the package as it is.
        return *set && !d.SavePacked() ? std::string("not saved") : out;
    };
    // A file that the package's catalog does not name, so the update has no record of it and must
    // leave it alone.
    std::ofstream(folder + "/mine.txt", std::ios::binary) << "the user's own";
    // A group the user added to the installed copy and never sent.
    const ZTString unsent = packagetest::U16("5555000f-aaaa-4bbb-8ccc-00000000000f");
    const auto hasUnsent = [&] {
        ZTCatalogData d;
        return d.Open(&f, 1, ZTString()) == 1 && d.FindElement(nullptr, unsent) != nullptr;
    };
    {
        ZTCatalogData d;
        ASSERT_EQ(d.Open(&f, 1, ZTString()), 1);
        Q4TCatalogGroup* added = d.AddGroup(nullptr, packagetest::U16("Mine added"), packagetest::U16("group"), false);
        ASSERT_TRUE(added);
        added->uuid = unsent;
        ASSERT_TRUE(d.SavePacked());
    }
    ASSERT_TRUE(hasUnsent());
    // Counts the rows and the different materials among them. "3|3" is the package and its two
    // members, each once; a member registered a second time would make the first number larger
    // than the second.
    const std::string rows = "SELECT COUNT(*), COUNT(DISTINCT MaterialUuid) FROM MaterialModifier WHERE CatalogUuid = '" +
                             p.uuid + "';";
    ASSERT_EQ(Sql(rows), "3|3\n");
    // The state holder is given the same name the fixture registered its locks under, so it acts
    // on the locks the jobs use.
    testkit::SCatalogPlace place = testkit::MaterialCatalogPlace("VANDREL", root + "/mdb/CatalogMaterial.cmdb");
    // Downloads alone make no alias table.
    place.wipeStatements = "DELETE FROM MaterialModifier";
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        // The members are filed again before each state, because the state before may have emptied
        // the catalog. Each row therefore starts from the same package.
        ASSERT_EQ(memberTags(u"Mine"), "Mine;Mine;");
        ::testing::AssertionResult completed = ::testing::AssertionFailure();
        {
            // The state lasts as long as this object, so it is over before the checks below read
            // the database.
            testkit::CatalogStateHold state(row, place);
            completed = DownloadCompletes("pack-15", folder, 1);
        }
        EXPECT_EQ(ReadBytes(folder + "/mine.txt"), "the user's own");
        EXPECT_EQ(Sql(rows), "3|3\n");
        EXPECT_TRUE(hasUnsent()) << "the group the user added and never sent";
        // A catalog held by another's write is the one state in which the update is expected to
        // fail. The package must be unchanged by it, and the same update goes through as soon as
        // the hold is gone.
        if (row.state == testkit::CatalogState::kHeldByWrite) {
            EXPECT_FALSE(completed);
            EXPECT_EQ(memberTags(u""), "Mine;Mine;") << "the failed update keeps the user's folders";
            ASSERT_TRUE(DownloadCompletes("pack-15", folder, 1));
            EXPECT_EQ(Sql(rows), "3|3\n");
            EXPECT_EQ(memberTags(u""), "Mine;Mine;") << "the next update keeps them";
            EXPECT_TRUE(hasUnsent());
        } else {
            EXPECT_TRUE(completed);
            EXPECT_EQ(memberTags(u""), "Mine;Mine;");
        }
    }
}

TEST_F(MaterialStoreJobs, ASelectionFetchesTheFilesOfItsItemsOnce) {
    const SStorePackage p = PublishStorePackage(3, 0, 3);
    // Three entries that name two items. The first item is listed twice, so two requests and not
    // three show that the repeated one was dropped.
    const std::string selection = "{" + p.items[0] + "},{" + p.items[2] + "},{" + p.items[0] + "}";
    ASSERT_TRUE(DownloadCompletes("pack-3", "", 0, selection));
    const std::string folder = NewFolder("pack-3");
    EXPECT_TRUE(fs::exists(folder + "/data0.bin"));
    EXPECT_FALSE(fs::exists(folder + "/data1.bin"));
    EXPECT_TRUE(fs::exists(folder + "/data2.bin"));
    EXPECT_EQ(Requests("/svc/ja/item"), 2u);
}

TEST_F(MaterialStoreJobs, ADownloadPausedBetweenFilesResumesAtTheNextFile) {
    const SStorePackage p = PublishStorePackage(4, 0, 3);
    // A delay of 300 ms for each file leaves time to press pause while there are files still to
    // fetch.
    server->SetRoutes(R"({"/svc/ja/item": {"responses": [{"service": true, "delay_ms": 300}]}})");
    ASSERT_TRUE(AddDownload("", 0, "c1", "pack-4"));
    auto job = Last();
    // The total is known once the catalog has been read; from then on the job is in its file loop,
    // where the pause is to land.
    window->PumpUntil([&] { return job->GetState() == kJobDownloading && job->GetProgressTotal() == 3; }, "the files' count", 60000);
    Press(JobPauseButtonEvent, 0);
    EXPECT_EQ(job->GetState(), kJobPaused);
    int pausedReports = 0;
    ZTEventSlot slot([&](ZTEvent&) -> uint32_t {
        // A report from the paused job says that it has come to a stop between two files; pressing
        // the button alone changes the state at once, while a file may still be on its way.
        pausedReports += job->GetState() == kJobPaused;
        return 0;
    });
    auto connection = controller->GetEventSender().ConnectKind(slot, JobProgressEvent.Get());
    window->PumpUntil([&] { return pausedReports > 0; }, "the held job", 60000);
    connection.disconnect();
    // The requests received equal the files done, so no file is halfway. With one file done, one
    // request was made, and the resume adds the missing two to reach three.
    const uint64_t fetched = job->GetProgressDone();
    EXPECT_LT(fetched, 3u);
    EXPECT_EQ(Requests("/svc/ja/item"), fetched);
    Press(JobPauseButtonEvent, 0);
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(Requests("/svc/ja/item"), 3u);
}

TEST_F(MaterialStoreJobs, ACancelledNewInstallLeavesNoneOfItsFiles) {
    const SStorePackage p = PublishStorePackage(5, 0, 3);
    // The first file comes at once, the second after 1500 ms and the others at once. The wait for
    // two requests therefore puts the stop into the second file, with the first one already on
    // disk.
    server->SetRoutes(R"({"/svc/ja/item": {"responses": [{"service": true}, {"service": true, "delay_ms": 1500}], "then_service": true}})");
    ASSERT_TRUE(AddDownload("", 0, "c1", "pack-5"));
    auto job = Last();
    window->PumpUntil([&] { return Requests("/svc/ja/item") >= 2; }, "the second file", 60000);
    Press(JobStopButtonEvent, 0);
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    const std::string folder = NewFolder("pack-5");
    // The folder itself may stay; what counts is that no regular file is left in it, neither the
    // finished first one nor a part of the second.
    ASSERT_FALSE(folder.empty());
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << Join(left);
    // The catalog holds no row: it may not even have the table yet.
    if (Sql("SELECT COUNT(*) FROM sqlite_master WHERE name = 'MaterialModifier';") == "1\n") {
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), "0\n");
    }
}

TEST_F(MaterialStoreJobs, ACancelledOrFailedUpdateLeavesTheInstalledPackageAsItWas) {
    const SStorePackage p = PublishStorePackage(6, 0, 3);
    ASSERT_TRUE(DownloadCompletes("pack-6"));
    const std::string folder = NewFolder("pack-6");
    // Changed files on the service side: the installed package must not take any of them halfway.
    for (const char* name : {"data0.bin", "data1.bin", "data2.bin"}) std::ofstream(folder + "/" + name) << "installed " << name;
    // Taken after the files were overwritten with texts the service does not have, so any file the
    // update lets through changes the snapshot.
    const auto before = Snapshot(folder);
    server->SetRoutes(R"({"/svc/ja/item": {"responses": [{"service": true}, {"service": true, "delay_ms": 1500}], "then_service": true}})");
    ASSERT_TRUE(AddDownload(folder, 1, "c1", "pack-6"));
    auto job = Last();
    // The requests of the first install are still among the captures, three of them, so the wait
    // has to ask for two more than that and not for two.
    const size_t installed = Requests("/svc/ja/item");
    window->PumpUntil([&] { return Requests("/svc/ja/item") >= installed + 2; }, "the update's second file", 60000);
    // The finished first download still holds a row, so the button pressed is the one of the last
    // row.
    Press(JobStopButtonEvent, model->GetCount() - 1);
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    EXPECT_TRUE(Snapshot(folder) == before) << "the installed package changed";
    ZTString stage;
    // The update collects its files in a folder of its own before they go into the package, and a
    // cancelled one has to take that folder away.
    GetMaterialUpdateStageFolder(stage, W(folder));
    EXPECT_FALSE(fs::exists(U(stage)));
    EXPECT_TRUE(Named(root + "/Material", ".saving").empty());
    // A file the service fails: the same.
    server->SetRoutes(R"({"/svc/ja/item": {"responses": [{"service": true}, {"status": 500}]}})");
    ASSERT_TRUE(AddDownload(folder, 1, "c1", "pack-6"));
    job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_TRUE(Snapshot(folder) == before) << "the installed package changed";
    // Whole, the update goes in.
    server->SetRoutes("{}");
    EXPECT_TRUE(DownloadCompletes("pack-6", folder, 1));
    // The service's bytes replace the "installed ..." texts written above, which shows that the
    // completed update did write every file.
    for (const auto& [id, bytes] : p.bytesOfId) {
        ZTString full;
        ResolveRelativePathInside(full, ZTString(p.pathOfId.at(id).c_str()), W(folder));
        EXPECT_EQ(ReadBytes(U(full)), bytes) << id;
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier WHERE CatalogUuid = '" + p.uuid + "';"), "1\n");
}

// A new download that fails at its preparation, at a file or at its install step leaves no folder of what
// came: the one it made under the material root goes with the failure, and the job says it failed.
TEST_F(MaterialStoreJobs, AFailedNewDownloadLeavesNoFolderBehind) {
    const std::shared_ptr<ZTMaterialManager> manager = manage->GetManager();
    // Each row breaks the download at a later point: the preparation, the files, the install step.
    // The last row leaves its trigger in the database, where it refuses every later registration
    // as well, so it has to stay at the end.
    const struct {
        const char* name;
        std::function<void()> arrange;
    } rows[] = {
        {"the info document refused",
         [&] { server->SetRoutes(R"({"/svc/ja/info": {"responses": [{"xml": "<r errno=\"3\"/>"}]}})"); }},
        {"the second file refused",
         [&] { server->SetRoutes(R"({"/svc/ja/item": {"responses": [{"service": true}, {"status": 500}]}})"); }},
        {"the install step's rows refused",
         [&] {
             // A material already registered, so that the tables stand for a trigger that refuses the rest.
             MakeLocalPackage(root + "/Material/Local", 1, 42, 0);
             ASSERT_TRUE(manager->FindOrCreateModel(W(root + "/Material/Local"), ZTString(), 1, 0));
             // The limit of 2 counts the local package already registered and the record the
             // install step has just written. The step thus fails after its first insert, with
             // something to take back.
             Sql("CREATE TRIGGER refuse BEFORE INSERT ON MaterialInterpret WHEN (SELECT COUNT(*) FROM MaterialModifier) "
                 ">= 2 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
         }},
    };
    int n = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "pack-" + std::to_string(++n);
        PublishStorePackage(n, 0, 3);
        row.arrange();
        ASSERT_TRUE(AddDownload("", 0, "c1", name));
        auto job = Last();
        WaitEnded(job);
        EXPECT_EQ(job->GetState(), kJobFailed);
        // NewFolder answers an empty text when no folder of that name stands anywhere below the
        // material root.
        EXPECT_EQ(NewFolder(name), "") << "the failed download's folder stays";
        server->SetRoutes("{}");
    }
}

// An update over an installed copy whose catalog document does not read leaves the copy as it is and names
// the document in the job's notice; once the document reads again the update goes in.
TEST_F(MaterialStoreJobs, AnUpdateOverACopyWhoseCatalogDoesNotReadNamesItsDocument) {
    PublishStorePackage(30, 0, 1);
    ASSERT_TRUE(DownloadCompletes("pack-30"));
    const std::string folder = NewFolder("pack-30"), document = folder + "/catalog.xml", whole = ReadBytes(document);
    // Half of the document is cut off inside its structure, so it no longer parses, while the file
    // is still present under its name.
    std::ofstream(document, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(AddDownload(folder, 1, "c1", "pack-30"));
    auto job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    // The notice has to hold the path in the form shown to users, so the expected text goes
    // through ShownPath and is not compared with the raw path.
    EXPECT_NE(U8(job->GetNoticeText()).find(U8(ShownPath(W(document)))), std::string::npos)
        << "the notice: " << U8(job->GetNoticeText());
    EXPECT_TRUE(fs::exists(folder)) << "the installed copy stays";
    std::ofstream(document, std::ios::binary | std::ios::trunc) << whole;
    EXPECT_TRUE(DownloadCompletes("pack-30", folder, 1));
}

TEST_F(MaterialStoreJobs, AHostileFolderNameOrFilePathWritesNothingOutside) {
    const SStorePackage p = PublishStorePackage(7, 0, 1);
    // The parent folder, a climb with slashes, one with backslashes hidden behind a harmless first
    // part, a name with a drive letter, and no name at all.
    for (const char* name : {"..", "../escape", "a\\..\\..\\b", "c:x", ""}) {
        ASSERT_TRUE(AddDownload("", 0, "c1", name));
        auto job = Last();
        WaitEnded(job);
        EXPECT_EQ(job->GetState(), kJobFailed) << name;
    }
    // No name got as far as the first request, so the name is judged before the service is asked
    // for anything.
    EXPECT_EQ(Requests("/svc/ja/catalog"), 0u);
    EXPECT_FALSE(fs::exists(root + "/escape"));
}

// ---- The material upload ----

TEST_F(MaterialStoreJobs, ANewPackageIsPackedUploadedAndMarkedUploaded) {
    const std::string dir = root + "/Material/01/02/mine";
    // Owner 0 and content 0 describe a package of the user's own that was not published before, so
    // it goes as new content.
    const std::string item = MakeLocalPackage(dir, 1, 0, 0);
    AnswerDocumentsOf(dir);
    ASSERT_TRUE(AddUpload(dir, item, "0"));
    auto job = Last();
    WaitEnded(job);
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << U8(job->GetNoticeText());
    EXPECT_EQ(Requests("/svc/ja/material/a"), 1u);
    EXPECT_EQ(Requests("/svc/ja/material/b"), 0u);
    bool packed = false;
    // Looks into the form data of the captured request: it needs a part called "material_file",
    // and the text field "name" whose value follows the blank line that ends the part's headers.
    for (const auto& c : server->Captures())
        if (c.path == "/svc/ja/material/a")
            packed = c.Body().find("name=\"material_file\"") != std::string::npos &&
                     c.Body().find("name=\"name\"\r\n\r\nMine") != std::string::npos;
    EXPECT_TRUE(packed);
    EXPECT_EQ(UploadedFlag(dir), "1\n");
    EXPECT_FALSE(fs::exists(dir + "/runningjob"));
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    // The packed archive is made in the temporary folder and must not stay there after the upload.
    EXPECT_TRUE(Named(U(temporary), "___final").empty());
}

TEST_F(MaterialStoreJobs, AnUploadedPackageGoesAsAReplacementOfItsContent) {
    const std::string dir = root + "/Material/01/03/mine";
    // Owner 42 is the signed-in user and 77 the content the package was published as, so it goes
    // to the replacing address and leaves the one for new content untouched.
    const std::string item = MakeLocalPackage(dir, 2, 42, 77);
    AnswerDocumentsOf(dir);
    ASSERT_TRUE(AddUpload(dir, item, "77"));
    auto job = Last();
    WaitEnded(job);
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << U8(job->GetNoticeText());
    EXPECT_EQ(Requests("/svc/ja/material/b"), 1u);
    EXPECT_EQ(Requests("/svc/ja/material/a"), 0u);
    EXPECT_EQ(UploadedFlag(dir), "1\n");
}

TEST_F(MaterialStoreJobs, APackageOfAnotherOwnerOrWithAForeignFilePartIsNotSent) {
    const std::string theirs = root + "/Material/01/04/theirs";
    // Owner 99 is not the user 42 of the job, so it is refused with a notice and without a
    // request.
    const std::string item = MakeLocalPackage(theirs, 3, 99, 5);
    ASSERT_TRUE(AddUpload(theirs, item, "5"));
    auto job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_FALSE(U8(job->GetNoticeText()).empty());
    EXPECT_EQ(Requests("/svc/ja/material"), 0u);
    EXPECT_EQ(UploadedFlag(theirs), "0\n");
    // A page naming a file outside the package and the temporary folder sends nothing.
    const std::string mine = root + "/Material/01/05/mine";
    // The user's own unsent package, which would be accepted by itself, so the foreign file part
    // is the one thing that can make this job fail.
    const std::string own = MakeLocalPackage(mine, 4, 0, 0);
    fs::create_directories(root + "/private");
    std::ofstream(root + "/private/secret.png") << "secret";
    ASSERT_TRUE(AddUpload(mine, own, "0", {{ZTString("thumbnail"), W(root + "/private/secret.png")}}));
    job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    // Counted over both jobs of the test and over both upload addresses.
    EXPECT_EQ(Requests("/svc/ja/material"), 0u);
    EXPECT_EQ(UploadedFlag(mine), "0\n");
}

TEST_F(MaterialStoreJobs, ACancelAfterTheLastByteDoesNotCancelTheUpload) {
    const std::string dir = root + "/Material/01/06/mine";
    const std::string item = MakeLocalPackage(dir, 5, 0, 0);
    AnswerDocumentsOf(dir);
    // The fake takes the whole request and holds its answer back for 1500 ms. That opens the gap
    // the test needs: everything is sent and the job is still in its uploading state.
    server->SetRoutes("{" + documentRoutes + R"(, "/svc/ja/material/a": {"responses": [{"service": true, "delay_ms": 1500}]}})");
    ASSERT_TRUE(AddUpload(dir, item, "0"));
    auto job = Last();
    window->PumpUntil([&] { return Requests("/svc/ja/material/a") == 1; }, "the whole upload", 60000);
    // The request as the row's stop button makes it, which refuses once the bar is full.
    ASSERT_TRUE(job->RequestState(JobStates({kJobUploading}), kJobCancelled));
    WaitEnded(job);
    // The service already has the package by then, so the job has to finish and mark it as
    // uploaded, or the package would be sent as new once more.
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(UploadedFlag(dir), "1\n");
}

// After the upload the service's documents are taken back only when both arrived and the catalog reply is
// a catalog document: otherwise the job fails and the package keeps its own documents and still opens.
TEST_F(MaterialStoreJobs, DocumentsThatAreNoCatalogAreNotTakenBackAfterAnUpload) {
    // A good catalog of the service that differs from the package's own.
    const auto Renamed = [](std::string catalog) {
        const size_t at = catalog.find("<name>Mine</name>");
        EXPECT_NE(at, std::string::npos) << catalog;
        // 17 is the length of <name>Mine</name>: six, four and seven characters. When the text is
        // not found the failure is recorded and the catalog goes back unchanged, since replace
        // would throw at that position.
        return at == std::string::npos ? catalog : catalog.replace(at, 17, "<name>Theirs</name>");
    };
    int n = 20;
    for (const char* name : {"errno", "html", "json", "half", "info error"}) {
        SCOPED_TRACE(name);
        const std::string dir = root + "/Material/01/" + std::to_string(n) + "/mine";
        const std::string item = MakeLocalPackage(dir, n++, 0, 0);
        const std::string catalog = ReadBytes(dir + "/catalog.xml");
        std::string info = ReadBytes(dir + "/info.xml");
        // The info document is copied before the success mark goes in, because the package on disk
        // has to be compared with its own text.
        const std::string infoBefore = info;
        info.insert(info.find('>', info.find("<", info.find("?>") + 2)), " errno=\"0\"");
        const std::string what = name;
        // The first four replies are no usable catalog: an error mark, an HTML page, a JSON error
        // and a document cut in half. The case "info error" takes the last branch, a valid catalog
        // under another name, and breaks the info reply instead. If the catalog were then taken
        // back alone, "Theirs" would turn up in the package.
        const std::string reply = what == "errno"  ? "{\"xml\": \"<r errno=\\\"3\\\"/>\"}"
                                  : what == "html" ? "{\"body\": \"<html><body>Busy</body></html>\"}"
                                  : what == "json" ? "{\"json\": \"{\\\"error\\\": 1}\"}"
                                  : what == "half" ? "{\"xml\": " + nettest::Json(catalog.substr(0, catalog.size() / 2)) + "}"
                                                   : "{\"xml\": " + nettest::Json(Renamed(catalog)) + "}";
        const std::string infoReply = what == "info error" ? "{\"xml\": \"<r errno=\\\"3\\\"/>\"}"
                                                          : "{\"xml\": " + nettest::Json(info) + "}";
        server->SetRoutes("{\"/svc/ja/catalog\": {\"responses\": [" + reply + "]}, \"/svc/ja/info\": {\"responses\": [" +
                          infoReply + "]}}");
        ASSERT_TRUE(AddUpload(dir, item, "0"));
        auto job = Last();
        WaitEnded(job);
        EXPECT_EQ(job->GetState(), kJobFailed);
        EXPECT_EQ(ReadBytes(dir + "/catalog.xml"), catalog);
        // Both documents have to be the package's old ones, byte for byte; one new and one old
        // would not belong together.
        EXPECT_EQ(ReadBytes(dir + "/info.xml"), infoBefore);
        ZTCatalogData d;
        const ZTString f = W(dir);
        EXPECT_EQ(d.Open(&f, 1, ZTString()), 1) << "the package still opens";
        EXPECT_TRUE(Named(dir, ".saving").empty());
    }
}

// The service's documents are taken back together or not at all: with info.xml held open by a reader,
// which refuses its replacement, catalog.xml keeps its old content and no side file of theirs stays.
TEST_F(MaterialStoreJobs, DocumentsTakenBackAreReplacedTogetherOrNotAtAll) {
    const std::string dir = root + "/Material/01/30/mine";
    MakeLocalPackage(dir, 30, 0, 0);
    const std::string catalog = ReadBytes(dir + "/catalog.xml"), infoBefore = ReadBytes(dir + "/info.xml");
    std::string theirs = catalog;
    const size_t at = theirs.find("<name>Mine</name>");
    ASSERT_NE(at, std::string::npos) << theirs;
    // A catalog that is valid but differs from the package's own, so it can be told from the
    // file's content which of the two stands there.
    theirs.replace(at, 17, "<name>Theirs</name>");
    std::string info = infoBefore;
    info.insert(info.find('>', info.find("<", info.find("?>") + 2)), " errno=\"0\"");
    const std::string routes = "{\"/svc/ja/catalog\": {\"responses\": [{\"xml\": " + nettest::Json(theirs) +
                               "}]}, \"/svc/ja/info\": {\"responses\": [{\"xml\": " + nettest::Json(info) + "}]}}";
    server->SetRoutes(routes);
    const ZTString infoPath = W(dir + "/info.xml");
    // Opened with read sharing alone: others may read the file meanwhile, but Windows rules refuse
    // to write, delete or replace it until the handle is closed.
    HANDLE reader = CreateFileW(infoPath.GetBuffer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Called directly and not through an upload job, so the handle is held during exactly this one
    // exchange. It reports the refusal by its answer.
    EXPECT_FALSE(FetchContentDocuments(W(dir), ZTString(kToken), ZTString("0")));
    CloseHandle(reader);
    EXPECT_EQ(ReadBytes(dir + "/catalog.xml"), catalog);
    EXPECT_EQ(ReadBytes(dir + "/info.xml"), infoBefore);
    EXPECT_EQ(Named(dir, ".saving"), std::vector<std::string>{});
    // Without the reader both are replaced.
    server->SetRoutes(routes);
    EXPECT_TRUE(FetchContentDocuments(W(dir), ZTString(kToken), ZTString("0")));
    EXPECT_EQ(ReadBytes(dir + "/catalog.xml"), theirs);
    // Compared with the old text and not with the reply, so the test asks that the document was
    // replaced and leaves its exact new content open.
    EXPECT_NE(ReadBytes(dir + "/info.xml"), infoBefore);
    EXPECT_EQ(Named(dir, ".saving"), std::vector<std::string>{});
}

// ---- Downloaded, installed and uploaded again ----

TEST_F(MaterialStoreJobs, APackageDownloadedFromTheStoreIsUploadedByItsOwner) {
    const SStorePackage p = PublishStorePackage(8, 0, 2);
    ASSERT_TRUE(DownloadCompletes("pack-8"));
    const std::string folder = NewFolder("pack-8");
    // The downloaded copy's own documents are served back after the upload, as for a package made
    // here, so the job finds a catalog it can take.
    AnswerDocumentsOf(folder);
    ASSERT_TRUE(AddUpload(folder, p.items[0], "0"));
    auto job = Last();
    WaitEnded(job);
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << U8(job->GetNoticeText());
    EXPECT_EQ(Requests("/svc/ja/material/a"), 1u);
    // The upload works on the material the download registered and adds no second row for it.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier WHERE CatalogUuid = '" + p.uuid + "';"), "1\n");
}

// ---- A killed download ----

// The folder tags the user gave a package live in its hub data: an update that fetches the service's hub
// data and whose install step could not write keeps them in the package, and the next update too.
TEST_F(MaterialStoreJobs, AnUpdateThatFetchesTheHubDataKeepsTheUsersFolderTags) {
    PublishStorePackage(16, 0, 1, true);
    ASSERT_TRUE(DownloadCompletes("pack-16"));
    const std::string folder = NewFolder("pack-16");
    // If the package came without this file, the update would fetch no hub data and the test would
    // pass without having tried anything.
    ASSERT_TRUE(fs::exists(folder + "/zeldata/layerData.xml")) << "the case is not tried";
    // Works like memberTags in the test above, but on the facts of the package itself: an empty
    // text asks, another one files the package there and saves it. A problem comes back as text,
    // so it shows in the comparison.
    const auto folderTags = [&](const char16_t* set) {
        ZTCatalogData d;
        const ZTString f = W(folder);
        SCatalogInfo info;
        if (d.Open(&f, 1, ZTString()) != 1 || InitCatalogInfo(info) != 1 || d.ReadCatalogInfo(info, ZTString()) != 1)
            return std::string("not read");
        if (*set) {
            info.folderTags = std::make_shared<ZTStringList>();
            info.folderTags->push_back(std::make_shared<ZTString>(set));
            if (d.WriteCatalogInfo(info, ZTString()) != 1 || !d.Save()) return std::string("not written");
        }
        std::string out;
        for (const auto& tag : info.folderTags ? *info.folderTags : ZTStringList()) out += U8(*tag) + ";";
        return out;
    };
    ASSERT_EQ(folderTags(u"Mine"), "Mine;");
    testkit::SCatalogPlace place = testkit::MaterialCatalogPlace("VANDREL", root + "/mdb/CatalogMaterial.cmdb");
    place.wipeStatements = "DELETE FROM MaterialModifier";
    for (const auto& row : testkit::kCatalogStates) {
        // Picks the state in which the install step cannot write. The hold ends with the pass of
        // the loop, so the update after the loop finds the catalog free.
        if (row.state != testkit::CatalogState::kHeldByWrite) continue;
        testkit::CatalogStateHold state(row, place);
        EXPECT_FALSE(DownloadCompletes("pack-16", folder, 1)) << row.name;
    }
    EXPECT_EQ(folderTags(u""), "Mine;") << "the failed update keeps the user's folders";
    ASSERT_TRUE(DownloadCompletes("pack-16", folder, 1));
    EXPECT_EQ(folderTags(u""), "Mine;") << "the next update keeps them";
}

TEST_F(MaterialStoreJobs, AKilledDownloadLeavesOnlyWholeFilesAndNothingRegistered) {
    const SStorePackage p = PublishStorePackage(9, 0, 3);
    // The first file comes slowly: the kill lands inside it, once its side file is there.
    server->SetRoutes(R"({"/svc/ja/item": {"responses": [{"body": ")" + std::string(64 * 1024, 'k') +
                      R"(", "slow_body_ms": 500}], "then_service": true}})");
    {
        // The child works on the same root and is given the content and folder name a download
        // here would get. It builds its own controller, so killing it leaves this process's jobs
        // and locks alone.
        testkit::ChildProcess child("material_download", {root, testkit::CurrentPrefix() + "/resource", "c1", "pack-9"});
        ASSERT_EQ(child.Expect(60000), "started");
        // The job has its file count or has ended; with the slow first body the kill comes while
        // that file is still arriving.
        ASSERT_EQ(child.Expect(60000), "fetching");
        child.Kill();
        child.Wait();
    }
    const std::string folder = NewFolder("pack-9");
    ASSERT_FALSE(folder.empty());
    // What stands under a file's own name is whole; the file being fetched never appears.
    size_t whole = 0;
    for (const auto& [id, bytes] : p.bytesOfId) {
        const std::string path = folder + "/" + p.pathOfId.at(id);
        std::string unix = path;
        // The catalog writes ".\data0.bin"; with the backslashes turned the path can be looked up
        // by std::filesystem.
        std::replace(unix.begin(), unix.end(), '\\', '/');
        if (!fs::exists(unix)) continue;
        EXPECT_EQ(ReadBytes(unix), bytes) << id;
        ++whole;
    }
    // The loop would accept finished files, but here the first one was still on its way, so none
    // may stand under its own name yet.
    EXPECT_EQ(whole, 0u);
    // The catalog document is written before the files are fetched, so it is there, while the
    // database must not know the package.
    EXPECT_TRUE(fs::exists(folder + "/catalog.xml"));
    if (Sql("SELECT COUNT(*) FROM sqlite_master WHERE name = 'MaterialModifier';") == "1\n") {
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), "0\n");
    }
    // Run again, the package is registered once, and the side file the killed run left is swept.
    server->SetRoutes("{}");
    ASSERT_TRUE(DownloadCompletes("pack-9"));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier WHERE CatalogUuid = '" + p.uuid + "';"), "1\n");
}

TEST_F(MaterialStoreJobs, AnInstallStepThatFailsLeavesNoneOfItsRows) {
    // A material already registered, so that the tables are there for a trigger that refuses the free
    // words of any other: the install step's registration fails after its record was written.
    MakeLocalPackage(root + "/Material/Local", 1, 42, 0);
    const std::shared_ptr<ZTMaterialManager> manager = manage->GetManager();
    ASSERT_TRUE(manager->FindOrCreateModel(W(root + "/Material/Local"), ZTString(), 1, 0));
    // The local package is one record and the step's own record makes two, so the trigger lets
    // that first insert pass and refuses the one that follows it in the other table.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON MaterialInterpret WHEN (SELECT COUNT(*) FROM MaterialModifier) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const SStorePackage p = PublishStorePackage(10, 0, 2);
    ASSERT_TRUE(AddDownload("", 0, "c1", "pack-10"));
    auto job = Last();
    WaitEnded(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    // The record written before the refusal was taken back with it, and the local package's row is
    // the one that remains.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), "1\n") << "no record of the failed step without its tags";
    // The failed step also has to let go of the catalog's writable side, or the next job would
    // find it still open.
    EXPECT_EQ(manager->IsWritableOpen(), 0);

}

} // namespace
