// The fanzine upload job against the fake web service's fanzine route, on the real job thread: the zip it
// sends read back with Python's zipfile, the viewer address kept in the project, the service's refusal,
// the job's own work file beside another job's, and a stop requested before the body ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/MaterialSetTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;

namespace {

namespace fs = std::filesystem;

// These tests run the fanzine upload job from queueing to its end and check what reached the
// service and what stayed on disk. The fixture builds a project with a web preview folder in
// SetUp, and each test queues a job through Add, most of them by way of Run, which also waits for
// the end. Uploads and SentZip then show the server's side of the request, while TemporaryZips
// shows leftovers in the temporary folder. Paths are kept in Unix form for the file system calls
// and converted at each call into the framework.
ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }
std::string U(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

constexpr const char* kToken = "tok-fanzine";

class FanzineUpload : public FakeServiceJobTest {
protected:
    FanzineUpload() : FakeServiceJobTest("{9A4C1E27-5B3D-4F80-8C6E-D2F17A3B5E90}") {}
    void SetUp() override {
        FakeServiceJobTest::SetUp();
        // The %s in the address takes the UI locale. With "ja" set just below, the request goes to
        // /svc/ja/fanzine, the path Uploads filters on, so the two must change together.
        nettest::InstallFrameworkStrings(
            {{kFanzineUploadAddressId, server->Url(testkit::LoopbackServer::kHttps, "/svc/%s/fanzine")},
             {0x33002B, "The service refused this web preview."}});
        SetUILocale(ZTString("ja"));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        root = w32c::DriveC() + "/fanzine";
        fs::remove_all(root);
        project = root + "/Document/book";
        preview = project + "/output/fanzine/webpreview";
        fs::create_directories(preview + "/sub");
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(W(project), ZTString("book-uuid"), 0, ZTString("Book"), ZTString("2.0.2")));
        d.AddItem(d.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true), ZTString("Item"),
                  ZTString("material"), true);
        ASSERT_TRUE(d.Save());
        // Of these five files only index.html and page1.png should be sent. The other three each
        // stand for one reason to be left out: hidden, read-only, or inside a sub-folder.
        for (const char* name : {"index.html", "page1.png", "hidden.png", "locked.png", "sub/inner.png"})
            std::ofstream(preview + "/" + name) << "bytes of " << name;
        SetFileHidden(W(preview + "/hidden.png"), true);
        SetFileReadOnly(W(preview + "/locked.png"), true);
        ZTString temporary;
        GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
        temp = U(temporary);
        InstallMaterialJobStarters();
    }
    void TearDown() override {
        // The existence check is needed because one test deletes the whole preview folder before
        // its job runs.
        if (fs::exists(preview + "/locked.png")) SetFileReadOnly(W(preview + "/locked.png"), false);
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        fs::remove_all(root);
        FakeServiceJobTest::TearDown();
    }

    // Splits the pairs into two parallel lists, where the name at an index belongs to the value at
    // the same index. It only queues the job and returns whether it was accepted; waiting for the
    // end is left to the caller.
    bool Add(const std::vector<std::pair<std::string, std::string>>& fields) {
        std::vector<std::shared_ptr<ZTString>> names, values;
        for (const auto& [name, value] : fields) {
            names.push_back(std::make_shared<ZTString>(name.c_str()));
            values.push_back(std::make_shared<ZTString>(value.c_str()));
        }
        return controller->AddFanzineUploadJob(W(project), ZTString("Book"), ZTString(kToken), ZTString("second"),
                                               ZTString("third"), names, values, {});
    }
    // Takes the last job of the model as the one just added, so nothing else may queue a job in
    // between. The end is awaited by pumping the window's messages rather than by blocking this
    // thread. The result can be null, which is why callers assert it before use.
    std::shared_ptr<ZTJobInfo> Run(const std::vector<std::pair<std::string, std::string>>& fields = {{"title", "Book"}}) {
        EXPECT_TRUE(Add(fields));
        auto job = model->GetJobAt(model->GetCount() - 1);
        if (job) window->PumpUntil([&] { return job->ended.load() != 0; }, "the upload's end", 60000);
        return job;
    }
    std::vector<testkit::LoopbackServer::Capture> Uploads() {
        std::vector<testkit::LoopbackServer::Capture> out;
        for (const auto& c : server->Captures())
            if (c.path == "/svc/ja/fanzine") out.push_back(c);
        return out;
    }
    // "filename|entry entry ..." of the zip the request carried as content_data, as Python reads it.
    std::string SentZip(const testkit::LoopbackServer::Capture& capture) {
        const std::string body = root + "/../body.bin";
        std::ofstream(body, std::ios::binary) << capture.Body();
        const std::string out = root + "/../zip.txt";
        // A captured body lacks the request's Content-Type header, and without its boundary the
        // email parser cannot split the parts. The script therefore puts that header and a blank
        // line in front of the raw bytes. Entry names are sorted, so the result does not depend on
        // their order in the zip, for example "___fanzine.zip|index.html page1.png".
        const std::string script =
            "import sys, io, zipfile, email\n"
            "raw = open(sys.argv[1], 'rb').read()\n"
            "msg = email.message_from_bytes(b'Content-Type: ' + sys.argv[2].encode() + b'\\r\\n\\r\\n' + raw)\n"
            "for part in msg.walk():\n"
            "    if part.get_param('name', header='content-disposition') == 'content_data':\n"
            "        z = zipfile.ZipFile(io.BytesIO(part.get_payload(decode=True)))\n"
            "        open(sys.argv[3], 'w').write(part.get_filename() + '|' + ' '.join(sorted(z.namelist())))\n";
        EXPECT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c", script, body, capture.Header("Content-Type"), out}));
        return ReadBytes(out);
    }
    // Matches on "fanzine" anywhere in the file name, so a numbered work file is found as well.
    // Sorting is needed because directory iteration has no fixed order and the tests compare whole
    // lists.
    std::vector<std::string> TemporaryZips() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(temp))
            if (e.path().filename().string().find("fanzine") != std::string::npos) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string root, project, preview, temp;
};

TEST_F(FanzineUpload, ThePlainFilesOfTheWebPreviewAreZippedSentAndTheViewerAddressKept) {
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(job->GetKind(), kJobFanzineUpload);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Header("X-QUIL-AUTH-TOKEN"), kToken);
    const std::string sent = SentZip(uploads[0]);
    EXPECT_EQ(sent.substr(sent.find('|') + 1), "index.html page1.png") << "no sub-folder, hidden or read-only file";
    // In a multipart body a blank line separates a part's headers from its value, hence the two
    // line ends between the field's name and its text.
    EXPECT_NE(uploads[0].Body().find("name=\"title\"\r\n\r\nBook"), std::string::npos);
    ZTString viewer;
    ReadFanzineUploadedText(viewer, W(project));
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // kept address begins with the server's viewer address, whatever follows it.
    EXPECT_EQ(U8(viewer).rfind(server->Url(testkit::LoopbackServer::kHttps, "/viewer/"), 0), 0u) << U8(viewer);
    EXPECT_EQ(TemporaryZips(), std::vector<std::string>{}) << "the zip went with the body";
    EXPECT_EQ(job->GetProgressDone(), job->GetProgressTotal()) << "the whole request was sent";
    EXPECT_GT(job->GetProgressTotal(), 0u);
    ASSERT_TRUE(job->material);
    EXPECT_TRUE(IsEmpty(job->material->authToken)) << "the caller's texts go with the job's data";
    EXPECT_TRUE(IsEmpty(job->material->callerTexts[0]));
}

TEST_F(FanzineUpload, AnotherJobsZipIsNeitherOverwrittenNorDeleted) {
    fs::create_directories(temp);
    // Both the plain name and the first numbered one are taken, so the job has to step past two
    // files and arrive at ___fanzine_1.zip.
    for (const char* name : {"___fanzine.zip", "___fanzine_0.zip"}) std::ofstream(temp + "/" + name) << "another job's zip";
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const std::string sent = SentZip(uploads[0]);
    EXPECT_EQ(sent.substr(0, sent.find('|')), "___fanzine_1.zip");
    // The job's own ___fanzine_1.zip is gone again while both files that were there before remain,
    // so the clean-up removes only what the job made.
    EXPECT_EQ(TemporaryZips(), (std::vector<std::string>{"___fanzine.zip", "___fanzine_0.zip"}));
    EXPECT_EQ(ReadBytes(temp + "/___fanzine_0.zip"), "another job's zip");
}

TEST_F(FanzineUpload, TheServicesRefusalSetsTheMessageAndANewWebPreviewUuid) {
    ZTString before;
    // An identifier is stored before the upload so that there is an old value to compare with; the
    // refusal must replace it, not merely fill an empty place.
    WriteWebPreviewUuid(W(project));
    ReadWebPreviewUuid(before, W(project));
    ASSERT_FALSE(IsEmpty(before));
    auto job = Run({{"refuse", "1"}});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetErrorText()), "The service refused this web preview.");
    ZTString after;
    ReadWebPreviewUuid(after, W(project));
    EXPECT_FALSE(IsEmpty(after));
    EXPECT_NE(U8(after), U8(before));
    EXPECT_FALSE(HasFanzineUploadedMarker(W(project)));
    EXPECT_EQ(TemporaryZips(), std::vector<std::string>{});
}

TEST_F(FanzineUpload, WithoutAWebPreviewFolderTheJobFailsBeforeSending) {
    fs::remove_all(preview);
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(TemporaryZips(), std::vector<std::string>{});
}

TEST_F(FanzineUpload, AStopRequestedBeforeTheBodyRanSendsNothingAndLeavesNoZip) {
    std::shared_ptr<ZTJobInfo> job;
    {
        // Keeps the job thread occupied until the block closes, so the new job stays in the
        // preparing state and the stop surely arrives before its body. The job pointer is declared
        // outside the block because it is checked afterwards.
        materialset::JobThreadBlocker busy;
        ASSERT_TRUE(Add({{"title", "Book"}}));
        job = model->GetJobAt(model->GetCount() - 1);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetState(), kJobPreparing);
        // The job list's stop command, as it asks any job that is not a cloud transfer to stop.
        EXPECT_TRUE(job->RequestState(JobStates({kJobPreparing, kJobUploading}), kJobCancelled));
    }
    // This wait has to come after the blocker's scope, since the job thread must be free again
    // before the stopped job can reach its end.
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the stopped upload's end", 60000);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(TemporaryZips(), std::vector<std::string>{});
}

} // namespace
