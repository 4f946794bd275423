#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWScenePath.h"
#include "testkit/TempPrefix.h"

namespace {

TEST(LWScenePath, ObjectsResolveOnlyInsideTheRoot) {
    const std::string base = testkit::CurrentPrefix();
    const std::string root = base + "/scene", outside = base + "/elsewhere";
    mkdir(root.c_str(), 0700);
    mkdir((root + "/Objects").c_str(), 0700);
    mkdir(outside.c_str(), 0700);
    std::ofstream(root + "/Objects/Cow.lwo") << "x";
    std::ofstream(outside + "/Secret.lwo") << "x";
    symlink((outside + "/Secret.lwo").c_str(), (root + "/Objects/Out.lwo").c_str());
    symlink((root + "/Objects/Cow.lwo").c_str(), (root + "/Objects/In.lwo").c_str());
    symlink(outside.c_str(), (root + "/Away").c_str());
    struct Case {
        std::string path;
        int32_t result;
    };
    const Case cases[] = {
        {"Objects/Cow.lwo", 0},
        {"Objects\\Cow.lwo", 0},
        {root + "/Objects/Cow.lwo", 0},
        {"Objects/../Objects/Cow.lwo", 0},
        {"Objects/In.lwo", 0},
        {"../elsewhere/Secret.lwo", LW_ERROR_FILE_OPEN},
        {"..\\elsewhere\\Secret.lwo", LW_ERROR_FILE_OPEN},
        {outside + "/Secret.lwo", LW_ERROR_FILE_OPEN},
        {"Objects/Out.lwo", LW_ERROR_FILE_OPEN},
        {"Away/Secret.lwo", LW_ERROR_FILE_OPEN},
        {"Objects/Missing.lwo", LW_ERROR_FILE_OPEN},
        {"Objects", LW_ERROR_FILE_OPEN},
        {"", LW_ERROR_FILE_OPEN},
    };
    for (const Case& k : cases) {
        char out[LW_PATH_SIZE] = "";
        EXPECT_EQ(LWSceneResolveObjectPath(root.c_str(), k.path.c_str(), out, sizeof out), k.result) << k.path;
        if (k.result == 0) {
            char real[PATH_MAX];
            ASSERT_NE(realpath((root + "/Objects/Cow.lwo").c_str(), real), nullptr);
            EXPECT_STREQ(out, real) << k.path;
        }
    }
    char small[8];
    EXPECT_EQ(LWSceneResolveObjectPath(root.c_str(), "Objects/Cow.lwo", small, sizeof small), LW_ERROR_FILE_OPEN);
    char chosen[LW_PATH_SIZE];
    LWSceneRoot((root + "/a.lws").c_str(), "", chosen, sizeof chosen);
    EXPECT_EQ(std::string(chosen), root);
    LWSceneRoot((root + "/a.lws").c_str(), "/content", chosen, sizeof chosen);
    EXPECT_STREQ(chosen, "/content");
    LWSceneRoot("a.lws", nullptr, chosen, sizeof chosen);
    EXPECT_STREQ(chosen, ".");
}

} // namespace
