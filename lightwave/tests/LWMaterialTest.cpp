/*
 * Builds surface bodies of both kinds, asks the context for the surface's material and compares
 * the fields with values worked out from the body. The first request parses the body into a
 * material with a chain of texture layers, and a later one evaluates it again only if the
 * context's time has changed. The kind therefore has to be set before the first request, and
 * envelopes and clips are added before it too. The later tests cover that life cycle, texture
 * counting and selection across surfaces and polygons, and freeing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lightwave/LWClip.h"
#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// Answers the surface's id, which SurfaceMaterial and TextureCount take. The first surface of a
// context has id 0.
int32_t AddSurface(Context& c, const char* name, const Body& body) { return c.Surface(name, body); }

// Envelopes at the next positions, each one key of the given value at time 0 and a line to value + 1 at 1.
void AddEnvelopes(Context& c, std::initializer_list<float> values) {
    // The span stands after the second key because it shapes the interval that ends there. Since
    // the value rises by 1 in one unit of time, a test can tell at which time an envelope was
    // evaluated: the one for 0.1 gives 0.6 at time 0.5.
    for (float v : values) {
        const Body body = Body().Sub("KEY ", Body().F4(0).F4(v)).Sub("KEY ", Body().F4(1).F4(v + 1)).Sub("SPAN", Body().Id("LINE"));
        // Numbers start at 1 and positions at 0. Bodies refer to envelopes by number, with 0 for
        // none, so reference 1 means position 0.
        const int32_t position = c.ops().EnvelopeAdd(c.get(), c.ops().EnvelopeCount(c.get()) + 1);
        c.ops().EnvelopeSetData(c.get(), position, body.Size(), body.Data());
    }
}

// The kind decides how the body is read, so it is set before the material is requested. In kind 1
// a COLR holds bytes and TRAN, SPEC and DIFF hold 16-bit integers.
LWMaterial* LWOBMaterial(Context& c, const Body& body) {
    c->kind = 1;
    return c.ops().SurfaceMaterial(c.get(), AddSurface(c, "s", body));
}

// In kind 2 the same ids hold floats, followed by an envelope reference in values that can change
// with time.
LWMaterial* LWO2Material(Context& c, const Body& body) {
    c->kind = 2;
    return c.ops().SurfaceMaterial(c.get(), AddSurface(c, "s", body));
}

void ExpectColour(const float* got, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(got[0], r);
    EXPECT_FLOAT_EQ(got[1], g);
    EXPECT_FLOAT_EQ(got[2], b);
    EXPECT_FLOAT_EQ(got[3], a);
}

// Covers materials and layers made by hand, without a surface body. The defaults matter because a
// body only has to name what differs from them.
TEST(LWMaterial, NewMaterialsAndLayersCarryTheirDefaults) {
    Context c;
    LWMaterial* m = c.ops().MaterialNew(c.get(), "stone");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "stone");
    ExpectColour(m->colour, 0.78f, 0.78f, 0.78f, 1);
    ExpectColour(m->diffuseColour, 0.78f, 0.78f, 0.78f, 1);
    EXPECT_EQ(m->diffuse, 1.0f);
    EXPECT_EQ(m->refractionIndex, 1.0f);
    EXPECT_FLOAT_EQ(m->smoothingAngle, 1.56207f);
    // Stays 0 until a surface body of a known kind has filled the material.
    EXPECT_EQ(m->kind, 0);
    // Layers are appended, so the list keeps the order in which they were added, and the newest
    // one becomes the selected texture.
    LWTextureLayer* a = c.ops().TextureAdd(c.get(), m);
    LWTextureLayer* b = c.ops().TextureAdd(c.get(), m);
    EXPECT_EQ(m->textureCount, 2);
    EXPECT_EQ(m->textures, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(m->selectedTexture, b);
    EXPECT_EQ(b->opacity, 1.0f);
    EXPECT_EQ(b->widthWrap, 1);
    EXPECT_EQ(b->heightWrapAmount, 1.0f);
    EXPECT_EQ(b->size[2], 1.0f);
    EXPECT_EQ(b->matrix.m[3][3], 1.0);
    EXPECT_EQ(b->matrix.m[0][1], 0.0);
    // TextureFind counts within a channel. Once both layers share one, index 1 means b and index 2
    // is past the end.
    a->channel = b->channel = LW_CHANNEL_BUMP;
    EXPECT_EQ(c.ops().TextureFind(c.get(), m, LW_CHANNEL_BUMP, 1), b);
    EXPECT_EQ(c.ops().TextureFind(c.get(), m, LW_CHANNEL_BUMP, 2), nullptr);
    EXPECT_EQ(c.ops().TextureFind(c.get(), m, LW_CHANNEL_COLOUR, 0), nullptr);
    EXPECT_EQ(c.ops().MaterialFree(c.get(), m), LW_OK);
    // Freeing a null material is accepted and counts as success.
    EXPECT_EQ(c.ops().MaterialFree(c.get(), nullptr), LW_OK);
}

TEST(LWMaterial, LWOBTransparencyColourAndFlags) {
    Context c;
    // TRAN has 256 as its full value, so 128 gives 0.5. The alpha of the colours is 1 minus the
    // transparency.
    LWMaterial* m = LWOBMaterial(c, Body().Sub("COLR", Body().U1(255).U1(0).U1(0).U1(0)).Sub("TRAN", Body().U2(128)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, 1);
    EXPECT_FLOAT_EQ(m->transparency, 0.5f);
    ExpectColour(m->colour, 1, 0, 0, 0.5f);
    ExpectColour(m->diffuseColour, 1, 0, 0, 0.5f);

    Context d;
    // Colour bytes are divided by 255, so 51 becomes 0.2. SPEC 64 / 256 gives 0.25. DIFF 256 alone
    // would give 1, but VDIF holds 0.5 and must win although DIFF comes after it. The diffuse
    // colour is the colour times that, 0.2 * 0.5 = 0.1.
    m = LWOBMaterial(d, Body()
                            .Sub("COLR", Body().U1(51).U1(102).U1(255).U1(0))
                            .Sub("FLAG", Body().U2(4 | 8))
                            .Sub("SPEC", Body().U2(64))
                            .Sub("VDIF", Body().F4(0.5f))
                            .Sub("DIFF", Body().U2(256)));
    EXPECT_EQ(m->flags, LW_MATERIAL_SMOOTHING | LW_MATERIAL_COLOUR_HIGHLIGHTS);
    EXPECT_EQ(m->colourHighlights, 1.0f);
    // With colour highlights at 1 the specular colour is the surface colour itself.
    ExpectColour(m->specularColour, 0.2f, 0.4f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(m->specular, 0.25f);
    EXPECT_FLOAT_EQ(m->diffuse, 0.5f);  // the float form wins
    ExpectColour(m->diffuseColour, 0.1f, 0.2f, 0.5f, 1.0f);
}

// The expected kind 1 values are 25.6 times one less than the largest whole power of 4 in the
// number. 64 is 4 to the 3rd and gives 2 * 25.6 = 51.2. 100 still contains only the 3rd power and
// gives the same, and 1 is the power 0 and gives -25.6.
TEST(LWMaterial, GlossinessScales) {
    const struct {
        int16_t lwob;
        float expected;
    } cases[] = {{16, 25.6f}, {64, 51.2f}, {256, 76.8f}, {1024, 102.4f}, {100, 51.2f}, {1, -25.6f}};
    for (const auto& k : cases) {
        Context c;
        LWMaterial* m = LWOBMaterial(c, Body().Sub("GLOS", Body().U2(uint16_t(k.lwob))));
        EXPECT_FLOAT_EQ(m->glossiness, k.expected) << k.lwob;
    }
    Context c;
    // In kind 2 the value is a float, and 0.5 comes out as 64 on the same scale.
    EXPECT_FLOAT_EQ(LWO2Material(c, Body().Sub("GLOS", Body().F4(0.5f).U2(0)))->glossiness, 64.0f);
}

// A different case or one extra blank is enough for no match. An unmatched, empty or null name
// gives 0, the same code as the planar projection, so a caller can't tell the two apart.
TEST(LWMaterial, ProjectionNamesAreExact) {
    const struct {
        const char* name;
        int16_t projection;
    } cases[] = {{"Planar Image Map", 0},      {"Cylindrical Image Map", 1}, {"Spherical Image Map", 2},
                 {"Cubic Image Map", 3},       {"Front Projection Image Map", 4}, {"cubic image map", 0},
                 {"Cubic Image Map ", 0},      {"", 0}};
    for (const auto& k : cases) EXPECT_EQ(LWProjectionFromName(nullptr, k.name), k.projection) << k.name;
    EXPECT_EQ(LWProjectionFromName(nullptr, nullptr), 0);
}

TEST(LWMaterial, LWOBImageTexturesBecomeLayers) {
    Context c;
    // CTEX and BTEX each open a texture, and the sub-chunks after it belong to that texture until
    // the next one opens. The noise texture has no TIMG before BTEX opens the next, so four
    // textures give three layers.
    LWMaterial* m = LWOBMaterial(c, Body()
                                        .Sub("CTEX", Body().S0("Fractal Noise"))  // no image: no layer
                                        .Sub("TFLG", Body().U2(1))
                                        .Sub("BTEX", Body().S0("Planar Image Map"))
                                        .Sub("TIMG", Body().S0("bump.iff"))
                                        .Sub("CTEX", Body().S0("Cubic Image Map"))
                                        .Sub("TFLG", Body().U2(1 | 4 | 16))
                                        .Sub("TSIZ", Body().F4(2).F4(3).F4(4))
                                        .Sub("TCTR", Body().F4(0.5f).F4(0).F4(-1))
                                        .Sub("TOPC", Body().F4(0.25f))
                                        .Sub("TAMP", Body().F4(2))
                                        .Sub("TFP0", Body().F4(3))
                                        .Sub("TFP1", Body().F4(5))
                                        .Sub("TWRP", Body().U2(1).U2(7))
                                        .Sub("TIMG", Body().S0("wood.iff"))
                                        .Sub("TALP", Body().S0("mask.iff"))
                                        .Sub("TREF", Body().S0("null"))
                                        .Sub("CTEX", Body().S0("Spherical Image Map"))
                                        .Sub("TWRP", Body().U2(2).U2(3))
                                        .Sub("TIMG", Body().S0("sky.iff")));
    // Stops here on a wrong count, because the checks below follow the next pointers without
    // testing them.
    ASSERT_EQ(m->textureCount, 3);
    const LWTextureLayer* t = m->textures;  // colour layers come before bump layers
    EXPECT_EQ(t->channel, LW_CHANNEL_COLOUR);
    EXPECT_EQ(t->index, 0);
    EXPECT_EQ(t->projection, 3);
    // TFLG has both bit 1 and bit 4 set, and the axis of bit 4 wins.
    EXPECT_EQ(t->axis, 2);
    EXPECT_EQ(t->negative, 1);
    EXPECT_EQ(t->size[1], 3.0f);
    EXPECT_EQ(t->centre[2], -1.0f);
    EXPECT_EQ(t->opacity, 0.25f);
    EXPECT_EQ(t->bumpAmplitude, 2.0f);
    // TFP0 is the amount across the width and TFP1 the amount across the height.
    EXPECT_EQ(t->widthWrapAmount, 3.0f);
    EXPECT_EQ(t->heightWrapAmount, 5.0f);
    EXPECT_EQ(t->widthWrap, 3);   // clamp: the edge
    EXPECT_EQ(t->heightWrap, 1);  // unknown code: the default
    EXPECT_EQ(t->flags, LW_TEXTURE_IMAGE | LW_TEXTURE_ALPHA_IMAGE | LW_TEXTURE_REFERENCE_OBJECT);
    EXPECT_STREQ(t->imageName, "wood.iff");
    EXPECT_STREQ(t->alphaImageName, "mask.iff");
    // The text "null" is an object name like any other here, and it does set the reference flag.
    EXPECT_STREQ(t->referenceObject, "null");
    t = t->next;
    // The index counts within the channel in body order, so the bump layer further on starts at 0
    // again.
    EXPECT_EQ(t->index, 1);
    EXPECT_EQ(t->projection, 2);
    // Codes are translated, not copied: 2 becomes 1 and 3 becomes 2.
    EXPECT_EQ(t->widthWrap, 1);
    EXPECT_EQ(t->heightWrap, 2);
    // The image flag alone shows that the mask and the reference object of the texture before it
    // don't carry over.
    EXPECT_EQ(t->flags, LW_TEXTURE_IMAGE);
    t = t->next;
    EXPECT_EQ(t->channel, LW_CHANNEL_BUMP);
    EXPECT_EQ(t->index, 0);
    EXPECT_STREQ(t->imageName, "bump.iff");
    // The three layers counted by channel: two for colour, one for bump, and none for a channel
    // the surface doesn't use.
    EXPECT_EQ(c.ops().TextureCount(c.get(), 0, 1), 2);
    EXPECT_EQ(c.ops().TextureCount(c.get(), 0, 7), 1);
    EXPECT_EQ(c.ops().TextureCount(c.get(), 0, 8), 0);
}

TEST(LWMaterial, LWO2ValuesEnvelopesClipsAndLayers) {
    Context c;
    AddEnvelopes(c, {0.1f, 0.2f, 0.3f, 0.25f});  // positions 0 to 3, references 1 to 4
    // The number returned is what the IMAG and RIMG sub-chunks below refer to.
    const int32_t clip = LWClipAddStill(c.get(), "C:\\Images\\Wood.tga");
    // The header starts with an ordinal text, and its own sub-chunks follow. OPAC holds the type
    // 2, the plain value 0.5 and envelope reference 4.
    const Body header = Body()
                            .S0("\x80")
                            .Sub("CHAN", Body().Id("DIFF"))
                            .Sub("OPAC", Body().U2(2).F4(0.5f).U2(4))
                            .Sub("NEGA", Body().U2(1));
    // Each of the three vectors ends in one envelope reference, which stands for a chain of three
    // in a row: reference 1 in SIZE means 1, 2 and 3 for x, y and z. ROTA asks for 3, 4 and 5, but
    // only four envelopes exist.
    const Body map = Body()
                         .Sub("CNTR", Body().F4(1).F4(2).F4(3).U2(0))
                         .Sub("SIZE", Body().F4(4).F4(5).F4(6).U2(1))
                         .Sub("ROTA", Body().F4(0).F4(0).F4(1).U2(3))  // 3, 4 and a missing 5: no chain
                         .Sub("OREF", Body().S0("target"));
    const Body block = Body()
                           .Sub("IMAP", header)
                           .Sub("TMAP", map)
                           .Sub("PROJ", Body().U2(5))
                           .Sub("AXIS", Body().U2(1))
                           .Sub("IMAG", Body().U2(uint16_t(clip)))
                           .Sub("WRAP", Body().U2(0).U2(2))
                           .Sub("WRPW", Body().F4(2).U2(0))
                           .Sub("WRPH", Body().F4(3).U2(0))
                           .Sub("VMAP", Body().S0("uv"))
                           .Sub("TAMP", Body().F4(0.5f).U2(0));
    // Plain values and envelope references are mixed on purpose. Where a reference leads to an
    // envelope, the plain value before it must lose, so the white in COLR should not be seen in
    // the result.
    LWMaterial* m = LWO2Material(c, Body()
                                        .Sub("COLR", Body().F4(1).F4(1).F4(1).U2(1))
                                        .Sub("DIFF", Body().F4(0.8f).U2(0))
                                        .Sub("SPEC", Body().F4(0.5f).U2(0))
                                        .Sub("SMAN", Body().F4(1.2f))
                                        .Sub("SIDE", Body().U2(3))
                                        .Sub("RIMG", Body().U2(uint16_t(clip)))
                                        .Sub("RIND", Body().F4(1.5f).U2(0))
                                        .Sub("CLRH", Body().F4(0.5f).U2(0))
                                        .Sub("BLOK", block)
                                        .Sub("CMNT", Body().S0("note"))
                                        .Sub("VCOL", Body().F4(1).U2(0).Id("RGBA").S0("paint")));
    ASSERT_NE(m, nullptr);
    // The colour comes from the chain at the context's time 0.
    ExpectColour(m->colour, 0.1f, 0.2f, 0.3f, 1);
    // The colour times the diffuse value of 0.8, as in 0.1 * 0.8 = 0.08.
    ExpectColour(m->diffuseColour, 0.08f, 0.16f, 0.24f, 1);
    // With CLRH at 0.5 half of the colour goes in and 0.25 is added to each part: 0.1 * 0.5 + 0.25
    // = 0.3.
    ExpectColour(m->specularColour, 0.3f, 0.35f, 0.4f, 1);
    // None of these is written as a flag in the body. They follow from SMAN, from SIDE with 3,
    // from CLRH and from RIMG, in this order.
    EXPECT_EQ(m->flags, LW_MATERIAL_SMOOTHING | LW_MATERIAL_DOUBLE_SIDED | LW_MATERIAL_COLOUR_HIGHLIGHTS |
                            LW_MATERIAL_REFLECTION_IMAGE);
    EXPECT_FLOAT_EQ(m->smoothingAngle, 1.2f);
    EXPECT_FLOAT_EQ(m->refractionIndex, 1.5f);
    EXPECT_STREQ(m->reflectionImage, "C:\\Images\\Wood.tga");
    EXPECT_STREQ(m->comment, "note");
    EXPECT_STREQ(m->colourMapName, "paint");
    EXPECT_EQ(m->colourMapType, LWId('R', 'G', 'B', 'A'));
    ASSERT_EQ(m->textureCount, 1);
    const LWTextureLayer* t = m->textures;
    EXPECT_EQ(t->channel, LW_CHANNEL_DIFFUSE);
    EXPECT_EQ(t->projection, 5);
    EXPECT_EQ(t->axis, 1);
    EXPECT_FLOAT_EQ(t->opacity, 0.25f);  // its envelope, reference 4
    EXPECT_EQ(t->opacityType, 2);
    EXPECT_EQ(t->negative, 1);
    // The plain 4, 5 and 6 in SIZE give way to the envelopes, while CNTR with reference 0 keeps
    // its own numbers.
    EXPECT_FLOAT_EQ(t->size[0], 0.1f);  // chain of references 1 to 3
    EXPECT_EQ(t->centre[1], 2.0f);
    EXPECT_EQ(t->rotation[2], 1.0f);
    // An incomplete chain is dropped as a whole, and the rotation keeps the plain values of ROTA.
    EXPECT_EQ(t->rotationEnvelope, nullptr);
    EXPECT_STREQ(t->referenceObject, "target");
    // In kind 2 the wrap codes 0 and 2 arrive unchanged, unlike the translated codes of kind 1.
    EXPECT_EQ(t->widthWrap, 0);
    EXPECT_EQ(t->heightWrap, 2);
    EXPECT_EQ(t->widthWrapAmount, 2.0f);
    EXPECT_EQ(t->heightWrapAmount, 3.0f);
    EXPECT_EQ(t->bumpAmplitude, 0.5f);
    EXPECT_STREQ(t->imageName, "C:\\Images\\Wood.tga");
    EXPECT_STREQ(t->vertexMapName, "uv");
    EXPECT_EQ(t->flags, LW_TEXTURE_IMAGE | LW_TEXTURE_REFERENCE_OBJECT);
    // The block is counted under the channel its CHAN names, here diffuse, and not under colour.
    EXPECT_EQ(c.ops().TextureCount(c.get(), 0, 2), 1);
    EXPECT_EQ(c.ops().TextureCount(c.get(), 0, 1), 0);

    // At a later time the envelopes give other values.
    c->time = 0.5;
    // The request is what evaluates the material for the new time. It answers the same object with
    // its layers kept, so m and t remain valid. Each envelope is now 0.5 higher: opacity 0.25
    // becomes 0.75 and the z size 0.3 becomes 0.8.
    ASSERT_EQ(c.ops().SurfaceMaterial(c.get(), 0), m);
    ExpectColour(m->colour, 0.6f, 0.7f, 0.8f, 1);
    EXPECT_FLOAT_EQ(t->opacity, 0.75f);
    EXPECT_FLOAT_EQ(t->size[2], 0.8f);
}

TEST(LWMaterial, TransparencyEnvelopeSetsEveryAlpha) {
    Context c;
    // One key without a span gives 0.25 at any time. It replaces the plain 0.9 in TRAN, so each
    // alpha becomes 1 - 0.25 = 0.75.
    const Body body = Body().Sub("KEY ", Body().F4(0).F4(0.25f));
    c.ops().EnvelopeAdd(c.get(), 1);
    c.ops().EnvelopeSetData(c.get(), 0, body.Size(), body.Data());
    LWMaterial* m = LWO2Material(c, Body().Sub("TRAN", Body().F4(0.9f).U2(1)).Sub("LUMI", Body().F4(0.5f).U2(0)));
    EXPECT_FLOAT_EQ(m->transparency, 0.25f);
    for (const float* colour : {m->colour, m->diffuseColour, m->specularColour, m->luminousColour})
        EXPECT_FLOAT_EQ(colour[3], 0.75f);
}

// A material is expensive to build and callers ask for it often, so a request at an unchanged time
// must hand back the stored one untouched.
TEST(LWSurfaceMaterial, BuiltOnceAndEvaluatedOnlyWhenTheTimeChanges) {
    Context c;
    LWMaterial* m = LWO2Material(c, Body().Sub("COLR", Body().F4(0.5f).F4(0.5f).F4(0.5f).U2(0)));
    ASSERT_NE(m, nullptr);
    // Planted by hand as a marker: it survives the second request at the same time and is
    // overwritten by the first one at time 1.
    m->diffuseColour[0] = 42;  // an evaluation would recompute it
    EXPECT_EQ(c.ops().SurfaceMaterial(c.get(), 0), m);
    EXPECT_EQ(m->diffuseColour[0], 42.0f);
    c->time = 1;
    EXPECT_EQ(c.ops().SurfaceMaterial(c.get(), 0), m);
    EXPECT_EQ(m->diffuseColour[0], 0.5f);
    EXPECT_EQ(m->time, 1.0);
    // The only surface has id 0, so id 1 gives null.
    EXPECT_EQ(c.ops().SurfaceMaterial(c.get(), 1), nullptr);
}

TEST(LWSurfaceMaterial, OtherKindsLeaveAnUnfilledMaterial) {
    Context c;
    c->kind = 3;
    const int32_t id = AddSurface(c, "s", Body().Sub("SMAN", Body().F4(1)));
    // The first request for a kind that can't be read answers null but leaves a material behind.
    // The second request finds that material and returns it with kind 0 and no parsed body, so a
    // caller can get either answer for one surface.
    EXPECT_EQ(c.ops().SurfaceMaterial(c.get(), id), nullptr);
    LWMaterial* m = c.ops().SurfaceMaterial(c.get(), id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, 0);
    EXPECT_EQ(m->parsed, nullptr);
    EXPECT_EQ(c.ops().TextureCount(c.get(), id, 1), 0);
}

// Counting first or fetching the material first gives the same count and the same filled material.
TEST(LWSurfaceMaterial, TextureCountsDoNotDependOnEarlierRequests) {
    // Two colour layers in the form of kind 1, so that a double build would show as four and a
    // skipped one as none.
    const Body body = Body()
                          .Sub("COLR", Body().U1(255).U1(255).U1(0).U1(0))
                          .Sub("CTEX", Body().S0("Planar Image Map"))
                          .Sub("TIMG", Body().S0("a"))
                          .Sub("CTEX", Body().S0("Planar Image Map"))
                          .Sub("TIMG", Body().S0("b"));
    // Both contexts hold the same surface, and only the order of the requests differs: the first
    // counts before it fetches, the second fetches before it counts.
    Context first, second;
    first->kind = second->kind = 1;
    AddSurface(first, "s", body);
    AddSurface(second, "s", body);
    // Counting has to read the body itself here, since no material has been requested yet.
    const int32_t counted = first.ops().TextureCount(first.get(), 0, 1);
    LWMaterial* a = first.ops().SurfaceMaterial(first.get(), 0);
    LWMaterial* b = second.ops().SurfaceMaterial(second.get(), 0);
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(second.ops().TextureCount(second.get(), 0, 1), counted);
    EXPECT_EQ(a->textureCount, 2);
    EXPECT_EQ(b->textureCount, 2);
    ExpectColour(a->colour, 1, 1, 0, 1);
    // An id without a surface and a channel without layers both count as 0, with no separate
    // error.
    EXPECT_EQ(first.ops().TextureCount(first.get(), 5, 1), 0);
    EXPECT_EQ(first.ops().TextureCount(first.get(), 0, 9), 0);
}

TEST(LWSurfaceMaterial, TextureSelectionOfSurfacesAndPolygons) {
    Context c;
    c->kind = 1;
    const Body one = Body().Sub("CTEX", Body().S0("Planar Image Map")).Sub("TIMG", Body().S0("a"));
    // Takes over the bytes of the first body and adds one more texture, so "two" has colour
    // textures 0 and 1 while "one" has only 0.
    const Body two = Body().Raw(one.bytes).Sub("CTEX", Body().S0("Planar Image Map")).Sub("TIMG", Body().S0("b"));
    AddSurface(c, "one", one);
    AddSurface(c, "two", two);
    c.ops().LayerAdd(c.get(), "first");
    for (int i = 0; i < 3; ++i) c.Point(i, i, 0);
    const int32_t p = c.Polygon({0, 1, 2}, "two");
    // The nodes hold a polygon's own texture coordinates by channel and index. This polygon gets
    // nodes 0 and 1, and the one in the second layer gets node 0 only, which makes the two react
    // differently to index 1.
    LWTextureChannelValues* n0 = c.ops().PolygonSelectTextureNode(c.get(), p, LW_CHANNEL_COLOUR, 0);
    LWTextureChannelValues* n1 = c.ops().PolygonSelectTextureNode(c.get(), p, LW_CHANNEL_COLOUR, 1);
    ASSERT_NE(n0, nullptr);
    ASSERT_NE(n1, nullptr);
    c.ops().LayerAdd(c.get(), "second");
    // Points and polygons go to the current layer, so the second layer is made current before they
    // are added.
    c.ops().LayerSelect(c.get(), 1);
    for (int i = 0; i < 3; ++i) c.Point(i, 0, i);
    const int32_t q = c.Polygon({0, 1, 2}, "one");
    LWTextureChannelValues* m0 = c.ops().PolygonSelectTextureNode(c.get(), q, LW_CHANNEL_COLOUR, 0);
    // Goes back to the first layer before the selection. TextureSelect then has to reach the
    // polygon of a layer that isn't current, and must leave the current layer as it was.
    c.ops().LayerSelect(c.get(), 0);
    LWLayer* current = c->currentLayer;

    LWMaterial* a = c.ops().SurfaceMaterial(c.get(), 0);
    LWMaterial* b = c.ops().SurfaceMaterial(c.get(), 1);
    // One call moves the selection of every surface's material and of the polygons in both layers
    // to the given channel and index.
    EXPECT_EQ(c.ops().TextureSelect(c.get(), LW_CHANNEL_COLOUR, 0), LW_OK);
    EXPECT_EQ(a->selectedTexture, a->textures);
    EXPECT_EQ(b->selectedTexture, b->textures);
    EXPECT_EQ(c->currentLayer, current);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->selectedTexCoords, n0->values);

    EXPECT_EQ(c.ops().TextureSelect(c.get(), LW_CHANNEL_COLOUR, 1), LW_OK);
    EXPECT_EQ(a->selectedTexture, a->textures);  // only one colour texture: unchanged
    EXPECT_EQ(b->selectedTexture, b->textures->next);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->selectedTexCoords, n1->values);
    // PolygonGet looks in the current layer only, so the second layer has to be selected to see
    // its polygon.
    c.ops().LayerSelect(c.get(), 1);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), q)->selectedTexCoords, m0->values);  // no node 1: unchanged
    c.ops().LayerSelect(c.get(), 0);

    // Channel 0 clears the selection. Unlike an index that isn't there, which leaves things as
    // they are, it sets the pointers of materials and polygons to null.
    EXPECT_EQ(c.ops().TextureSelect(c.get(), 0, 0), LW_OK);
    EXPECT_EQ(a->selectedTexture, nullptr);
    EXPECT_EQ(b->selectedTexture, nullptr);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->selectedTexCoords, nullptr);
    c.ops().LayerSelect(c.get(), 1);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), q)->selectedTexCoords, nullptr);
}

// Materials with parsed bodies, envelopes and chains are freed with their surfaces (the leak checker of
// the sanitizer build watches this).
TEST(LWSurfaceMaterial, FreedWithTheSurfaces) {
    Context c;
    // Three envelopes are the fewest that fill a chain, so the references to 1 below give complete
    // chains for the colour and the size.
    AddEnvelopes(c, {1, 2, 3});
    c->kind = 2;
    // The layer gets an opacity envelope and a size chain, and the surface adds a colour chain and
    // a diffuse envelope, so freeing has single envelopes and chains to follow in both places.
    const Body block = Body()
                           .Sub("IMAP", Body().S0("\x80").Sub("CHAN", Body().Id("COLR")).Sub("OPAC", Body().U2(0).F4(1).U2(1)))
                           .Sub("TMAP", Body().Sub("SIZE", Body().F4(1).F4(1).F4(1).U2(1)))
                           .Sub("IMAG", Body().U2(1));
    AddSurface(c, "a", Body().Sub("COLR", Body().F4(1).F4(1).F4(1).U2(1)).Sub("DIFF", Body().F4(1).U2(2)).Sub("BLOK", block));
    ASSERT_NE(c.ops().SurfaceMaterial(c.get(), 0), nullptr);
    // Makes sure that the size chain was really built, since otherwise the free below would have
    // less to release and prove less.
    EXPECT_NE(c.ops().SurfaceMaterial(c.get(), 0)->textures->sizeEnvelope, nullptr);
    // Only the surfaces are freed by hand. The materials hang on them and must go with them, as
    // the test makes no MaterialFree call.
    EXPECT_EQ(c.ops().SurfaceFreeAll(c.get()), LW_OK);
    EXPECT_EQ(c.ops().SurfaceCount(c.get()), 0);
}

} // namespace
