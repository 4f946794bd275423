/*
 * Writes small LightWave objects and scenes into folders under a temporary prefix and runs the
 * library access functions on them. The helpers make a folder, a one-triangle object and an opened
 * scene, and the tests destroy the contexts they get back. Reading, path resolving, lookup of
 * loaded objects and channel evaluation are each tried with good input and with null or unusable
 * input. Several tests fill the output with a marker value first, to tell an untouched result from
 * a written one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSceneContext.h"
#include "n3dcore/readers/N3DLWLibraryAccess.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace N3DCore;

// The prefix must exist already, since mkdir makes one level only. Its result is not checked, so a
// failure shows up when a test first writes into the folder.
std::string Folder(const std::string& name) {
    const std::string folder = testkit::CurrentPrefix() + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

// A one-triangle object written in the library's format kind (1 LWOB, 2 LWO2).
bool WriteTriangle(const std::string& path, int32_t kind) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return false;
    // The surface is added before the polygon that refers to it by name, and the points before the
    // polygon that needs their indices.
    ctx->ops.SurfaceAdd(ctx, "Default");
    ctx->ops.LayerAdd(ctx, "layer");
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    // Braced initialisers run from left to right, so the points are added in the order a, b, c.
    const int32_t corners[3] = {ctx->ops.PointAdd(ctx, a), ctx->ops.PointAdd(ctx, b), ctx->ops.PointAdd(ctx, c)};
    ctx->ops.PolygonAdd(ctx, 3, corners, "Default");
    const bool ok = ctx->ops.ObjectWrite(ctx, path.c_str(), kind, 0) == 0;
    // Runs whether or not the write succeeded, so the context is released on both paths.
    LWObjectContextDestroy(&ctx);
    return ok;
}

// Returns a context the caller has to destroy, or null if the library cannot open the scene.
LWSceneContext* WriteScene(const std::string& folder, const std::string& text) {
    const std::string path = folder + "/scene.lws";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the library opens the file.
    std::ofstream(path, std::ios::binary) << text;
    return LWSceneContextCreate(path.c_str(), 0, nullptr);
}

TEST(N3DLWLibraryAccess, ObjectsOfEitherFormatCodeAreRead) {
    const std::string folder = Folder("objects");
    ASSERT_TRUE(WriteTriangle(folder + "/two.lwo", 2));
    ASSERT_TRUE(WriteTriangle(folder + "/one.lwo", 1));
    std::ofstream(folder + "/junk.lwo") << "not an object";
    for (const char* name : {"two.lwo", "one.lwo"}) {
        LWObjectContext* ctx = ReadLWObjectWithLibrary(nullptr, (folder + "/" + name).c_str());
        ASSERT_NE(ctx, nullptr) << name;
        EXPECT_EQ(ctx->kind, name[1] == 'w' ? 2 : 1) << name;  // the LWOB file came through the second try
        EXPECT_EQ(ctx->ops.LayerCount(ctx), 1);
        LWObjectContextDestroy(&ctx);
    }
    // Unreadable content, a missing file and a null path all give the same null result.
    EXPECT_EQ(ReadLWObjectWithLibrary(nullptr, (folder + "/junk.lwo").c_str()), nullptr);
    EXPECT_EQ(ReadLWObjectWithLibrary(nullptr, (folder + "/missing.lwo").c_str()), nullptr);
    EXPECT_EQ(ReadLWObjectWithLibrary(nullptr, nullptr), nullptr);
    LWReadSettings settings{};
    settings.flags = 2;  // triangulate
    // The kind 1 file is used again so that the settings are also tried with an object that needs
    // the second try.
    LWObjectContext* ctx = ReadLWObjectWithLibrary(&settings, (folder + "/one.lwo").c_str());
    ASSERT_NE(ctx, nullptr);
    LWObjectContextDestroy(&ctx);
}

TEST(N3DLWLibraryAccess, SceneNamesResolveToPlainFilesInsideTheRoot) {
    const std::string folder = Folder("scene");
    // A sibling of the scene's folder, so ../outside/b.lwo names a real file and its refusal
    // cannot be put down to a missing one.
    const std::string outside = Folder("outside");
    mkdir((folder + "/Objects").c_str(), 0700);
    ASSERT_TRUE(WriteTriangle(folder + "/Objects/a.lwo", 2));
    ASSERT_TRUE(WriteTriangle(outside + "/b.lwo", 2));
    ASSERT_EQ(symlink((outside + "/b.lwo").c_str(), (folder + "/link.lwo").c_str()), 0);
    LWSceneContext* scene = WriteScene(folder, "LWSC\n3\nAddNullObject A\n");
    ASSERT_NE(scene, nullptr);
    N3DString out(std::string("untouched"));
    EXPECT_TRUE(ResolveLWScenePath(scene, "Objects/a.lwo", out));
    std::string joined = out.ToStdString();  // joined in the library's Windows form
    for (char& c : joined) c = c == '\\' ? '/' : c;
    EXPECT_EQ(joined, folder + "/Objects/a.lwo");
    // The marker is set again so that the next check cannot pass on the previous answer.
    out = N3DString(std::string("untouched"));
    EXPECT_TRUE(ResolveLWScenePath(scene, (folder + "/Objects/a.lwo").c_str(), out));  // the name as it stands
    EXPECT_EQ(out.ToStdString(), folder + "/Objects/a.lwo");
    out = N3DString(std::string("untouched"));
    // In turn: a directory, a missing file, an absolute path outside the root, a link inside the
    // root that leads out, a relative path that climbs out, and an empty name. A refusal must also
    // leave out as it was, which is why one marker serves all six.
    for (std::string name : {std::string("Objects"), std::string("missing.lwo"), outside + "/b.lwo",
                             std::string("link.lwo"), std::string("../outside/b.lwo"), std::string("")}) {
        EXPECT_FALSE(ResolveLWScenePath(scene, name.c_str(), out)) << name;
        EXPECT_EQ(out.ToStdString(), "untouched") << name;
    }
    EXPECT_FALSE(ResolveLWScenePath(nullptr, "Objects/a.lwo", out));
    LWSceneContextDestroy(&scene);
}

TEST(N3DLWLibraryAccess, TwoItemsNamingOneFileShareItsLoadedObject) {
    const std::string folder = Folder("shared");
    ASSERT_TRUE(WriteTriangle(folder + "/a.lwo", 2));
    LWSceneContext* scene =
        WriteScene(folder, "LWSC\n3\nLoadObjectLayer 1 a.lwo\nLoadObjectLayer 1 b.lwo\nLoadObjectLayer 1 a.lwo\n");
    ASSERT_NE(scene, nullptr);
    // The scene names b.lwo, which was not written to disk, yet it opens without error: object
    // files are not needed at this stage.
    ASSERT_EQ(scene->error, 0);
    LWSceneItem* first = scene->ops.FirstItem(scene, 1, nullptr);
    ASSERT_NE(first, nullptr);
    auto* record = static_cast<LWSceneObject*>(first->record);
    // The lookup compares bytes, so the name is taken as the scene stored it and not retyped.
    const std::string name = record->FileName;
    EXPECT_EQ(FindLoadedLWObject(scene, name.c_str()), nullptr);  // nothing loaded yet
    record->object = ReadLWObjectWithLibrary(nullptr, (folder + "/a.lwo").c_str());
    ASSERT_NE(record->object, nullptr);
    EXPECT_EQ(FindLoadedLWObject(scene, name.c_str()), record->object);
    EXPECT_EQ(FindLoadedLWObject(scene, "b.lwo"), nullptr);
    EXPECT_EQ(FindLoadedLWObject(scene, "A.LWO"), nullptr);  // byte for byte
    EXPECT_EQ(FindLoadedLWObject(nullptr, name.c_str()), nullptr);
    // The load's index answers as the walk does, for what was loaded before it and what it is given.
    LWLoadedObjects loaded(scene);
    // The cast gives the list a single element type; a bare nullptr would stop its type from being
    // deduced. For a null name the expected answer is null, without asking FindLoadedLWObject.
    for (const char* asked : {name.c_str(), "b.lwo", "A.LWO", static_cast<const char*>(nullptr)})
        EXPECT_EQ(loaded.Find(asked), asked ? FindLoadedLWObject(scene, asked) : nullptr) << (asked ? asked : "null");
    LWObjectContext* other = ReadLWObjectWithLibrary(nullptr, (folder + "/a.lwo").c_str());
    loaded.Add("b.lwo", other);
    // This name was already indexed from the scene, so the second object must not replace the
    // first, while b.lwo above is a new entry.
    loaded.Add(name.c_str(), other);
    EXPECT_EQ(loaded.Find("b.lwo"), other);
    EXPECT_EQ(loaded.Find(name.c_str()), record->object) << "the first item's object is kept";
    // The index still holds this address under b.lwo, so that name must not be looked up after
    // this point.
    LWObjectContextDestroy(&other);
    EXPECT_EQ(LWLoadedObjects(nullptr).Find(name.c_str()), nullptr);
    LWSceneContextDestroy(&scene);
}

// The scene's vector operation replaced by one that answers by time, as a host may replace a slot.
double g_badUntil = 0;
void VectorByTime(LWSceneContext*, LWSceneItem*, int32_t group, double time, double out[3]) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Shows which group and time were used: 1.5 means group 1 at 0.5 s. It stays finite even when
    // the other two components do not.
    out[0] = group + time;
    out[1] = time < g_badUntil ? nan : 2 * time;
    out[2] = time < g_badUntil ? std::numeric_limits<double>::infinity() : 3;
}

TEST(N3DLWLibraryAccess, ChannelVectorsFallBackToTheFrameTime) {
    const std::string folder = Folder("vectors");
    // Frame 5 at 10 frames per second puts the fallback time at 0.5 s.
    LWSceneContext* scene = WriteScene(folder, "LWSC\n3\nFramesPerSecond 10\nCurrentFrame 5\nAddNullObject A\n");
    ASSERT_NE(scene, nullptr);
    LWSceneItem* item = scene->items;
    ASSERT_NE(item, nullptr);
    double out[3] = {-1, -1, -1};
    // The library's own evaluation: a null object rests at 0 and scale 1.
    EXPECT_TRUE(GetLWChannelVector(scene, item, 1, out));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_TRUE(GetLWChannelVector(scene, item, 6, out));
    EXPECT_EQ(out[2], 1.0);
    scene->ops.GetItemVector = VectorByTime;
    // No time is below 0, so the first evaluation succeeds; 5.0 is group 5 plus time 0, which
    // shows that time 0 is tried before the frame time.
    g_badUntil = 0;
    EXPECT_TRUE(GetLWChannelVector(scene, item, 5, out));
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], 0.0);
    g_badUntil = 0.1;  // not finite at time 0, finite at frame 5 (0.5 s)
    EXPECT_TRUE(GetLWChannelVector(scene, item, 1, out));
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 3.0);
    g_badUntil = 100;  // never finite: the defaults stay
    EXPECT_FALSE(GetLWChannelVector(scene, item, 6, out));
    // The replaced operation gives a finite first component here, 6 or 6.5, so a 1 shows that the
    // whole vector falls back and good components are not mixed with defaults.
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 1.0);
    EXPECT_FALSE(GetLWChannelVector(scene, item, 5, out));
    EXPECT_EQ(out[1], 0.0);
    // Values that are no group's default, so the checks below prove that defaults are written even
    // without an item.
    out[0] = out[1] = out[2] = 7;
    EXPECT_FALSE(GetLWChannelVector(scene, nullptr, 6, out));  // a missing item
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[2], 1.0);
    // The previous call left ones behind, so the zero must have been written by this call despite
    // the null scene.
    EXPECT_FALSE(GetLWChannelVector(nullptr, item, 7, out));
    EXPECT_EQ(out[0], 0.0);
    LWSceneContextDestroy(&scene);
}

TEST(N3DLWLibraryAccess, NotFiniteMeansAnExponentOfAllOnes) {
    EXPECT_TRUE(IsNotFinite(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(IsNotFinite(-std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(IsNotFinite(std::numeric_limits<double>::quiet_NaN()));
    // The largest double has an exponent one step below all ones, and the smallest denormal has an
    // exponent of zero. For -0.0 only the sign bit is set, which must not count as part of the
    // exponent.
    EXPECT_FALSE(IsNotFinite(std::numeric_limits<double>::max()));
    EXPECT_FALSE(IsNotFinite(std::numeric_limits<double>::denorm_min()));
    EXPECT_FALSE(IsNotFinite(-0.0));
}

} // namespace
