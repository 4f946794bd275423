/*
 * Builds small folder trees under the test's own prefix and checks where object names taken from a
 * scene may lead. LWSceneRoot picks the root folder from a scene's path or from a given content
 * folder, and LWSceneOpenObjectFile then opens a name only when it ends inside that root. The
 * opened stream goes through FirstByte, whose result shows which of the planted files was reached.
 * The trees have to be on disk before the calls, since links are followed there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSceneContext.h"
#include "lightwave/LWScenePath.h"
#include "testkit/TempPrefix.h"

namespace {

// The first byte of the stream opened for an object, closed; 0 when nothing was opened.
int FirstByte(FILE* stream) {
    // Zero stands for a refused name, so the planted files must hold text, never a zero byte.
    if (!stream) return 0;
    const int c = fgetc(stream);
    fclose(stream);
    return c;
}

TEST(LWScenePath, ObjectsOpenOnlyInsideTheRoot) {
    const std::string base = testkit::CurrentPrefix();
    const std::string root = base + "/scene", outside = base + "/elsewhere";
    mkdir(root.c_str(), 0700);
    mkdir((root + "/Objects").c_str(), 0700);
    mkdir(outside.c_str(), 0700);
    std::ofstream(root + "/Objects/Cow.lwo") << "x";
    std::ofstream(outside + "/Secret.lwo") << "s";
    // Out.lwo lies inside the root but leads outside, In.lwo leads back inside, and Away is a
    // folder link that leaves the root halfway along a path.
    symlink((outside + "/Secret.lwo").c_str(), (root + "/Objects/Out.lwo").c_str());
    symlink((root + "/Objects/Cow.lwo").c_str(), (root + "/Objects/In.lwo").c_str());
    symlink(outside.c_str(), (root + "/Away").c_str());
    struct Case {
        std::string path;
        bool opens;
    };
    // The outside file holds 's', so a wrongly opened name shows up as 115 and not just as a
    // failure to return 0. Objects is a folder, which counts as nothing to open.
    const Case cases[] = {
        {"Objects/Cow.lwo", true},
        {"Objects\\Cow.lwo", true},
        {root + "/Objects/Cow.lwo", true},
        {"Objects/../Objects/Cow.lwo", true},
        {"Objects/In.lwo", true},
        {"../elsewhere/Secret.lwo", false},
        {"..\\elsewhere\\Secret.lwo", false},
        {outside + "/Secret.lwo", false},
        {"Objects/Out.lwo", false},
        {"Away/Secret.lwo", false},
        {"Objects/Missing.lwo", false},
        {"Objects", false},
        {"", false},
    };
    for (const Case& k : cases) {
        char name[LW_PATH_SIZE] = "";
        EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(root.c_str(), k.path.c_str(), name, sizeof name)), k.opens ? 'x' : 0)
            << k.path;
    }
    char chosen[LW_PATH_SIZE];
    // An empty or null content folder falls back to the scene's own folder, a given one wins, and
    // a scene name without a folder gives the current directory.
    LWSceneRoot((root + "/a.lws").c_str(), "", chosen, sizeof chosen);
    EXPECT_EQ(std::string(chosen), root);
    LWSceneRoot((root + "/a.lws").c_str(), "/content", chosen, sizeof chosen);
    EXPECT_STREQ(chosen, "/content");
    LWSceneRoot("a.lws", nullptr, chosen, sizeof chosen);
    EXPECT_STREQ(chosen, ".");
}

// Scenes named as Windows names them: a drive letter, backslashes, names in the system code page whose
// trail byte is a backslash.
TEST(LWScenePath, DriveLettersAndDoubleByteNames) {
    const std::string driveC = testkit::CurrentPrefix() + "/drive_c";
    mkdir(driveC.c_str(), 0700);
    // The disk holds the Unicode names, while the calls use code page bytes: 95 5c is 表 and 83 5c
    // is ソ. Drive C: is looked up in drive_c under the prefix.
    mkdir((driveC + "/表").c_str(), 0700);
    mkdir((driveC + "/表/Objects").c_str(), 0700);
    std::ofstream(driveC + "/表/Objects/ソ.lwo") << "x";
    std::ofstream(driveC + "/表/Beside.lwo") << "b";
    const std::string root = "C:\\\x95\x5c";
    const struct {
        // In the last row the byte 5c belongs to the character 表, so the separator after C: is the
        // last one and the root is the drive itself.
        std::string scene, root;
    } roots[] = {
        {root + "\\a.lws", root},
        {root + "/a.lws", root},
        {"C:\\a.lws", "C:\\"},
        {"\\a.lws", "\\"},
        {"C:\\\x95\x5c.lws", "C:\\"},
    };
    for (const auto& r : roots) {
        char chosen[LW_PATH_SIZE];
        LWSceneRoot(r.scene.c_str(), nullptr, chosen, sizeof chosen);
        EXPECT_EQ(std::string(chosen), r.root) << r.scene;
    }
    char name[LW_PATH_SIZE] = "";
    // The file on disk ends in .lwo, so the name is matched without regard to case, yet it is
    // given back as the scene spelled it.
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(root.c_str(), "Objects\\\x83\x5c.LWO", name, sizeof name)), 'x');
    EXPECT_EQ(std::string(name), root + "\\Objects\\\x83\x5c.LWO");
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(root.c_str(), (root + "\\Objects\\\x83\x5c.lwo").c_str(), nullptr, 0)), 'x');
    // With Objects as the root, one step up already leaves it; the next line opens the same file
    // from the folder that holds it.
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile((root + "\\Objects").c_str(), "..\\Beside.lwo", nullptr, 0)), 0);
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(root.c_str(), "Beside.lwo", nullptr, 0)), 'b');
}

// A scene whose folder does not fit the library's path room opens nothing: a cut name would be a
// neighbouring folder's.
TEST(LWScenePath, FoldersLongerThanThePathRoomOpenNothing) {
    std::string parent = testkit::CurrentPrefix();
    // Each turn adds 201 characters in a folder name of 200, which stays below the usual limit of
    // 255 bytes for one name.
    while (parent.size() < size_t(LW_PATH_SIZE) - 300) {
        parent += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(parent.c_str(), 0700), 0) << parent;
    }
    const std::string folder = parent + "/" + std::string(250, 's');
    ASSERT_GT(folder.size(), size_t(LW_PATH_SIZE));
    // These are the characters that would be left with a terminator in LW_PATH_SIZE bytes. The cut
    // falls within the run of 's', so the neighbour has the same parent.
    const std::string neighbour = folder.substr(0, size_t(LW_PATH_SIZE) - 1);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(neighbour.c_str(), 0700), 0);
    std::ofstream(neighbour + "/box.lwo") << "n";
    char chosen[LW_PATH_SIZE] = "x";
    LWSceneRoot((folder + "/a.lws").c_str(), nullptr, chosen, sizeof chosen);
    EXPECT_STREQ(chosen, "");
    LWSceneRoot("a.lws", (folder + "/").c_str(), chosen, sizeof chosen);
    EXPECT_STREQ(chosen, "");
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(chosen, "box.lwo", nullptr, 0)), 0);
    // A name that does not fit the room it is given back in opens nothing either.
    char name[16] = "";
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(neighbour.c_str(), "box.lwo", name, sizeof name)), 0);
    // Without a buffer for the name there is no room to overrun, and the 'n' shows that the file
    // was there to be opened in the refused call above.
    EXPECT_EQ(FirstByte(LWSceneOpenObjectFile(neighbour.c_str(), "box.lwo", nullptr, 0)), 'n');
    // A scene in the long folder: the object beside the cut name is not read.
    std::ofstream(folder + "/a.lws") << "LWSC\n3\n\nLoadObjectLayer 1 box.lwo\n";
    // The neighbour holds a scene of the same name too, so a cut scene path would find a readable
    // scene there and leave no error.
    std::ofstream(neighbour + "/a.lws") << "LWSC\n3\n\nLoadObjectLayer 1 box.lwo\n";
    LWSceneContext* ctx = LWSceneContextCreate((folder + "/a.lws").c_str(), 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->error, LW_ERROR_FILE_OPEN);
    EXPECT_EQ(ctx->ops.CountItems(ctx, LW_SCENE_OBJECT, nullptr), 0);
    LWSceneContextDestroy(&ctx);
}

} // namespace
