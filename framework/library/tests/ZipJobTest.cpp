/*
 * Passes zip parameters and source paths through a ZTEvent with the setters and getters, then
 * writes an archive straight from such an event with no job behind it.
 */
#include <gtest/gtest.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/ZipJob.h"
#include "framework/library/tests/ZipTestKit.h"

using namespace Zantor;
using namespace ziptest;

namespace {

class ZipJob : public ::testing::Test {
protected:
    // Every test has its own registry; GoogleTest runs TearDown even when an ASSERT leaves the
    // test early.
    void SetUp() override { ZTIdentifierRegistry::Create(); }
    void TearDown() override { ZTIdentifierRegistry::Destroy(); }
};

TEST_F(ZipJob, TheRecordTravelsInTheEvent) {
    ZTEvent event;
    SZipParameter read;
    // Preset values show what reading an empty event does: total goes from 9 to 0, while storeOnly
    // still reads 1.
    read.storeOnly = 1;
    read.total = 9;
    GetZipParameter(event, read);
    EXPECT_FALSE(read.archivePath);
    EXPECT_EQ(read.total, 0);
    EXPECT_EQ(read.storeOnly, 1);
    ZTStringList paths;
    paths.push_back(std::make_shared<ZTString>("x"));
    GetZipSourcePaths(event, paths);
    EXPECT_TRUE(paths.empty());

    SetZipArchivePath(event, ZTString("C:\\a.zip"));
    SetZipSourcePath(event, ZTString("C:\\src"));
    paths.push_back(std::make_shared<ZTString>("C:\\one"));
    SetZipSourcePaths(event, paths);
    // Emptied so that the one path found next can only come from the event.
    paths.clear();
    GetZipSourcePaths(event, paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->GetView(), u"C:\\one");
    GetZipParameter(event, read);
    EXPECT_EQ(read.archivePath->GetView(), u"C:\\a.zip");
    EXPECT_EQ(read.sourcePath->GetView(), u"C:\\src");
}

TEST_F(ZipJob, WritesFromTheEventAndNeedsAJobToReport) {
    WriteFile(Root() + "/src/a.txt", "abc");
    ZTEvent event;
    SetZipArchivePath(event, Win(Root() + "/out.zip"));
    SetZipSourcePath(event, Win(Root() + "/src"));
    WriteZipArchive(event);
    EXPECT_TRUE(fs::exists(Root() + "/out.zip"));

    SZipParameter parameter;
    GetZipParameter(event, parameter);
    // With progress on, a job is needed to report to. The same event wrote its archive above; now
    // the call throws code 1.
    parameter.progress = 1;
    SetZipParameter(event, parameter);
    try {
        WriteZipArchive(event);
        FAIL() << "no throw";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
}

} // namespace
