// The sample materials the build ships in the program folder's common install folder: each package a start
// installs is whole by the package-catalog checker as it lies there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubProcess.h"
#include "testkit/CheckerFindings.h"
#include "testkit/PackageCatalogChecker.h"

namespace {

namespace fs = std::filesystem;

TEST(ShippedSampleMaterials, EveryPackageIsWhole) {
    const fs::path samples = fs::path(hubtest::ProgramPath()).parent_path() / "Common/Material/Install/Samples";
    ASSERT_TRUE(fs::is_directory(samples)) << samples;
    int packages = 0;
    for (const auto& e : fs::directory_iterator(samples)) {
        if (!e.is_directory()) continue;
        ++packages;
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(browsertest::WinPath(e.path().string())), "\n  "),
                  "")
            << e.path();
    }
    EXPECT_GT(packages, 0) << "no sample in " << samples;
}

} // namespace
