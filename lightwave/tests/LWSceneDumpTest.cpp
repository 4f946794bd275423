/*
 * Compares the text that DumpScene writes with fixed expected text. The tests open a context from
 * scene source held in a string, capture the dump, match it whole or search it for fragments, and
 * then destroy the context. Tabs and padding blanks are part of the fragments, so a change of
 * layout fails as surely as a wrong value. The last test also runs the LWScene block writers one
 * at a time and looks for their output inside the whole dump.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "LWCapture.h"
#include "LWSceneTestFiles.h"
#include "lightwave/LWSceneContext.h"

namespace {

// Gives the dump as a string by letting DumpScene write to the stream of a fresh Capture. As no
// capture is reused, two dumps of one context can be compared without the first leaking into the
// second.
std::string Dump(LWSceneContext* ctx) {
    lwtest::Capture out;
    ctx->ops.DumpScene(ctx, out.Stream());
    return out.Text();
}

// Builds the whole expected dump of a scene that sets nothing but its version. Only the path
// varies, so it is passed in and set between the quotes as it is. Everything else is a default
// value, and changing a default or the width of a column in the writer means changing this text
// too.
std::string EmptySceneText(const std::string& path) {
    // The blank after a block name, as in "Scene " and "Fog ", belongs to the format. Trimming it
    // here would break the exact comparison.
    return "# LightWave 3D Scene Dump\n"
           "\n"
           "Scene \n{\n"
           "\tFileName               \"" + path + "\"\n"
           "\tVersion                3\n"
           "\tFirstFrame             1\n"
           "\tLastFrame              60\n"
           "\tFrameStep              1\n"
           "\tPreviewFirstFrame      1\n"
           "\tPreviewLastFrame       60\n"
           "\tPreviewFrameStep       1\n"
           "\tFramesPerSecond        30.000000\n"
           "\tNumItems               0\n"
           "\tCurrentFrame           0\n"
           "\tCurrentObject          0\n"
           "\tCurrentLight           0\n"
           "\tCurrentCamera          0\n"
           "\n"
           "\tFog \n"
           "\t{\n"
           "\t\tFogType               Off\n"
           "\t\tFogMinDist            0.000000\n"
           "\t\tFogMaxDist            1.000000\n"
           "\t\tFogMinAmount          0.000000\n"
           "\t\tFogMaxAmount          1.000000\n"
           "\t\tFogColor              0.000000 0.000000 0.000000\n"
           "\t\tBackdropFog           0\n"
           "\t}\n"
           "\n"
           "\tBackdrop \n"
           "\t{\n"
           "\t\tSolidBackdrop         1\n"
           "\t\tBackdropColor         0.000000 0.000000 0.000000\n"
           "\t\tZenithColor           0.000000 0.156900 0.313700\n"
           "\t\tSkyColor              0.470600 0.705900 0.941200\n"
           "\t\tGroundColor           0.196100 0.156900 0.117600\n"
           "\t\tNadirColor            0.392200 0.313700 0.235300\n"
           "\t}\n"
           "\n"
           "\tComposite \n"
           "\t{\n"
           "\t\tFGDissolve            0.000000\n"
           "\t\tFGFaderAlphaMode      0\n"
           "\t\tForegroundKey         0\n"
           "\t\tLowClipColor          0.000000 0.000000 0.000000\n"
           "\t\tHighClipColor         0.000000 0.000000 0.000000\n"
           "\t}\n"
           "\n"
           "\tProcessing \n"
           "\t{\n"
           "\t\tLimitDynamicRange     0\n"
           "\t\tDitherIntensity       1\n"
           "\t\tAnimatedDither        0\n"
           "\t\tSaturation            1.000000\n"
           "\t\tGlowEffect            0\n"
           "\t\tGlowIntensity         0.500000\n"
           "\t\tGlowRadius            8.000000\n"
           "\t}\n"
           "\n"
           "\tIlluminate \n"
           "\t{\n"
           "\t\tAmbientColor          1.000000 1.000000 1.000000\n"
           "\t\tAmbientIntensity      0.250000\n"
           "\t\tGlobalLightIntensity  1.000000\n"
           "\t\tGlobalFlareIntensity  1.000000\n"
           "\t\tRadiosityTolerance    0.300000\n"
           "\t\tRadiosityMinSpacing   0.020000\n"
           "\t\tCausticIntensity      1.000000\n"
           "\t\tEnableRadiosity       0\n"
           "\t\tCacheRadiosity        0\n"
           "\t\tRadiosityRays         192\n"
           "\t\tEnableCaustics        0\n"
           "\t\tCacheCaustics         0\n"
           "\t\tCausticAccuracy       100\n"
           "\t\tCausticSoftness       20\n"
           "\t}\n"
           "}\n"
           "\n";
}

TEST(LWSceneDump, AnEmptySceneWritesTheHeaderAndTheDefaultRecords) {
    LWSceneContext* ctx = lwtest::OpenScene("LWSC\n3\n");
    // An ASSERT ends the test at once, which is needed here because the next line reads
    // ctx->fileName.
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(Dump(ctx), EmptySceneText(ctx->fileName));
    ctx->ops.DumpScene(ctx, nullptr);  // nothing for no file
    LWSceneContextDestroy(&ctx);
}

// The light name holds percent sequences, so a writer that used the name as a printf format would
// garble it. The intensity of 0.5 has a fraction, which printf writes with a comma under a German
// locale.
TEST(LWSceneDump, TheTextIsTheSameInAGermanLocale) {
    LWSceneContext* ctx = lwtest::OpenScene("LWSC\n3\nAddLight\nLightName 100% red %s %d\nLightIntensity 0.5\n");
    ASSERT_NE(ctx, nullptr);
    const std::string plain = Dump(ctx);
    EXPECT_NE(plain.find("\t\tName                 \"100% red %s %d\"\n"), std::string::npos);
    EXPECT_NE(plain.find("\t\t\tLightIntensity    0.500000\n"), std::string::npos);
    // With a null name setlocale only reports the current locale. The result is copied into a
    // string because a later setlocale call may overwrite the buffer it points to.
    const std::string old = setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so this path has nothing to restore and only
    // destroys the context before skipping.
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) {
        LWSceneContextDestroy(&ctx);
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    const std::string german = Dump(ctx);
    // The locale belongs to the whole process. It is put back right after the second dump, before
    // the comparison, so neither the message of a failure nor a later test runs under the German
    // one.
    setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(german, plain);
    LWSceneContextDestroy(&ctx);
}

// One scene covers the order of the items, a colour driven by envelopes, a parent, a motion
// channel and a plugin. Objects and bones alternate in the source, so a dump that grouped items by
// type would put "Second" before "b1" and fail.
TEST(LWSceneDump, BlocksFollowTheModel) {
    LWSceneContext* ctx = lwtest::OpenScene(
        "LWSC\n3\nAddNullObject First\nAddBone\nBoneName b1\nAddNullObject Second\nAddBone\nBoneName b2\n"
        "AddLight\nLightName Lamp\nLightColor (envelope)\n"
        "{ Envelope\n 1\n Key 1 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "{ Envelope\n 1\n Key 0.5 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "{ Envelope\n 2\n Key 0.25 0 4 0 0 0 0 0 0\n Key 1 1 5 0 0 0 0 0 0\n Behaviors 0 2\n}\n"
        "ParentItem 10000001\nLightMotion\nNumChannels 1\nChannel 2\n{ Envelope\n 1\n Key 7 0 1 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "Plugin ItemMotionHandler 1 Mover\nline one\nline two\nEndPlugin\n");
    ASSERT_NE(ctx, nullptr);
    const std::string text = Dump(ctx);
    // The quotes are part of the search. Without them "First" would already match the FirstFrame
    // line of the header.
    const size_t first = text.find("\"First\""), b1 = text.find("\"b1\""), second = text.find("\"Second\""),
                 b2 = text.find("\"b2\""), lamp = text.find("\"Lamp\"");
    // Checking the last name is enough. npos is the largest size_t, so if an earlier name were
    // missing, the comparison with that name on its left side would fail.
    ASSERT_NE(lamp, std::string::npos);
    EXPECT_LT(first, b1);
    EXPECT_LT(b1, second);
    EXPECT_LT(second, b2);
    EXPECT_LT(b2, lamp);
    // Indexes count from 1 in the order of the items: First is 1, b1 is 2 and Second is 3.
    EXPECT_NE(text.find("\n\tItem <BONE>\n\t{\n\t\tIndex                2\n"), std::string::npos);
    // The parent code counts objects from 0, so 10000001 means the second object. The dump adds
    // that object's own index, which is 3 because b1 comes in between.
    EXPECT_NE(text.find("\t\tParent               10000001\t\t// Item Index 3\n"), std::string::npos);
    // A colour given as "(envelope)" is followed by three envelopes in the source, and the dump
    // must name one block for red, one for green and one for blue.
    for (const char* block : {"\t\t\tLightColorEnvelope.R\n", "\t\t\tLightColorEnvelope.G\n", "\t\t\tLightColorEnvelope.B\n"})
        EXPECT_NE(text.find(block), std::string::npos) << block;
    // The blanks after the name keep this search from matching LightColorEnvelope. It proves that
    // the plain colour line is left out once envelopes take its place.
    EXPECT_EQ(text.find("LightColor     "), std::string::npos);
    // These values come from the blue envelope, the only one with behaviours 0 and 2. Its keys
    // have the shape codes 4 and 5, which the dump spells out as Stepped and 2D Bezier.
    EXPECT_NE(text.find("\t\t\t\tBehaviors     0 2\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t\tShape       Stepped\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t\tShape       2D Bezier\n"), std::string::npos);
    // No is the channel number given in the source, not a position in the list: the motion has a
    // single channel, and that channel is number 2.
    EXPECT_NE(text.find("\n\t\tChannel\n\t\t{\n\t\t\tNo            2\n\t\t\tNumKey        1\n"), std::string::npos);
    // The expected text keeps the first word of each plugin line, so "line one" and "line two"
    // both give "line". The size of 10 is two times four letters plus one byte each.
    EXPECT_NE(text.find("\t\t\tType          ItemMotionHandler\n\t\t\tVersion       1\n\t\t\tName          \"Mover\"\n\t\t\tSize          10\n"
                        "\t\t\tParams\n\t\t\t{\n\t\t\t\t\"line\"\n\t\t\t\t\"line\"\n\t\t\t}\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Weight \n"), std::string::npos);  // no weight map names
    EXPECT_NE(text.find("\t\t\tboneWeightMapName     \"\"\n"), std::string::npos);
    LWSceneContextDestroy(&ctx);
}

// Writes an object file, loads it through a scene and checks the layer counts and the weights
// listed for a bone. The file has to be on disk before the scene is opened, because
// LW_SCENE_LOAD_OBJECTS makes the loader read it.
TEST(LWSceneDump, LoadedObjectsAndWeightMapsAreSummed) {
    const std::string folder = lwtest::SceneFolder();
    // An object whose one layer carries a weight map "Arm" over two points.
    LWObjectContext* object = LWObjectContextCreate(0);
    ASSERT_NE(object, nullptr);
    // This refers into the object context, so it must not be used after LWObjectContextDestroy.
    const LWOperations& o = object->ops;
    o.SurfaceAdd(object, "Default");
    o.LayerAdd(object, "body");
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    // A braced list is evaluated from left to right, so the points are added in the order a, b, c.
    // The weights below rely on that when they use the indexes 0 and 2.
    const int32_t corners[3] = {o.PointAdd(object, a), o.PointAdd(object, b), o.PointAdd(object, c)};
    o.PolygonAdd(object, 3, corners, "Default");
    const int32_t map = o.VMapAdd(object, LWId('W', 'G', 'H', 'T'), "Arm", 1);
    const float half = 0.5f, one = 1.0f;
    // The weights are set for point 2 first and then for point 0, and point 1 gets none. The dump
    // is expected to show each weight beside its own point index.
    o.VMapSet(object, map, 2, &half);
    o.VMapSet(object, map, 0, &one);
    ASSERT_EQ(o.ObjectWrite(object, (folder + "/Body.lwo").c_str(), 2, 0), LW_OK);
    LWObjectContextDestroy(&object);
    LWSceneContext* ctx = lwtest::OpenScene("LWSC\n3\nLoadObjectLayer 1 Body.lwo\nAddBone\nBoneWeightMapName Arm\n", LW_SCENE_LOAD_OBJECTS);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->error, 0);
    const std::string text = Dump(ctx);
    // The counts follow from the single triangle added above: one polygon and three points.
    EXPECT_NE(text.find("\t\t\tObj2 \n\t\t\t{\n\t\t\t\tLayer idx 0  layer_no 0  name [body]\n\t\t\t\tNumberOfPolygons  1\n"
                        "\t\t\t\tNumberOfPoints    3\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\t\t\t\tNumberOfWeights   1\n\t\t\t\tNumberOfMorphs    0\n"), std::string::npos);
    // The bone names the map "Arm" and the loaded object has a map of that name, so a Weight block
    // is written. In the test before, where no bone names a map, the block must be absent.
    EXPECT_NE(text.find("\t\t\tWeight \n\t\t\t{\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\t0    1.000000\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t2    0.500000\n"), std::string::npos);
    LWSceneContextDestroy(&ctx);
}

} // namespace

namespace {

// Runs each writer alone and expects its text to occur unchanged in the whole dump, so the writers
// and DumpScene cannot drift apart. Run without a record, a writer must leave the stream empty.
TEST(LWSceneDump, EachBlockWriterGivesItsBlockOfTheWholeDump) {
    LWSceneContext* ctx = lwtest::OpenScene("LWSC\n3\nAddNullObject Body\nAddBone\nBoneName b1\nAddLight\nLightName Lamp\n"
                                            "AddCamera\nCameraName Eye\n");
    ASSERT_NE(ctx, nullptr);
    const std::string whole = Dump(ctx);
    LWSceneItem* object = ctx->ops.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    // Bones are looked up under the object that owns them, so the object has to be found first.
    // The other kinds are asked for with a null owner.
    LWSceneItem* bone = ctx->ops.FirstItem(ctx, LW_SCENE_BONE, object);
    LWSceneItem* light = ctx->ops.FirstItem(ctx, LW_SCENE_LIGHT, nullptr);
    LWSceneItem* camera = ctx->ops.FirstItem(ctx, LW_SCENE_CAMERA, nullptr);
    ASSERT_TRUE(object && bone && light && camera);
    // The lambdas capture the context and the items by reference, so the context may be destroyed
    // only after the loop has run them.
    struct Case {
        const char* name;
        std::function<void(FILE*)> write;  // at the level the whole dump writes the block
        std::function<void(FILE*)> writeNull;  // the same writer with no record: nothing
    };
    // The last argument is the indent level, and it must match the place of the block in the whole
    // dump, since tabs are compared too. Fog stands one tab deep, so it takes 1; a bone record
    // lies inside its item and takes 2. The light and camera items are written through DumpItem,
    // while their null cases go straight to DumpLight and DumpCamera.
    const Case cases[] = {
        {"fog", [&](FILE* f) { LWScene::DumpFog(ctx, ctx->ops.GetFog(ctx), f, 1); }, [&](FILE* f) { LWScene::DumpFog(ctx, nullptr, f, 1); }},
        {"backdrop", [&](FILE* f) { LWScene::DumpBackdrop(ctx, ctx->ops.GetBackdrop(ctx), f, 1); },
         [&](FILE* f) { LWScene::DumpBackdrop(ctx, nullptr, f, 1); }},
        {"composite", [&](FILE* f) { LWScene::DumpComposite(ctx, ctx->ops.GetComposite(ctx), f, 1); },
         [&](FILE* f) { LWScene::DumpComposite(ctx, nullptr, f, 1); }},
        {"processing", [&](FILE* f) { LWScene::DumpProcessing(ctx, ctx->ops.GetProcessing(ctx), f, 1); },
         [&](FILE* f) { LWScene::DumpProcessing(ctx, nullptr, f, 1); }},
        {"illumination", [&](FILE* f) { LWScene::DumpIllumination(ctx, ctx->ops.GetIllumination(ctx), f, 1); },
         [&](FILE* f) { LWScene::DumpIllumination(ctx, nullptr, f, 1); }},
        {"object item", [&](FILE* f) { LWScene::DumpItem(ctx, object, f, 1); }, [&](FILE* f) { LWScene::DumpItem(ctx, nullptr, f, 1); }},
        {"light item", [&](FILE* f) { LWScene::DumpItem(ctx, light, f, 1); }, [&](FILE* f) { LWScene::DumpLight(ctx, nullptr, f, 1); }},
        {"camera item", [&](FILE* f) { LWScene::DumpItem(ctx, camera, f, 1); }, [&](FILE* f) { LWScene::DumpCamera(ctx, nullptr, f, 1); }},
        {"bone record", [&](FILE* f) { LWScene::DumpBone(ctx, ctx->ops.BoneOf(ctx, bone), f, 2); },
         [&](FILE* f) { LWScene::DumpBone(ctx, nullptr, f, 1); }},
    };
    for (const Case& k : cases) {
        lwtest::Capture out;
        k.write(out.Stream());
        const std::string block = out.Text();
        // An empty string is found in any text, so a writer that wrote nothing would pass the
        // search below. The minimum size rules that out.
        EXPECT_GT(block.size(), 8u) << k.name;
        EXPECT_NE(whole.find(block), std::string::npos) << k.name << ":\n" << block;
        lwtest::Capture none;
        k.writeNull(none.Stream());
        EXPECT_EQ(none.Text(), "") << k.name;
    }
    LWSceneContextDestroy(&ctx);
}

} // namespace
