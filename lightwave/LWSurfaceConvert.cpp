/*
 * Converts surface bodies between the LWOB layout (kind 1) and the LWO2 layout (kind 2).
 * LWSurfaceInKind copies a surface and, for these two kinds, has ConvertBody parse the bytes into
 * chunk records, convert those and pack the result into a new buffer. The parts of a record are
 * allocated separately and null when absent, so the converters test them and fill in defaults.
 * Textures and shaders become LWO2 texture blocks and back through the tables of names, channels
 * and wrap codes. A copy has to be released with LWSurfaceFreeInKind, which knows whether its data
 * is shared.
 */
#include "lightwave/LWSurfaceConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWClip.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/LWSubChunks.h"
#include "lightwave/LWText.h"

namespace {

// The array length of 5 counts the terminator, so a literal that does not have four characters
// fails to compile.
constexpr uint32_t Id(const char (&s)[5]) { return LWId(s[0], s[1], s[2], s[3]); }

struct Pair {
    uint32_t lwo2, lwob;
};
// Searched in both directions. A channel that is not listed converts to 0, which BlockToTexture
// takes as a reason to drop the block.
constexpr Pair kChannels[] = {{Id("COLR"), Id("CTEX")}, {Id("DIFF"), Id("DTEX")}, {Id("LUMI"), Id("LTEX")}, {Id("SPEC"), Id("STEX")},
                              {Id("REFL"), Id("RTEX")}, {Id("TRAN"), Id("TTEX")}, {Id("BUMP"), Id("BTEX")}};
// The position is the projection code, so the order must stay: code 2 is "Spherical Image Map". A
// code of 5 or more has no name here.
const char* const kProjections[] = {"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map", "Cubic Image Map",
                                    "Front Projection Image Map"};
struct Procedural {
    const char* name;
    const char* onBump;   // the LWOB name on "BUMP", "" for none
    const char* onOther;  // on any other channel
};
// An empty name means the procedural has no LWOB form on that channel: "Crumple" exists on "BUMP"
// only, while "Fractal Noise" becomes "Fractal Bumps" there and keeps its name elsewhere.
constexpr Procedural kProcedurals[] = {
    {"Bump Array", "", "Bump Array"}, {"Crumple", "Crumple", ""}, {"Ripples", "Ripples", ""},
    {"Checkerboard", "", "Checkerboard"}, {"Crust", "", "Crust"}, {"Dots", "", "Dots"},
    {"Fractal Noise", "Fractal Bumps", "Fractal Noise"}, {"Grid", "", "Grid"}, {"Marble", "", "Marble"},
    {"Veins", "", "Veins"}, {"Underwater", "", "Underwater"}, {"Wood", "", "Wood"},
};
// Wrap codes: LWO2 to LWOB and back; a code past the table keeps the repeat default of the kind.
constexpr uint16_t kWrapToLWOB[] = {0, 2, 3, 1};
// The inverse of the table above: LWO2 code 1 becomes 2, and entry 2 here gives 1 again. A change
// to one table needs the same change in the other.
constexpr uint16_t kWrapToLWO2[] = {0, 3, 1, 2};

uint8_t Byte(double v) {
    const double b = v * 255 + 0.5;
    // Values outside 0 to 1 would wrap round the byte; NaN, which no comparison holds for, is 0.
    if (!(b > 0)) return 0;
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1
    // gives 255.5, which is held at 255.
    return b >= 255 ? 255 : uint8_t(b);
}

template <typename T>
T* Part(T*& slot) {
    // Null when memory runs out, which callers treat like an absent part. A slot that was already
    // filled is freed first, so setting a part twice keeps the later value.
    return LWFreshPart(slot);
}

// ---- LWOB to LWO2 --------------------------------------------------------------------------------------

void Value(LWO2ValueEnvelope*& slot, float v) {
    if (LWO2ValueEnvelope* p = Part(slot)) p->value = v;
}

// ---- LWO2 to LWOB --------------------------------------------------------------------------------------

void Float(LWOBFloat*& slot, float v) {
    if (LWOBFloat* p = Part(slot)) p->value = v;
}

void ClipName(LWObjectContext* ctx, int32_t index, LWOBImageRef*& slot) {
    if (LWOBImageRef* r = Part(slot)) LWClipGetDisplayName(ctx, index, r->name, int32_t(sizeof r->name));
}

// Procedural parameters by LWOB type name: I a 32-bit integer kept in 16 bits, F a float; then the
// fixed values that follow.
void Parameters(const LWO2Function& f, LWOBTexture& t) {
    // The layout is chosen by the LWOB type name already stored in the texture, so typeName must
    // be set before the call. Floats fill floatParam from slot 0 on: "Marble" takes one integer
    // and slots 0 to 2, "Crust" takes slots 0 to 2 from the data and then 0.5 in slot 3. A name
    // without a layout changes nothing.
    struct Layout {
        const char* name;
        const char* read;
        int32_t fixedSlot;  // a float parameter set to 0.5, -1 none
    };
    static const Layout kLayouts[] = {
        {"Fractal Noise", "IFF", -1}, {"Grid", "F", -1}, {"Dots", "FF", -1}, {"Bump Array", "FF", 2},
        {"Fractal Bumps", "FF", 2}, {"Crust", "FFF", 3}, {"Veins", "FFF", 3}, {"Marble", "IFFF", -1},
        {"Underwater", "IFFF", -1}, {"Wood", "IFFF", -1},
    };
    for (const Layout& l : kLayouts) {
        if (strcmp(l.name, t.typeName) != 0) continue;
        // A cursor over the data only: a function shorter than its list reads zeros, never past it.
        LWMemCursor c;
        LWMemInit(&c, f.data, f.data ? f.dataSize : 0);
        int32_t floats = 0;
        for (const char* k = l.read; *k; ++k) {
            if (*k == 'I') {
                uint32_t v = 0;
                LWMemReadU4(&v, 1, &c);
                // Only the low 16 bits survive: 70000 becomes 4464.
                if (LWOBLevel* p = Part(t.intParam[0])) p->value = int16_t(uint16_t(v));
            } else {
                float v = 0;
                LWMemReadF4(&v, 1, &c);
                Float(t.floatParam[floats++], v);
            }
        }
        if (l.fixedSlot >= 0) Float(t.floatParam[l.fixedSlot], 0.5f);
        return;
    }
}

// Turns one LWO2 block into an LWOB texture or shader. Gradients, blocks without a usable channel,
// and names or projections that LWOB lacks are dropped without a message, and the type and channel
// are settled before the texture is added so that no half-filled one remains.
void BlockToTexture(LWObjectContext* ctx, const LWO2TextureBlock& b, LWOBSurfaceChunks* out) {
    if (uint32_t(b.headerType) == Id("GRAD")) return;
    const int32_t channel = b.header && b.header->channel ? b.header->channel->channelId : 0;
    if (uint32_t(b.headerType) == Id("SHDR")) {
        if (!b.function) return;
        LWOBShader* s = LWOBAddShader(ctx, out);
        if (!s) return;
        LWTextCopy(s->name, sizeof s->name, b.function->functionName);
        if (b.function->dataSize && b.function->data)
            if (LWOBShaderData* d = LWOBShaderDataNew(ctx, s, b.function->dataSize)) memcpy(d->data, b.function->data, b.function->dataSize);
        return;
    }
    const bool procedural = uint32_t(b.headerType) == Id("PROC");
    char typeName[258] = "";
    if (procedural) {
        if (!b.function || !channel) return;
        // Both tests are needed: the result is 1 for a known procedural even when it has no name
        // on this channel, and an unknown name is copied out with result 0.
        if (LWO2ToLWOBProcName(channel, b.function->functionName, typeName, sizeof typeName) != 1 || !typeName[0]) return;
    } else {
        // An image map without a projection has no LWOB type.
        const char* name = b.projection ? LWOBProjectionName(b.projection->value) : nullptr;
        if (!name) return;
        LWTextCopy(typeName, sizeof typeName, name);
    }
    // A block without a header has no channel, so no texture.
    const int32_t lwobChannel = LWO2ToLWOBChannel(channel);
    if (!lwobChannel) return;
    LWOBTexture* t = LWOBAddTexture(ctx, out);
    if (!t) return;
    t->channelId = lwobChannel;
    LWTextCopy(t->typeName, sizeof t->typeName, typeName);
    uint16_t flags = 0;
    if (b.blockFlags) {
        const uint16_t f = b.blockFlags->value;
        // The four low bits move up by three places, which leaves bits 1, 2 and 4 free for the
        // axis below. With block flags 5 and axis 2 this gives 8 + 32 + 4 = 44.
        if (f & 1) flags |= 8;
        if (f & 2) flags |= 16;
        if (f & 4) flags |= 32;
        if (f & 8) flags |= 64;
    }
    // The separate parts can switch the same bits on as well, but never off.
    if (b.antialiasing && b.antialiasing->strength > 0) flags |= 64;
    if (b.pixelBlending && b.pixelBlending->value) flags |= 32;
    if (b.textureMap && b.textureMap->coordinateSystem && b.textureMap->coordinateSystem->value) flags |= 8;
    // An axis of 0, 1 or 2 becomes bit 1, 2 or 4; a larger value sets none.
    if (b.axis && b.axis->value <= 2) flags |= uint16_t(1 << b.axis->value);
    if (LWOBWord* w = Part(t->textureFlags)) w->value = flags;
    if (b.header && b.header->opacity) Float(t->textureOpacity, b.header->opacity->opacity);
    if (const LWO2TextureMap* m = b.textureMap) {
        if (m->centre)
            if (LWOBVector* v = Part(t->textureCentre)) memcpy(v->vector, m->centre->colour, sizeof v->vector);
        if (m->scale)
            if (LWOBVector* v = Part(t->textureSize)) memcpy(v->vector, m->scale->colour, sizeof v->vector);
        if (m->falloff)
            if (LWOBVector* v = Part(t->textureFalloff)) memcpy(v->vector, m->falloff->vector, sizeof v->vector);
        if (m->objectReference && m->objectReference->text[0])
            if (LWOBText* r = Part(t->referenceObject)) LWTextCopy(r->text, sizeof r->text, m->objectReference->text);
    }
    if (b.image) ClipName(ctx, b.image->index, t->textureImageRef);
    if (b.wrap)
        if (LWOBWordPair* w = Part(t->textureWrap)) {
            // The range test guards the table index; an unknown code becomes 2.
            w->values[0] = b.wrap->widthWrap < 4 ? kWrapToLWOB[b.wrap->widthWrap] : 2;
            w->values[1] = b.wrap->heightWrap < 4 ? kWrapToLWOB[b.wrap->heightWrap] : 2;
        }
    if (b.wrapWidth) Float(t->floatParam[0], b.wrapWidth->value);
    if (b.wrapHeight) Float(t->floatParam[1], b.wrapHeight->value);
    if (b.antialiasing) Float(t->antialiasingStrength, b.antialiasing->strength);
    if (b.values) {
        // Three values are a colour. Otherwise the first value alone is stored as a level in steps
        // of 1/256, so 0.5 becomes 128, and it is held to the 16-bit range because converting a
        // larger number would not be defined.
        if (b.values->valueCount == 3) {
            if (LWOBBytes* c = Part(t->textureColour))
                for (int k = 0; k < 3; ++k) c->bytes[k] = Byte(b.values->values[k]);
        } else if (LWOBLevel* v = Part(t->textureValue)) {
            const double scaled = double(b.values->values[0]) * 256 + 0.5;
            v->value = int16_t(scaled < -32768 ? -32768 : (scaled > 32767 ? 32767 : scaled));
        }
    }
    if (b.function) {
        // The type name of an image map matches no layout, so its wrap amounts in slots 0 and 1
        // stay. For a procedural, the parameters replace them.
        Parameters(*b.function, *t);
        if (!procedural) {
            // The record may move when the shader is added: t is not used after this.
            LWOBShader* s = LWOBAddShader(ctx, out);
            if (s) {
                LWTextCopy(s->name, sizeof s->name, b.function->functionName);
                if (b.function->dataSize && b.function->data)
                    if (LWOBShaderData* d = LWOBShaderDataNew(ctx, s, b.function->dataSize))
                        memcpy(d->data, b.function->data, b.function->dataSize);
            }
        }
    }
}

// Parses, converts and packs the entry's body into the copy.
template <typename From, typename To, typename Parse, typename Convert, typename Pack, typename FreeFrom, typename FreeTo>
bool ConvertBody(LWObjectContext* ctx, LWSurface* copy, Parse parse, Convert convert, Pack pack, FreeFrom freeFrom, FreeTo freeTo) {
    // The copy still shares its data with the source surface here. The old pointer is therefore
    // overwritten and not freed, and on failure it stays as it was.
    From from{};
    To to{};
    parse(ctx, copy->dataSize, copy->data, &from);
    const int32_t size = convert(ctx, &from, &to);
    // The converter returns the packed size of the new record, which the pack step relies on. At
    // least one byte is asked for, so that a null pointer can only mean failure.
    auto* body = static_cast<uint8_t*>(malloc(size_t(size > 0 ? size : 1)));
    if (body) pack(ctx, body, &to);
    freeFrom(ctx, &from);
    freeTo(ctx, &to);
    if (!body) return false;
    copy->data = body;
    copy->dataSize = size;
    return true;
}

} // namespace

LWO2TextureBlock* LWO2AddBlock(LWObjectContext*, LWO2SurfaceChunks* o) {
    // blockCount has 16 bits; one more block would wrap it to 0.
    if (o->blockCount == UINT16_MAX) return nullptr;
    auto* grown = static_cast<LWO2TextureBlock*>(realloc(o->blocks, (size_t(o->blockCount) + 1) * sizeof(LWO2TextureBlock)));
    if (!grown) return nullptr;
    // The array may have moved, so block pointers obtained before this call are no longer valid.
    // When realloc fails, the old array stays with its owner.
    o->blocks = grown;
    LWO2TextureBlock* b = &grown[o->blockCount++];
    memset(b, 0, sizeof *b);
    // A new block starts enabled, and without memory for the header it is still returned, so
    // callers have to test header.
    if (LWO2BlockHeader* h = Part(b->header)) {
        h->ordinal[0] = char(0x80);
        if (LWO2Short* enabled = Part(h->enabled)) enabled->value = 1;
    }
    return b;
}

// An existing map is returned as it is, so values set earlier survive a second call. In a new one,
// all parts are zero except the scale, which is 1.
LWO2TextureMap* LWO2BlockAddTMap(LWObjectContext*, LWO2TextureBlock* b) {
    if (b->textureMap) return b->textureMap;
    LWO2TextureMap* m = Part(b->textureMap);
    if (!m) return nullptr;
    Part(m->centre);
    Part(m->scale);
    Part(m->rotation);
    Part(m->objectReference);
    Part(m->falloff);
    Part(m->coordinateSystem);
    if (m->scale) m->scale->colour[0] = m->scale->colour[1] = m->scale->colour[2] = 1;
    return m;
}

void LWOBTextureToLWO2Block(LWObjectContext* ctx, const LWOBTexture& t, LWO2SurfaceChunks* o) {
    const uint32_t channel = uint32_t(LWOBToLWO2Channel(t.channelId));
    const uint32_t headerType = LWOBTypeToHeaderType(t.typeName);
    // A texture on one of these channels needs the surface's own value beside it. A missing one is
    // added as 0, or as 1 for "BUMP"; one that is there is kept, so the surface's values must be
    // converted before its textures.
    if (channel == Id("LUMI") && !o->luminosity) Value(o->luminosity, 0);
    if (channel == Id("SPEC") && !o->specular) Value(o->specular, 0);
    if (channel == Id("REFL") && !o->reflection) Value(o->reflection, 0);
    if (channel == Id("TRAN") && !o->transparency) Value(o->transparency, 0);
    if (channel == Id("BUMP") && !o->bump) Value(o->bump, 1);
    LWO2TextureBlock* b = LWO2AddBlock(ctx, o);
    if (!b) return;
    b->headerType = int32_t(headerType);
    if (b->header)
        if (LWO2Channel* c = Part(b->header->channel)) c->channelId = int32_t(channel);
    if (headerType == Id("IMAP")) {
        if (LWO2Short* p = Part(b->projection)) p->value = uint16_t(LWOBProjectionCode(t.typeName));
        // In an image map the first two float parameters are the wrap amounts; in a procedural
        // they are function parameters and go into the data below.
        if (LWO2ValueEnvelope* w = Part(b->wrapWidth)) w->value = t.floatParam[0] ? t.floatParam[0]->value : 1.0f;
        if (LWO2ValueEnvelope* w = Part(b->wrapHeight)) w->value = t.floatParam[1] ? t.floatParam[1]->value : 1.0f;
    } else if (LWO2Function* f = Part(b->function)) {
        LWOBToLWO2ProcName(t.typeName, f->functionName, sizeof f->functionName);
        // One 4-byte integer and four 4-byte floats take at most 20 of the 40 bytes. dataSize
        // counts what was written, and absent parameters take no room.
        if ((f->data = static_cast<uint8_t*>(calloc(1, 40)))) {
            LWMemCursor c;
            LWMemInit(&c, f->data, 40);
            if (t.intParam[0]) {
                // The sign is extended to 32 bits: a level of -1 is written as 0xFFFFFFFF, whose
                // low 16 bits give -1 again on the way back.
                const uint32_t v = uint32_t(int32_t(t.intParam[0]->value));
                LWMemWriteU4(&v, 1, &c);
            }
            for (int32_t k = 0; k < 4; ++k)
                if (t.floatParam[k]) LWMemWriteF4(&t.floatParam[k]->value, 1, &c);
            f->dataSize = uint16_t(c.consumed);
        }
        if (t.textureColour)
            if (LWO2Values* v = Part(b->values)) {
                v->valueCount = 3;
                for (int k = 0; k < 3; ++k) v->values[k] = t.textureColour->bytes[k] / 255.0f;
            }
        // Comes after the colour, so a texture that has both ends up with the single value.
        if (t.textureValue)
            if (LWO2Values* v = Part(b->values)) {
                v->valueCount = 1;
                v->values[0] = t.textureValue->value / 255.0f;
            }
    }
    if (t.textureFlags) {
        const uint16_t f = t.textureFlags->value;
        // The lowest axis bit wins: flags of 6 give axis 1. Without an axis bit, no axis part is
        // made.
        const int16_t axis = (f & 1) ? 0 : (f & 2) ? 1 : (f & 4) ? 2 : -1;
        if (axis >= 0)
            if (LWO2Short* a = Part(b->axis)) a->value = uint16_t(axis);
        if (f & 8)
            if (LWO2TextureMap* m = LWO2BlockAddTMap(ctx, b); m && m->coordinateSystem) m->coordinateSystem->value = 1;
    }
    if (LWO2Short* p = Part(b->pixelBlending)) p->value = 1;
    if (t.referenceObject || t.textureSize || t.textureCentre || t.textureFalloff) {
        // The flag above may have made the map already; this call then returns that same one.
        if (LWO2TextureMap* m = LWO2BlockAddTMap(ctx, b)) {
            if (t.referenceObject && m->objectReference)
                LWTextCopy(m->objectReference->text, sizeof m->objectReference->text, t.referenceObject->text);
            if (t.textureSize && m->scale) memcpy(m->scale->colour, t.textureSize->vector, sizeof m->scale->colour);
            if (t.textureCentre && m->centre) memcpy(m->centre->colour, t.textureCentre->vector, sizeof m->centre->colour);
            if (t.textureFalloff && m->falloff) memcpy(m->falloff->vector, t.textureFalloff->vector, sizeof m->falloff->vector);
        }
    }
    // The reverse of ClipName: the clip is searched by its display name, and none is added here.
    if (t.textureImageRef)
        if (LWO2Index* i = Part(b->image)) i->index = LWClipFindByDisplayName(ctx, t.textureImageRef->name);
    if (t.textureWrap)
        if (LWO2Wrap* w = Part(b->wrap)) {
            const uint16_t* v = t.textureWrap->values;
            w->widthWrap = v[0] < 4 ? kWrapToLWO2[v[0]] : 1;
            w->heightWrap = v[1] < 4 ? kWrapToLWO2[v[1]] : 1;
        }
    if (LWO2Antialiasing* a = Part(b->antialiasing)) {
        a->aaFlags = 1;
        a->strength = t.antialiasingStrength ? t.antialiasingStrength->value : 1.0f;
    }
    if (b->header)
        if (LWO2Opacity* op = Part(b->header->opacity)) op->opacity = t.textureOpacity ? t.textureOpacity->value : 1.0f;
    if (!b->sticky) Part(b->sticky);
}

// Names other than the five image projections count as procedural, and so does null.
uint32_t LWOBTypeToHeaderType(const char* typeName) {
    for (const char* name : kProjections)
        if (typeName && strcmp(typeName, name) == 0) return Id("IMAP");
    return Id("PROC");
}

int32_t LWOBProjectionCode(const char* typeName) {
    // An unknown name falls back to 0, the planar projection. The caller asks only for names that
    // are in the table.
    for (int32_t k = 0; k < 5; ++k)
        if (typeName && strcmp(typeName, kProjections[k]) == 0) return k;
    return 0;
}

int32_t LWO2ToLWOBChannel(int32_t lwo2Channel) {
    for (const Pair& p : kChannels)
        if (p.lwo2 == uint32_t(lwo2Channel)) return int32_t(p.lwob);
    return 0;
}

int32_t LWOBToLWO2Channel(int32_t lwobTexture) {
    for (const Pair& p : kChannels)
        if (p.lwob == uint32_t(lwobTexture)) return int32_t(p.lwo2);
    return 0;
}

const char* LWOBProjectionName(int32_t projection) { return projection >= 0 && projection < 5 ? kProjections[projection] : nullptr; }

// Returns 1 when the name is in the table, even if out ends up empty, and 0 when it is not, with
// the name copied unchanged.
int32_t LWO2ToLWOBProcName(int32_t channel, const char* name, char* out, int32_t capacity) {
    for (const Procedural& p : kProcedurals)
        if (strcmp(p.name, name) == 0) {
            LWTextCopy(out, size_t(capacity), uint32_t(channel) == Id("BUMP") ? p.onBump : p.onOther);
            return 1;
        }
    LWTextCopy(out, size_t(capacity), name);
    return 0;
}

int32_t LWOBToLWO2ProcName(const char* name, char* out, int32_t capacity) {
    for (const Procedural& p : kProcedurals)
        if (strcmp(p.name, name) == 0) {
            LWTextCopy(out, size_t(capacity), name);
            return 1;
        }
    // "Fractal Bumps" is only an LWOB name, so the table search misses it. It becomes "Fractal
    // Noise", and the "BUMP" channel is what turns it back later.
    if (strcmp(name, "Fractal Bumps") == 0) {
        LWTextCopy(out, size_t(capacity), "Fractal Noise");
        return 1;
    }
    LWTextCopy(out, size_t(capacity), name);
    return 0;
}

int32_t LWIntLog2(int32_t n) {
    int32_t log = 0;
    // Rounds down: 64 gives 6, 100 gives 6 too, and both 0 and 1 give 0.
    for (uint32_t v = uint32_t(n) >> 1; v; v >>= 1) ++log;
    return log;
}

int32_t LWOBToLWO2Surface(LWObjectContext* ctx, const LWOBSurfaceChunks* in, LWO2SurfaceChunks* o) {
    // Clears without freeing, so the record must not own any parts on entry.
    memset(o, 0, sizeof *o);
    const LWOBSurfaceChunks& b = *in;
    if (LWO2Colour* c = Part(o->colour))
        for (int k = 0; k < 3; ++k) c->colour[k] = b.baseColour ? b.baseColour->bytes[k] / 255.0f : 0.78f;
    if (b.surfaceFlags) {
        const uint16_t f = b.surfaceFlags->value;
        // A flag has no strength, so 0.5 is used. That is exactly the lowest value
        // LWO2ToLWOBSurface turns back into the flag.
        if (f & 0x80) Value(o->sharpness, 0.5f);
        if (LWO2Short* s = Part(o->sidedness)) s->value = (f & 0x100) ? 3 : 1;
        if (f & 0x08) Value(o->colourHighlights, 0.5f);
        if (f & 0x10) Value(o->colourFilter, 0.5f);
        if (f & 0x200) Value(o->additiveTransparency, 0.5f);
        if (f & 0x02)
            if (LWO2Line* l = Part(o->line)) {
                l->flags = 1;
                l->width = 1.0f;
                l->colour[0] = l->colour[1] = l->colour[2] = 0.78f;
            }
    }
    // Prefers the float chunk to the level, which counts in steps of 1/256: a level of 128 gives
    // 0.5. When both are absent it returns false and leaves out as it was.
    auto level = [](const LWOBFloat* value, const LWOBLevel* lvl, float& out) {
        if (value) return out = value->value, true;
        if (lvl) return out = float(lvl->value) / 256, true;
        return false;
    };
    float v = 1.0f;
    // The result is ignored on purpose of the default: with neither chunk present, v is still 1
    // and diffuse is written as 1.
    level(b.diffuseValue, b.diffuseLevel, v);
    Value(o->diffuse, v);
    if (level(b.luminosityValue, b.luminosityLevel, v)) Value(o->luminosity, v);
    if (level(b.specularValue, b.specularLevel, v))
        Value(o->specular, v);
    else if (b.glossinessLevel)
        Value(o->specular, 0);
    if (level(b.reflectionValue, b.reflectionLevel, v)) Value(o->reflection, v);
    if (level(b.transparencyValue, b.transparencyLevel, v)) Value(o->transparency, v);
    // A level below 1 counts as 1: the halving never ends for negative ones.
    if (b.glossinessLevel) Value(o->glossiness, float(LWIntLog2(b.glossinessLevel->value < 1 ? 1 : b.glossinessLevel->value) - 2) * 0.1f);
    if (b.reflectionMode)
        if (LWO2Short* s = Part(o->reflectionOptions)) s->value = b.reflectionMode->value;
    if (b.reflectionImageRef)
        if (LWO2Index* i = Part(o->reflectionImage)) i->index = LWClipAddStill(ctx, b.reflectionImageRef->name);
    if (b.reflectionSeamAngle) Value(o->reflectionSeam, b.reflectionSeamAngle->value);
    if (b.refractionIndexValue) Value(o->refractionIndex, b.refractionIndexValue->value);
    if (b.smoothingAngle)
        if (LWO2Value* s = Part(o->smoothing)) s->value = b.smoothingAngle->value;
    if (b.glow) Value(o->glowValue, b.glow->value);
    if (b.alphaOptions)
        if (LWO2Alpha* a = Part(o->alphaMode)) {
            a->mode = b.alphaOptions->values[0];
            a->value = b.alphaOptions->values[1] / 255.0f;
        }
    // Textures come before shaders, and both after the surface values, which the texture
    // conversion fills in where they are missing.
    for (uint16_t i = 0; i < b.textureCount; ++i) LWOBTextureToLWO2Block(ctx, b.textures[i], o);
    for (uint16_t i = 0; i < b.shaderCount; ++i) {
        LWO2TextureBlock* block = LWO2AddBlock(ctx, o);
        if (!block) break;
        block->headerType = int32_t(Id("SHDR"));
        if (LWO2Function* f = Part(block->function)) {
            LWTextCopy(f->functionName, sizeof f->functionName, b.shaders[i].name);
            if (const LWOBShaderData* d = b.shaders[i].data; d && d->dataSize && d->data)
                if ((f->data = static_cast<uint8_t*>(malloc(d->dataSize)))) {
                    memcpy(f->data, d->data, d->dataSize);
                    f->dataSize = d->dataSize;
                }
        }
    }
    // The size has to be taken last, when all parts are in place.
    return LWO2SurfSize(ctx, o);
}

// The reverse of LWOBToLWO2Surface, with the output argument first. Colour, flags and diffuse are
// written even when the source lacks them; the other parts follow only from parts that are
// present.
int32_t LWO2ToLWOBSurface(LWObjectContext* ctx, LWOBSurfaceChunks* out, const LWO2SurfaceChunks* in) {
    memset(out, 0, sizeof *out);
    const LWO2SurfaceChunks& s = *in;
    if (LWOBBytes* c = Part(out->baseColour))
        for (int k = 0; k < 3; ++k) c->bytes[k] = s.colour ? Byte(s.colour->colour[k]) : 200;
    uint16_t flags = 0;
    if (s.sharpness && s.sharpness->value >= 0.5f) flags |= 128;
    if (s.sidedness && s.sidedness->value == 3) flags |= 256;
    if (s.colourHighlights && s.colourHighlights->value >= 0.5f) flags |= 8;
    if (s.colourFilter && s.colourFilter->value >= 0.5f) flags |= 16;
    if (s.additiveTransparency && s.additiveTransparency->value >= 0.5f) flags |= 512;
    // For the line and the luminosity the presence of the part sets the flag, whatever its value.
    if (s.line) flags |= 2;
    if (s.luminosity) flags |= 1;
    if (s.smoothing && s.smoothing->value > 0) flags |= 4;
    if (LWOBWord* f = Part(out->surfaceFlags)) f->value = flags;
    if (s.luminosity) Float(out->luminosityValue, s.luminosity->value);
    Float(out->diffuseValue, s.diffuse ? s.diffuse->value : 1.0f);
    if (s.specular) Float(out->specularValue, s.specular->value);
    if (s.reflection) Float(out->reflectionValue, s.reflection->value);
    if (s.transparency) Float(out->transparencyValue, s.transparency->value);
    if (s.glossiness)
        if (LWOBLevel* g = Part(out->glossinessLevel)) {
            // Kept within the 16-bit level.
            const double e = 10.0 * s.glossiness->value + 2;
            // An exponent of 15 would give 32768, one more than the level can hold, so from there
            // on it is 32767. Below 0 the result would be a fraction and cut to 0, so it is 1.
            g->value = int16_t(e < 0 ? 1 : (e >= 15 ? 32767 : int32_t(pow(2.0, e))));
        }
    if (s.reflectionOptions)
        if (LWOBWord* w = Part(out->reflectionMode)) w->value = s.reflectionOptions->value;
    if (s.smoothing) Float(out->smoothingAngle, s.smoothing->value);
    if (s.reflectionImage) ClipName(ctx, s.reflectionImage->index, out->reflectionImageRef);
    if (s.reflectionSeam) Float(out->reflectionSeamAngle, s.reflectionSeam->value);
    if (s.refractionIndex) Float(out->refractionIndexValue, s.refractionIndex->value);
    if (s.glow) Float(out->glow, s.glow->intensity);
    if (s.alphaMode)
        if (LWOBWordPair* a = Part(out->alphaOptions)) {
            a->values[0] = s.alphaMode->mode;
            a->values[1] = Byte(s.alphaMode->value);
        }
    for (uint16_t i = 0; i < s.blockCount; ++i) BlockToTexture(ctx, s.blocks[i], out);
    return LWOBSurfSize(ctx, out);
}

// The struct copy is shallow: data, material and next still point to what the source surface
// points to. Without a conversion the caller gets exactly that copy, so its data must not be freed
// directly.
LWSurface* LWSurfaceInKind(LWObjectContext* ctx, LWSurface* surface, int32_t kind) {
    if (!surface) return nullptr;
    auto* copy = static_cast<LWSurface*>(malloc(sizeof(LWSurface)));
    if (!copy) return nullptr;
    *copy = *surface;
    if (kind == ctx->kind) return copy;
    bool ok = true;
    // Only these two directions convert; another pair of kinds returns the body unchanged. The
    // second one goes through a lambda because LWO2ToLWOBSurface takes its output before its
    // input.
    if (ctx->kind == 1 && kind == 2)
        ok = ConvertBody<LWOBSurfaceChunks, LWO2SurfaceChunks>(ctx, copy, LWOBSurfParse, LWOBToLWO2Surface, LWO2SurfPack, LWOBSurfFree,
                                                              LWO2SurfFree);
    else if (ctx->kind == 2 && kind == 1)
        ok = ConvertBody<LWO2SurfaceChunks, LWOBSurfaceChunks>(
            ctx, copy, LWO2SurfParse, [](LWObjectContext* c, LWO2SurfaceChunks* from, LWOBSurfaceChunks* to) { return LWO2ToLWOBSurface(c, to, from); },
            LWOBSurfPack, LWO2SurfFree, LWOBSurfFree);
    if (!ok) {
        // Only the struct is freed, since the data still belongs to the source surface.
        free(copy);
        return nullptr;
    }
    return copy;
}

LWSurface* LWSurfaceGetInKind(LWObjectContext* ctx, int32_t id, int32_t kind) {
    return LWSurfaceInKind(ctx, ctx->ops.SurfaceGet(ctx, id), kind);
}

LWSurface* LWSurfaceFindInKind(LWObjectContext* ctx, const char* name, int32_t kind) {
    return LWSurfaceInKind(ctx, ctx->ops.SurfaceFind(ctx, name), kind);
}

void LWSurfaceFreeInKind(LWObjectContext* ctx, LWSurface* copy) {
    if (!copy) return;
    LWSurface* source = ctx->ops.SurfaceFind(ctx, copy->name);
    // Equal data pointers mean that no conversion took place and the surface in the context owns
    // the bytes. The owner is found by name, so a sharing copy has to be released while that
    // surface still has the same name and data.
    if (!source || source->data != copy->data) free(copy->data);
    free(copy);
}
