/*
 * Feeds scene texts to the reader and checks the records, items and error codes it leaves in the
 * context. Most texts go through Scene, which opens a context from a string and destroys it at the
 * end of the scope; items are then found by kind and turned into their object, bone, light or
 * camera data through the context's operations table. The later tests read real scene files copied
 * next to the object they name. Expected values depend on the scene version, since version 1 texts
 * are converted after reading while version 3 numbers are mostly taken as written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LWCapture.h"
#include "LWSceneTestFiles.h"
#include "lightwave/LWSceneContext.h"

namespace {

using lwtest::OpenScene;

// Radians in a degree, cut to these digits. EXPECT_DOUBLE_EQ allows only four units in the last
// place, so a fuller value of pi / 180 here would fail the angle checks.
constexpr double kDeg = 0.01745329251994;

// Owns one context for the length of a test. Items, envelopes and names reached through it belong
// to that context and must not be used after the Scene ends; a copy would destroy the same context
// twice.
struct Scene {
    LWSceneContext* ctx;
    explicit Scene(const std::string& text, uint32_t flags = 0) : ctx(OpenScene(text, flags)) {}
    ~Scene() { LWSceneContextDestroy(&ctx); }
    const LWSceneOperations& ops() const { return ctx->ops; }
    // A null parent asks for the first item of the kind in the whole scene; the result is null
    // when the scene has none, so tests check it where that could happen.
    LWSceneItem* First(int32_t kind) const { return ctx->ops.FirstItem(ctx, kind, nullptr); }
    int32_t Count(int32_t kind) const { return ctx->ops.CountItems(ctx, kind, nullptr); }
};

TEST(LWSceneRead, HeaderLinesDecideTheOutcome) {
    struct Case {
        const char* text;
        int32_t error;
        bool records;
        int32_t version;
    };
    // The records exist once a version line has been read, even for the refused versions 2 and 5,
    // which also keep their number. A text that stops before that line is no error, whereas a
    // wrong first word is. The first word is compared with case, and blank lines between the
    // header lines are skipped.
    const Case cases[] = {
        {"", 0, false, 0},
        {"LWSC", 0, false, 0},  // no line ending: not a line
        {"LWSC\n", 0, false, 0},
        {"LWSC\n3", 0, false, 0},
        {"LWSC\n3\n", 0, true, 3},
        {"LWSC\r\n\r\n1\r\n", 0, true, 1},
        {"LWSC\n2\nAddLight\n", LW_ERROR_BAD_FORMAT, true, 2},
        {"LWSC\n5\nAddLight\n", LW_ERROR_BAD_FORMAT, true, 5},
        {"LWSD\n3\nAddLight\n", LW_ERROR_BAD_FORMAT, false, 0},
        {"lwsc\n3\n", LW_ERROR_BAD_FORMAT, false, 0},
    };
    for (const Case& k : cases) {
        Scene s(k.text);
        ASSERT_NE(s.ctx, nullptr);
        EXPECT_EQ(s.ctx->error, k.error) << k.text;
        EXPECT_EQ(s.ctx->fog != nullptr, k.records) << k.text;
        EXPECT_EQ(s.ctx->illumination != nullptr, k.records) << k.text;
        EXPECT_EQ(s.ctx->Version, k.version) << k.text;
        // The refused texts hold an AddLight line, so an empty item list shows that reading
        // stopped at the version.
        EXPECT_EQ(s.ctx->items, nullptr) << k.text;
        if (k.error) {
            EXPECT_STREQ(s.ctx->errorPath, s.ctx->fileName);
        }
        // The scene file is closed by the time the context is handed out, after an error too.
        EXPECT_EQ(s.ctx->sceneFile, nullptr);
    }
}

TEST(LWSceneRead, LineEndingsAndBlankLinesReadAlike) {
    // The text ends without a line ending on purpose: FrameStep 2 must be ignored in the three
    // forms, which leaves the default of 1.
    const std::string lf = "LWSC\n3\n\nFirstFrame 5\nAddLight\nLightName Sun\n\n\nLastFrame 90\nFrameStep 2";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The third text uses lone carriage returns, so a reader that splits only at line feeds would
    // see a single line.
    for (const std::string& text : {lf, crlf, std::string("LWSC\r3\rFirstFrame 5\rAddLight\rLightName Sun\rLastFrame 90\rFrameStep 2")}) {
        Scene s(text);
        EXPECT_EQ(s.ctx->FirstFrame, 5);
        EXPECT_EQ(s.ctx->LastFrame, 90);
        EXPECT_EQ(s.ctx->FrameStep, 1);  // the last line has no ending
        ASSERT_NE(s.First(LW_SCENE_LIGHT), nullptr);
        EXPECT_STREQ(s.First(LW_SCENE_LIGHT)->name, "Sun");
    }
}

TEST(LWSceneRead, AnOverLongLineIsSkippedAndReadingGoesOn) {
    // The long line must go as a whole, with its tail. If it were cut instead, the rest of the 'x'
    // run would come up as a line of its own.
    Scene s("LWSC\n3\nAddLight\nLightName " + std::string(1500, 'x') + "\nLightName Short\nLastFrame 7\n");
    EXPECT_EQ(s.ctx->error, 0);
    EXPECT_STREQ(s.First(LW_SCENE_LIGHT)->name, "Short");
    EXPECT_EQ(s.ctx->LastFrame, 7);
    // 1022 characters still fit the reader's buffer.
    Scene fits("LWSC\n3\nAddLight\nLightName " + std::string(1022 - 10, 'y') + "\n");
    // "LightName " takes 10 of the 1022 characters and leaves 1012 for the name, which is then cut
    // to the item's name field with room for the terminator.
    EXPECT_EQ(strlen(fits.First(LW_SCENE_LIGHT)->name), size_t(LW_NAME_SIZE - 1));
}

TEST(LWSceneRead, SplitLineCutsTokensAndKeepsTheRest) {
    Scene s("LWSC\n3\n");
    struct Case {
        const char* line;
        int32_t n;
        int32_t count;
        std::vector<std::string> parts;
    };
    // The number asks for that many parts, the last of which keeps the rest of the line uncut:
    // with 3, "Key 1 2 3" gives "Key", "1" and "2 3". A number of 1 cuts at every gap. "Single"
    // with 2 still counts two parts, the second being empty, whereas "a b" with 4 or 5 counts only
    // the two it has.
    const Case cases[] = {
        {"LoadObjectLayer 1 Objects/My Cow.lwo", 2, 2, {"LoadObjectLayer", "1 Objects/My Cow.lwo"}},
        {"1 Objects/My Cow.lwo", 2, 2, {"1", "Objects/My Cow.lwo"}},
        {"  Key\t1 2 3", 3, 3, {"Key", "1", "2 3"}},
        {"Single", 2, 2, {"Single", ""}},
        {"a b", 4, 2, {"a", "b"}},
        {"Word ", 2, 2, {"Word", ""}},
        {"a b", 5, 2, {"a", "b"}},
        {"a  b\tc ", 1, 3, {"a", "b", "c"}},
        {"   ", 2, 0, {}},
        {"x", 0, 0, {}},
    };
    for (const Case& k : cases) {
        char line[64];
        // SplitLine takes a writable line, so the constant text is copied first. The array of 64
        // must stay longer than the longest case.
        strcpy(line, k.line);
        char* out[512] = {};
        ASSERT_EQ(s.ops().SplitLine(s.ctx, line, k.n, out), k.count) << k.line;
        for (size_t i = 0; i < k.parts.size(); ++i) EXPECT_EQ(out[i], k.parts[i]) << k.line << " part " << i;
    }
    char many[1100];
    std::string text;
    // 511 tokens of two characters make 1022, the longest line the reader keeps, so 512 pointers
    // are enough for a line cut at every gap.
    for (int i = 0; i < 511; ++i) text += "a ";
    strcpy(many, text.c_str());
    char* out[512];
    EXPECT_EQ(s.ops().SplitLine(s.ctx, many, 1, out), 511);
}

TEST(LWSceneRead, AppendTextKeepsZeroTerminatedLines) {
    Scene s("LWSC\n3\n");
    char* data = nullptr;
    // The result is the new length with the terminator, and it has to be passed on to the next
    // call: 4 after "abc", 5 after the empty text, 8 after "de". The block starts as null, may
    // move while it grows, and is freed by the caller.
    int32_t used = s.ops().AppendText(s.ctx, &data, 0, "abc");
    EXPECT_EQ(used, 4);
    used = s.ops().AppendText(s.ctx, &data, used, "");
    used = s.ops().AppendText(s.ctx, &data, used, "de");
    ASSERT_EQ(used, 8);
    EXPECT_EQ(std::string(data, 8), std::string("abc\0\0de\0", 8));
    free(data);
}

TEST(LWSceneRead, Version3ItemsTakeTheirLines) {
    // Item lines go to the item added last, so their order is part of the test. The bone belongs
    // to Other because that is the latest object when AddBone comes, and ParentItem is read as
    // hexadecimal, which makes 10000000 the first object.
    Scene s(
        "LWSC\n3\n"
        "FirstFrame 0\nLastFrame 120\nFramesPerSecond 24\nCurrentObject 2\n"
        "AddNullObject Root\nShowObject 6 3\nPivotPosition 1 2 3\nPivotRotation 90 45 -30\nHLimits -10 20\n"
        "TargetObject 2\nGoalObject 4\nHController 2\nGoalStrength 0.5\nShadowOptions 7\nMorphTarget 3\n"
        "MorphAmount 0.5\nObjectDissolve (Envelope)\n"
        "AddNullObject Other\nParentItem 10000000\n"
        "BoneFalloffType 5\nAddBone\nBoneName Arm\nBoneRestPosition 0 0 1\nBoneRestDirection 90 0 0\nBoneRestLength 2\n"
        "BoneWeightMapName \"Arm weights\"\nShowBone 1 2\n"
        "AddLight\nLightName Key\nLightColor 0.5 0.25 1\nLightConeAngle 45\nLightType 2\nAffectOpenGL 0\n"
        "AddCamera\nCameraName Cam\nFrameSize 800 400\nZoomFactor 2\nMaskPosition 1 2 3 4\n"
        "FogType 2\nFogMinDistance 3\nFogColor 0.1 0.2 0.3\nSkyColor 0.5 0.5 0.5\nLimitDynamicRange 1\n"
        "AmbientIntensity 0.75\nGlowRadius 3\nUnknownKeyword 12\n");
    // The unknown keyword in the last line is passed over without an error.
    ASSERT_EQ(s.ctx->error, 0);
    const LWSceneOperations& o = s.ops();
    EXPECT_EQ(s.ctx->FirstFrame, 0);
    EXPECT_EQ(s.ctx->LastFrame, 120);
    EXPECT_EQ(s.ctx->FramesPerSecond, 24.0);
    EXPECT_EQ(s.ctx->CurrentObject, 2);
    EXPECT_EQ(s.ctx->PreviewLastFrame, 60);  // version 3 keeps its defaults
    LWSceneItem* root = s.First(LW_SCENE_OBJECT);
    EXPECT_EQ(root->Refresh, 6);
    EXPECT_EQ(root->Color, 3);
    EXPECT_EQ(root->PivotPosition[2], 3.0);
    EXPECT_DOUBLE_EQ(root->PivotRotation[0], 90 * kDeg);
    EXPECT_DOUBLE_EQ(root->PivotRotation[2], -30 * kDeg);
    EXPECT_DOUBLE_EQ(root->HLimits[0], -10 * kDeg);
    // Version 3 puts the written number under the object tag unchanged, so 2 becomes 0x10000002.
    // The goal on the next line stays a plain 4.
    EXPECT_EQ(uint32_t(root->target), 0x10000002u);
    EXPECT_EQ(root->goal, 4);
    EXPECT_EQ(root->HController, 2);
    EXPECT_EQ(root->GoalStrength, 0.5);
    const LWSceneObject* ro = o.ObjectOf(s.ctx, root);
    EXPECT_EQ(ro->ShadowOptions, 7);
    EXPECT_EQ(ro->MorphTarget, 3);
    EXPECT_EQ(ro->MorphAmount, 0.5);
    // The envelope word is matched with case, so this text is read as a number and gives 0.
    EXPECT_EQ(ro->ObjectDissolve, 0.0);  // "(Envelope)" is no envelope word
    EXPECT_EQ(ro->DissolveEnvelope, nullptr);
    LWSceneItem* other = o.NextItem(s.ctx, root);
    EXPECT_EQ(uint32_t(other->parent), 0x10000000u);
    EXPECT_EQ(o.ParentOf(s.ctx, other), root);
    LWSceneItem* arm = s.First(LW_SCENE_BONE);
    const LWSceneBone* b = o.BoneOf(s.ctx, arm);
    EXPECT_EQ(b->BoneFalloffType, 5);
    EXPECT_EQ(b->BoneObject, other->index);
    EXPECT_DOUBLE_EQ(b->BoneRestDirection[0], 90 * kDeg);
    // The weight map name keeps its quotes; the handler and image names in the tests below lose
    // theirs.
    EXPECT_STREQ(b->BoneWeightMapName, "\"Arm weights\"");
    EXPECT_EQ(arm->Refresh, 1);
    EXPECT_EQ(arm->Color, 2);
    // The rest points after the end of reading: the bone turned by its heading from (0, 0, 1).
    EXPECT_NEAR(b->BoneRestStart[2], 1.0, 1e-12);
    // The bone starts at (0, 0, 1) and has length 2. Turned by 90 degrees of heading, its
    // direction changes from z to x, so the end lies at x = 2.
    EXPECT_NEAR(b->BoneRestEnd[0], 2.0, 1e-9);
    const LWSceneLight* l = o.LightOf(s.ctx, s.First(LW_SCENE_LIGHT));
    EXPECT_EQ(l->LightColor[1], 0.25f);
    EXPECT_DOUBLE_EQ(l->LightConeAngle, 45 * kDeg);
    EXPECT_EQ(l->LightType, 2);
    EXPECT_EQ(l->AffectOpenGL, 0);
    const LWSceneCamera* c = o.CameraOf(s.ctx, s.First(LW_SCENE_CAMERA));
    EXPECT_EQ(c->FrameSize[0], 800);
    EXPECT_EQ(c->ZoomFactor, 2.0);
    // The 800 by 400 frame has a ratio of 2 and the zoom is 2. The half angles are atan(2 / 2)
    // across and atan(1 / 2) down, about 90 and 53 degrees in full.
    EXPECT_DOUBLE_EQ(c->FovAngles[0], 2 * std::atan(2.0 / 2.0));
    EXPECT_DOUBLE_EQ(c->FovAngles[1], 2 * std::atan(1 / 2.0));
    EXPECT_EQ(c->MaskPosition[3], 4);
    EXPECT_EQ(s.ctx->fog->FogType, 2);
    EXPECT_EQ(s.ctx->fog->FogMinDist, 3.0);
    EXPECT_EQ(s.ctx->fog->FogColor[2], 0.3f);
    EXPECT_EQ(s.ctx->backdrop->SkyColor[0], 0.5f);
    EXPECT_EQ(s.ctx->processing->LimitDynamicRange, 1);
    EXPECT_EQ(s.ctx->processing->GlowRadius, 3.0);
    EXPECT_EQ(s.ctx->illumination->AmbientIntensity, 0.75);
}

TEST(LWSceneRead, Version3EnvelopesWithHandlersAndBehaviours) {
    // The ChannelHandler block sits inside the envelope's braces, so its closing brace must not
    // end the envelope. LightColor takes three envelope blocks in a row, one for each colour
    // component.
    Scene s(
        "LWSC\n3\nAddNullObject A\nMorphAmount (envelope)\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0\n  Key 10 1 3 0 0 0 0 0 0\n"
        "  Behaviors 4 2\n  { ChannelHandler\n    \"Noise\"\n    7\n    Speed 3\n    Scale 2\n  }\n}\n"
        "AddLight\nLightColor (envelope)\n"
        "{ Envelope\n 1\n Key 1 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "{ Envelope\n 1\n Key 0.5 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "{ Envelope\n 1\n Key 0.25 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "LightConeAngle (envelope)\n{ Envelope\n 1\n Key 45 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "LastFrame 33\n");
    ASSERT_EQ(s.ctx->error, 0);
    const LWSceneEnvelope* e = s.ops().ObjectOf(s.ctx, s.First(LW_SCENE_OBJECT))->MorphEnvelope;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->NumKey, 2);
    EXPECT_EQ(e->preBehaviour, 4);
    EXPECT_EQ(e->postBehaviour, 2);
    EXPECT_EQ(e->keys[1].value, 10.0);
    EXPECT_EQ(e->lastKey, &e->keys[1]);
    EXPECT_EQ(e->cachedKey, &e->keys[0]);
    // The key line stores 0 here, so this 10 is worked out by the reader: the rise from the first
    // key's value 0 to the second key's value 10.
    EXPECT_EQ(e->keys[0].Param1, 10.0);  // the stored tangents of linear keys
    ASSERT_NE(e->channelHandlers, nullptr);
    EXPECT_STREQ(e->channelHandlers->Name, "Noise");
    EXPECT_EQ(e->channelHandlers->Version, 7);
    EXPECT_EQ(e->channelHandlers->kind, 3);
    // Only the first word of each handler line is kept, with its terminator: "Speed" and "Scale"
    // take 6 bytes each, and the numbers behind them are dropped.
    ASSERT_EQ(e->channelHandlers->Size, 12);
    EXPECT_EQ(std::string(e->channelHandlers->data, 12), std::string("Speed\0Scale\0", 12));
    const LWSceneLight* l = s.ops().LightOf(s.ctx, s.First(LW_SCENE_LIGHT));
    ASSERT_NE(l->LightColorEnvelope, nullptr);
    ASSERT_NE(l->LightColorEnvelope->next, nullptr);
    ASSERT_NE(l->LightColorEnvelope->next->next, nullptr);
    // The components are chained through next in the order written, so the third envelope is the
    // blue one.
    EXPECT_EQ(l->LightColorEnvelope->next->next->keys[0].value, 0.25);
    EXPECT_EQ(l->LightColor[0], 1.0f);  // the default stays
    EXPECT_EQ(l->LightConeAngleEnvelope->keys[0].value, 45.0);  // envelope values stay as written
    EXPECT_EQ(l->LightConeAngle, 30.0);
    // The closing LastFrame line shows that the reader left the last block exactly behind its
    // brace.
    EXPECT_EQ(s.ctx->LastFrame, 33);
}

TEST(LWSceneRead, AMissingBehaviorsLineTakesTheNextLine) {
    // The closing brace stands where "Behaviors" should: the block runs to the next line holding "}".
    Scene s("LWSC\n3\nAddNullObject A\nMorphAmount (envelope)\n{ Envelope\n 1\n Key 2 0 0 0 0 0 0 0 0\n}\nLastFrame 9\n}\nFirstFrame 4\n");
    const LWSceneEnvelope* e = s.ops().ObjectOf(s.ctx, s.First(LW_SCENE_OBJECT))->MorphEnvelope;
    ASSERT_NE(e, nullptr);
    // The first brace was used up as the behaviour line, so both behaviours fall back to 1.
    EXPECT_EQ(e->preBehaviour, 1);
    EXPECT_EQ(e->postBehaviour, 1);
    // "LastFrame 9" lies before the second brace and is swallowed with the block, which leaves the
    // default 60. FirstFrame comes after it and is read.
    EXPECT_EQ(s.ctx->LastFrame, 60);
    EXPECT_EQ(s.ctx->FirstFrame, 4);
}

TEST(LWSceneRead, MalformedEnvelopesAreDroppedAndReadingGoesOn) {
    struct Case {
        std::string block;
        int32_t error;
    };
    // In order: a block of another name, a key line with too few numbers, a count far beyond the
    // keys that follow, and a negative count.
    const Case cases[] = {
        {"{ Curve\n 1\n Key 0 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n", LW_ERROR_BAD_FORMAT},
        {"{ Envelope\n 2\n Key 0 0 0 0 0 0 0 0 0\n Key 1 1 0\n Behaviors 1 1\n}\n", LW_ERROR_BAD_FORMAT},
        {"{ Envelope\n 2000000000\n Key 0 0 0 0 0 0 0 0 0\n}\n", LW_ERROR_BAD_FORMAT},
        {"{ Envelope\n -3\n Behaviors 1 1\n}\n", LW_ERROR_BAD_FORMAT},
    };
    for (const Case& k : cases) {
        // Channel 0 is well formed and channel 1 is broken, so the test can tell whether a good
        // envelope read earlier survives. The light behind them shows that the error does not stop
        // the reading.
        Scene s("LWSC\n3\nAddNullObject A\nObjectMotion\nNumChannels 2\nChannel 0\n{ Envelope\n 1\n Key 5 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\nChannel 1\n" +
                k.block + "AddLight\nLightName After\n");
        EXPECT_EQ(s.ctx->error, k.error) << k.block;
        EXPECT_EQ(s.First(LW_SCENE_OBJECT)->channels, nullptr) << k.block;  // the whole chain goes
        ASSERT_NE(s.First(LW_SCENE_LIGHT), nullptr) << k.block;
    }
}

TEST(LWSceneRead, TheEndOfTheFileEndsEveryBlock) {
    // Each text ends while a block is still open. The channel count of 1000000 and the missing
    // keys make sure that loops over a written count also stop at the end of the file.
    const char* const cuts[] = {
        "LWSC\n3\nAddNullObject A\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n 3\n Key 0 0 0 0 0 0 0 0 0\n",
        "LWSC\n3\nAddNullObject A\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n 1\n Key 0 0 0 0 0 0 0 0 0\n Behaviors 1 1\n { ChannelHandler\n",
        "LWSC\n3\nAddNullObject A\nObjectMotion\nNumChannels 1000000\n",
        "LWSC\n3\nPlugin MasterHandler 1 Master\ndata\n",
        "LWSC\n3\nBGImage\n{ Clip\n { Still\n",
        "LWSC\n3\nBGImage\n{ Clip\n Flags 3\n",
        "LWSC\n1\nLoadObject a.lwo\nObjectMotion (unnamed)\n9\n3\n0 0 0 0 0 0 1 1 1\n",
        "LWSC\n1\nAddLight\nLgtIntensity (envelope)\n1\n4\n0.5\n",
    };
    for (const char* text : cuts) {
        Scene s(text);
        EXPECT_EQ(s.ctx->error, LW_ERROR_BAD_FORMAT) << text;
        // A clip that was begun and never closed is dropped as a whole, even after some of its
        // lines have been read.
        EXPECT_EQ(s.ctx->composite->BGImage, nullptr);
    }
}

TEST(LWSceneRead, PluginBlocksNeedTheirOwner) {
    // The class decides where a block is kept: with the item, with the object's data, in the
    // context, or in the processing and backdrop records. The first block comes before there is an
    // item to own it.
    Scene s(
        "LWSC\n3\nPlugin ItemMotionHandler 1 Early\nLastFrame 5\nEndPlugin\n"
        "AddNullObject A\nPlugin ItemMotionHandler 2 Motion Server\nfirst token\n  EndPlugin\nEndPlugin\n"
        "Plugin DisplacementHandler 1 Displace\nEndPlugin\n"
        "Plugin MasterHandler 3 Master\nm\nEndPlugin\n"
        "Plugin ChannelHandler 1 Stray\nFirstFrame 9\nEndPlugin\n"
        "Plugin LightHandler 1 DistantLight\nx\nEndPlugin\n"
        "Plugin PixelFilterHandler 1 Pixel\nEndPlugin\nPlugin EnvironmentHandler 1 Env\nEndPlugin\n");
    ASSERT_EQ(s.ctx->error, 0);
    EXPECT_EQ(s.ctx->LastFrame, 5);  // the early block's lines were read as ordinary lines
    EXPECT_EQ(s.ctx->FirstFrame, 1);  // the stray channel handler's block was read and dropped
    LWSceneItem* a = s.First(LW_SCENE_OBJECT);
    ASSERT_NE(a->plugins, nullptr);
    EXPECT_EQ(a->plugins->next, nullptr);
    EXPECT_STREQ(a->plugins->Name, "Motion Server");
    EXPECT_EQ(a->plugins->Version, 2);
    // "first" takes 6 bytes and "EndPlugin" 10. The indented EndPlugin is data, since only one at
    // the start of a line closes the block, and each line is cut to its first word.
    ASSERT_EQ(a->plugins->Size, 16);
    EXPECT_EQ(std::string(a->plugins->data, 16), std::string("first\0EndPlugin\0", 16));
    EXPECT_STREQ(s.ops().ObjectOf(s.ctx, a)->plugins->Name, "Displace");
    ASSERT_NE(s.ctx->plugins, nullptr);
    EXPECT_STREQ(s.ctx->plugins->Name, "Master");
    EXPECT_EQ(s.ctx->plugins->next, nullptr);  // the unknown class is read and kept nowhere
    EXPECT_STREQ(s.ctx->processing->pixelFilters->Name, "Pixel");
    EXPECT_STREQ(s.ctx->backdrop->plugins->Name, "Env");
    // Version 1 keeps whole lines.
    Scene v1("LWSC\n1\nLoadObject a.lwo\nPlugin DisplacementHandler 1 D\n  two words\nEndPlugin\n");
    const LWScenePlugin* p = v1.ops().ObjectOf(v1.ctx, v1.First(LW_SCENE_OBJECT))->plugins;
    ASSERT_NE(p, nullptr);
    // The whole line with its two leading spaces is 11 characters, which makes 12 with the
    // terminator.
    EXPECT_EQ(std::string(p->data, size_t(p->Size)), std::string("  two words\0", 12));
}

TEST(LWSceneRead, ImageBlocksKeepBoundedTexts) {
    const std::string longName(1000, 'p');
    Scene s(
        "LWSC\n3\nBGImage\n{ Clip\n  { Still\n    \"Images/sky.png\"\n  }\n  Flags 1a\n  Negative 1\n  AlphaMode 2\n"
        "  Times 1.5 2.5 24 3 4\n  { Brightness\n    0.5\n    1\n    { Envelope\n      1\n      Key 2 0 0 0 0 0 0 0 0\n"
        "      Behaviors 1 1\n    }\n  }\n}\n"
        "FGImage\n{ Clip\n  { Sequence\n    3\n    1\n    10\n    20\n    1\n    30\n    \"" + longName + "\"\n    \"" + longName + "\"\n  }\n}\n"
        "FGAlphaImage\n{ Clip\n  { Reference\n    4\n    \"" + longName + "\"\n    b\n    c\n    d:/e\n  }\n}\n");
    ASSERT_EQ(s.ctx->error, 0);
    const LWSceneImage* bg = s.ctx->composite->BGImage;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->type, 0);
    // The quotes go and the slash becomes a backslash.
    EXPECT_STREQ(bg->stillName, "Images\\sky.png");
    // Flags are read as hexadecimal, while the numbers in the following lines are decimal.
    EXPECT_EQ(bg->Flags, 0x1a);
    EXPECT_EQ(bg->Negative, 1);
    EXPECT_EQ(bg->AlphaMode, 2);
    ASSERT_NE(bg->times, nullptr);
    EXPECT_EQ(bg->times->OutTime, 2.5f);
    EXPECT_EQ(bg->times->behaviours[1], 4);
    ASSERT_NE(bg->Brightness, nullptr);
    EXPECT_EQ(bg->Brightness->value, 0.5f);
    ASSERT_NE(bg->Brightness->envelopes, nullptr);
    EXPECT_EQ(bg->Brightness->envelopes->keys[0].value, 2.0);
    const LWSceneImage* fg = s.ctx->composite->FGImage;
    ASSERT_NE(fg, nullptr);
    ASSERT_NE(fg->sequence, nullptr);
    EXPECT_EQ(fg->sequence->Loop_length, 20);
    // The prefix keeps its 1000 characters, but the suffix with the same text is cut to the size
    // of a name field.
    EXPECT_EQ(strlen(fg->sequence->Prefix), 1000u);
    EXPECT_EQ(strlen(fg->sequence->Suffix), size_t(LW_NAME_SIZE - 1));
    const LWSceneImage* alpha = s.ctx->composite->FGAlphaImage;
    ASSERT_NE(alpha->reference, nullptr);
    EXPECT_EQ(alpha->reference->Index, 4);
    EXPECT_EQ(strlen(alpha->reference->String), 254u);
    // The slash behind a drive letter comes out as two backslashes, unlike the single one in the
    // still's name.
    EXPECT_STREQ(alpha->reference->Filename, "d:\\\\e");
    // A block that does not start with "{ Clip" leaves the field empty, without an error.
    Scene bad("LWSC\n3\nBGImage\n{ Picture\nLastFrame 3\n");
    EXPECT_EQ(bad.ctx->error, 0);
    EXPECT_EQ(bad.ctx->composite->BGImage, nullptr);
    // Only the line that should have opened the clip is used up, so the next line counts as an
    // ordinary one.
    EXPECT_EQ(bad.ctx->LastFrame, 3);
}

// Loaded twice below, with and without motion conversion. It holds forms that need the whole scene
// to be settled: numbers that count items from one, a parent that does not exist, and times
// written in frames.
const char* const kVersion1 =
    "LWSC\n1\n\nFirstFrame 10\nLastFrame 50\nFrameStep 2\nPreviewLastFrame 40\nFramesPerSecond 25\n"
    "LoadObject Objects\\Body.lwo\nShowObject 4 1\nObjectMotion (unnamed)\n  9\n  2\n"
    "  1 2 3 90 0 0 1 1 1\n  0 0 0.5 0 0\n  4 5 6 0 45 0 2 2 2\n  25 1 0 0 0\nEndBehavior 2\n"
    "AddBone\nBoneName Root\nAddBone\nBoneName Tip\nParentObject 1\n"
    "LoadObject Objects\\Hat.lwo\nParentObject 1\nTargetObject 1\nMetamorph 0.25\n"
    "AddNullObject Stray\nParentObject 9\nPathAlignment 0\nLookAheadFrames 5\n"
    "AddLight\nLightName Sun\nLightColor 255 128 0\nLgtIntensity 0.5\nConeAngle 30\nNoDiffuse 1\nNoSpecular 0\n"
    "ConeAngle (envelope)\n  1\n  2\n  90\n  0 0 0 0 0\n  45\n  50 1 0 0 0\n  EndBehavior 3\n"
    "ShowCamera 1 2\nZoomFactor (envelope)\n1\n1\n5\n0 0 0 0 0\nEndBehavior 1\n"
    "Resolution 2\nPixelAspectRatio 3\nFilmSize 2\n"
    "SkyColor 10 20 30\nAmbientColor 255 255 0\nAmbIntensity 0.3\nGoalObject 1\n";

TEST(LWSceneRead, Version1ScenesConvertNumbersAtTheEnd) {
    Scene s(kVersion1);
    ASSERT_EQ(s.ctx->error, 0);
    const LWSceneOperations& o = s.ops();
    EXPECT_EQ(s.ctx->Version, 1);
    EXPECT_EQ(s.ctx->PreviewFirstFrame, 10);  // copied from the unseen preview lines
    EXPECT_EQ(s.ctx->PreviewLastFrame, 40);
    EXPECT_EQ(s.ctx->PreviewFrameStep, 2);
    LWSceneItem* body = s.First(LW_SCENE_OBJECT);
    // A loaded object is named after the last part of its path.
    EXPECT_STREQ(body->name, "Body.lwo");
    EXPECT_EQ(body->Refresh, 4);
    const LWSceneMotion* m = body->motion;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NumKey, 2);
    EXPECT_EQ(m->Behaviors, 2);
    EXPECT_EQ(body->Channels, 9);
    // A key's first line gives position, rotation in degrees and scale. The line after it starts
    // with the frame and the linear flag, followed by the tension, so "25 1 0 0 0" is a linear key
    // at frame 25.
    EXPECT_DOUBLE_EQ(m->keys[0].rotation[0], 90 * kDeg);
    EXPECT_EQ(m->keys[0].Tension, 0.5);
    EXPECT_EQ(m->keys[1].Step, 25);
    EXPECT_EQ(m->keys[1].Linear, 1);
    EXPECT_EQ(m->keys[1].scale[2], 2.0);
    EXPECT_EQ(body->channels, nullptr);  // no conversion without load flag 2
    LWSceneItem* root = o.FirstItem(s.ctx, LW_SCENE_BONE, body);
    LWSceneItem* tip = o.NextItem(s.ctx, root);
    EXPECT_EQ(o.ParentOf(s.ctx, root), body);
    // For a bone the parent number counts bones, so 1 means Root; for the Hat the same line counts
    // objects and means Body.
    EXPECT_EQ(o.ParentOf(s.ctx, tip), root);
    EXPECT_EQ(o.BoneOf(s.ctx, tip)->BoneObject, body->index);
    LWSceneItem* hat = o.NextItem(s.ctx, body);
    // Version 1 counts from one, so object 1 becomes index 0 under the object tag.
    EXPECT_EQ(uint32_t(hat->parent), 0x10000000u);
    EXPECT_EQ(uint32_t(hat->target), 0x10000000u);
    EXPECT_EQ(hat->HController, 1);
    EXPECT_EQ(o.ObjectOf(s.ctx, hat)->MorphAmount, 0.25);
    LWSceneItem* stray = o.NextItem(s.ctx, hat);
    // There is no ninth object, so the item is left without a parent.
    EXPECT_EQ(stray->parent, 0);
    EXPECT_EQ(stray->PController, 2);
    // Frames become seconds: 5 frames at 25 a second are 0.2.
    EXPECT_DOUBLE_EQ(stray->PathAlignLookAhead, 5 / 25.0);
    const LWSceneLight* l = o.LightOf(s.ctx, s.First(LW_SCENE_LIGHT));
    EXPECT_EQ(l->LightColor[0], 1.0f);
    EXPECT_EQ(l->LightColor[1], 128.0f / 255.0f);
    EXPECT_EQ(l->LightColor[2], 0.0f);
    EXPECT_EQ(l->LightIntensity, 0.5);
    // NoDiffuse and NoSpecular are stored turned round, as whether the light does affect the
    // surface.
    EXPECT_EQ(l->AffectDiffuse, 0);
    EXPECT_EQ(l->AffectSpecular, 1);
    ASSERT_NE(l->LightConeAngleEnvelope, nullptr);
    // Unlike in version 3, envelope angles are converted here, and key times turn from frames into
    // seconds: frame 50 at 25 a second is 2. The linear flag becomes shape 3.
    EXPECT_DOUBLE_EQ(l->LightConeAngleEnvelope->keys[1].value, 45 * kDeg);
    EXPECT_DOUBLE_EQ(l->LightConeAngleEnvelope->keys[1].time, 50 / 25.0);
    EXPECT_EQ(l->LightConeAngleEnvelope->keys[1].shape, 3);
    EXPECT_EQ(l->LightConeAngleEnvelope->postBehaviour, 3);
    // The text has no line that adds a camera, yet ShowCamera and the lines after it find one with
    // a default name.
    LWSceneItem* camera = s.First(LW_SCENE_CAMERA);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->name, "Camera");
    EXPECT_EQ(camera->Color, 2);
    EXPECT_EQ(camera->goal, 1);  // the current item
    EXPECT_EQ(camera->BController, 3);
    const LWSceneCamera* c = o.CameraOf(s.ctx, camera);
    EXPECT_EQ(c->ZoomFactor, 3.2);  // the envelope form is not read
    EXPECT_EQ(c->ZoomFactorEnvelope, nullptr);
    EXPECT_EQ(c->ResolutionMultiplier, 2.0);
    EXPECT_EQ(c->PixelAspect, 1.019);
    // The multiplier 2 is already worked into the frame size: 1504 by 1152 is twice 752 by 576.
    EXPECT_EQ(c->FrameSize[0], 1504);
    EXPECT_EQ(c->FrameSize[1], 1152);
    EXPECT_EQ(c->ApertureHeight, 0.015);
    EXPECT_EQ(s.ctx->backdrop->SkyColor[1], 20.0f / 255.0f);
    EXPECT_EQ(s.ctx->illumination->AmbientColor[2], 0.0f);
    EXPECT_EQ(s.ctx->illumination->AmbientIntensity, 0.3);
    // Load flag 2 also turns motions into channels.
    Scene converted(kVersion1, LW_SCENE_CONVERT_MOTIONS);
    // The operations take the context as an argument, so the table of the first scene also serves
    // the second.
    const LWSceneEnvelope* x = o.ChannelOf(converted.ctx, converted.First(LW_SCENE_OBJECT), 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->NumKey, 2);
    // Frame 25 at 25 frames a second is one second.
    EXPECT_DOUBLE_EQ(x->keys[1].time, 1.0);
    EXPECT_EQ(x->postBehaviour, 2);
}

TEST(LWSceneRead, TheLogShowsEveryMainLine) {
    Scene s("LWSC\n3\n");
    lwtest::Capture log;
    s.ctx->log = log.Stream();
    s.ops().LogMessage(s.ctx, "{%s} {%s}\n", "LightName", "100% red");
    // The capture is declared after the scene and goes first, so the context must let go of the
    // stream before the test ends. A null log also has to swallow messages, as the next line
    // shows.
    s.ctx->log = nullptr;
    s.ops().LogMessage(s.ctx, "%s", "nowhere");
    EXPECT_EQ(log.Text(), "{LightName} {100% red}\n");
}

// The models of the system's asset converter: a version-3 scene beside its object.
std::string CopyAssimpScene(const std::string& folder, const std::string& scene, const std::string& objectLine = "") {
    const std::string base = "/usr/share/assimp/models/LWS/";
    // The object is copied next to the scene because names are looked up in the scene's folder.
    // Both files are written anew on each call, so a changed object line never stays behind for
    // the next one.
    lwtest::WriteText(folder + "/simple_cube.lwo", lwtest::FileText(base + "simple_cube.lwo"));
    std::string text = lwtest::FileText(base + scene);
    if (!objectLine.empty()) {
        const size_t at = text.find("LoadObjectLayer 1 simple_cube.lwo");
        // Only the first such line is replaced; if the text has none, the scene is copied
        // unchanged.
        if (at != std::string::npos) text.replace(at, strlen("LoadObjectLayer 1 simple_cube.lwo"), objectLine);
    }
    return lwtest::WriteText(folder + "/" + scene, text);
}

TEST(LWSceneRead, AssimpSceneVersion3WithItsObject) {
    // The models come from an optional system package, so the test is skipped where they are not
    // installed.
    if (access("/usr/share/assimp/models/LWS/move_x_oldformat_6.lws", R_OK) != 0) GTEST_SKIP() << "assimp-utils models missing";
    const std::string folder = lwtest::SceneFolder("assimp");
    const std::string path = CopyAssimpScene(folder, "move_x_oldformat_6.lws");
    LWSceneContext* ctx = LWSceneContextCreate(path.c_str(), LW_SCENE_LOAD_OBJECTS, nullptr);
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    EXPECT_EQ(ctx->error, 0);
    EXPECT_EQ(ctx->Version, 3);
    EXPECT_EQ(ctx->CurrentFrame, 40);
    EXPECT_EQ(ctx->PreviewFirstFrame, 0);
    EXPECT_EQ(o.CountItems(ctx, LW_SCENE_OBJECT, nullptr), 1);
    EXPECT_EQ(o.CountItems(ctx, LW_SCENE_LIGHT, nullptr), 1);
    EXPECT_EQ(o.CountItems(ctx, LW_SCENE_CAMERA, nullptr), 1);
    LWSceneItem* cube = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    EXPECT_STREQ(cube->name, "simple_cube");
    EXPECT_EQ(cube->Channels, 9);
    for (int32_t channel = 0; channel < 9; ++channel) EXPECT_NE(o.ChannelOf(ctx, cube, channel), nullptr) << channel;
    EXPECT_EQ(o.ChannelOf(ctx, cube, 0)->NumKey, 3);
    EXPECT_DOUBLE_EQ(o.ChannelOf(ctx, cube, 0)->keys[1].value, 2.0691125392913814);
    LWObjectContext* object = o.ObjectOf(ctx, cube)->object;
    ASSERT_NE(object, nullptr);
    // Six polygons, one for each face of the cube, show that the object file itself was read and
    // not just named.
    EXPECT_EQ(object->ops.PolygonCount(object), 6);
    EXPECT_STREQ(o.ItemName(ctx, o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr)), "Light");
    EXPECT_EQ(o.LightOf(ctx, o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr))->LightType, 0);
    EXPECT_EQ(o.CameraOf(ctx, o.FirstItem(ctx, LW_SCENE_CAMERA, nullptr))->FrameSize[0], 640);
    EXPECT_EQ(ctx->fog->FogColor[0], 0.5098f);
    EXPECT_EQ(ctx->illumination->AmbientIntensity, 0.05);
    LWSceneContextDestroy(&ctx);
    // Copies that name a file outside the scene's folder load nothing.
    const std::string outside = lwtest::SceneFolder("assimp-outside");
    // The object does exist outside, so a null object below means that the name was refused and
    // not that the file was missing. The first line needs both folders to have the same parent.
    lwtest::WriteText(outside + "/simple_cube.lwo", lwtest::FileText("/usr/share/assimp/models/LWS/simple_cube.lwo"));
    symlink((outside + "/simple_cube.lwo").c_str(), (folder + "/link.lwo").c_str());
    // Three ways out of the folder: a step up, an absolute path, and a link that lies inside but
    // leads outside.
    for (const std::string& line : {std::string("LoadObjectLayer 1 ../assimp-outside/simple_cube.lwo"),
                                    "LoadObjectLayer 1 " + outside + "/simple_cube.lwo", std::string("LoadObjectLayer 1 link.lwo")}) {
        const std::string copy = CopyAssimpScene(folder, "move_x_oldformat_6.lws", line);
        ctx = LWSceneContextCreate(copy.c_str(), LW_SCENE_LOAD_OBJECTS, nullptr);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->error, LW_ERROR_FILE_OPEN) << line;
        // The scene still loads and keeps its object item; only the geometry is left out, and the
        // error records that.
        EXPECT_EQ(ctx->ops.ObjectOf(ctx, ctx->items)->object, nullptr) << line;
        LWSceneContextDestroy(&ctx);
    }
}

TEST(LWSceneRead, AssimpScenesOfOtherVersionsAreRefused) {
    if (access("/usr/share/assimp/models/LWS/move_x.lws", R_OK) != 0) GTEST_SKIP() << "assimp-utils models missing";
    const std::string folder = lwtest::SceneFolder("assimp");
    for (const char* name : {"move_x_oldformat_56.lws", "move_x.lws"}) {
        const std::string path = CopyAssimpScene(folder, name);
        LWSceneContext* ctx = LWSceneContextCreate(path.c_str(), LW_SCENE_LOAD_OBJECTS, nullptr);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->error, LW_ERROR_BAD_FORMAT) << name;
        EXPECT_EQ(ctx->items, nullptr) << name;
        // The records are made before the version is judged, so callers can read them even from a
        // refused scene that has no items.
        EXPECT_NE(ctx->fog, nullptr);
        EXPECT_NE(ctx->backdrop, nullptr);
        EXPECT_NE(ctx->composite, nullptr);
        EXPECT_NE(ctx->processing, nullptr);
        EXPECT_NE(ctx->illumination, nullptr);
        LWSceneContextDestroy(&ctx);
    }
}

} // namespace
