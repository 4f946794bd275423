/*
 * Turns the sub-chunks of a surface into a record of separately allocated parts, and that record
 * back into bytes. Overloads of Read, BodySize, Write and Print handle one part shape each, and
 * three visitor templates list the ids and slots of a surface, a texture and an image reference,
 * so parsing, sizing, packing, dumping and freeing walk the same lists. Parsing remembers the
 * current texture, shader and image, because later sub-chunks belong to what was opened before
 * them. Packing writes the sizes stored in the parts, so a sizing pass has to come first;
 * LWOBSurfPack runs one itself.
 */
#include "lightwave/LWOBSurfaceChunks.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSubChunks.h"

namespace {

// The terminating zero of the literal is the fifth element, so a tag that is not four characters
// long does not compile.
constexpr uint32_t Id(const char (&t)[5]) { return LWId(t[0], t[1], t[2], t[3]); }

// Body readers, sizes, writers and dump texts of the sub-record shapes.
void Read(LWOBBytes* r, uint16_t, LWMemCursor* c) { LWMemReadBytes(r->bytes, 4, c); }
// BodySize states what Write puts out, not what the file held. The two must agree for each shape,
// or the total LWOBSurfPack computes no longer matches what it writes.
int32_t BodySize(const LWOBBytes*) { return 4; }
void Write(const LWOBBytes* r, LWMemCursor* c) { LWMemWriteBytes(r->bytes, 4, c); }
void Print(const LWOBBytes* r, FILE* out) {
    LWPrintf(out, "<%d,%d,%d,%d>\n", r->bytes[0], r->bytes[1], r->bytes[2], r->bytes[3]);
}

// Four bytes are kept; more on file are skipped by the walk's re-alignment.
void Read(LWOBSpbf* r, uint16_t size, LWMemCursor* c) { LWMemReadBytes(r->bytes, size < 4 ? size : 4, c); }
// Stays four even when Read took fewer, so a two-byte sub-chunk is packed again with four.
int32_t BodySize(const LWOBSpbf*) { return 4; }
void Write(const LWOBSpbf* r, LWMemCursor* c) { LWMemWriteBytes(r->bytes, 4, c); }
void Print(const LWOBSpbf* r, FILE* out) {
    for (uint8_t b : r->bytes) LWPrintf(out, "<%d> ", b);
    LWPrintf(out, "\n");
}

void Read(LWOBWord* r, uint16_t, LWMemCursor* c) { LWMemReadU2(&r->value, 1, c); }
int32_t BodySize(const LWOBWord*) { return 2; }
void Write(const LWOBWord* r, LWMemCursor* c) { LWMemWriteU2(&r->value, 1, c); }
void Print(const LWOBWord* r, FILE* out) { LWPrintf(out, "<%d>\n", r->value); }

void Read(LWOBLevel* r, uint16_t, LWMemCursor* c) { LWMemReadI2(&r->value, 1, c); }
int32_t BodySize(const LWOBLevel*) { return 2; }
void Write(const LWOBLevel* r, LWMemCursor* c) { LWMemWriteI2(&r->value, 1, c); }
void Print(const LWOBLevel* r, FILE* out) { LWPrintf(out, "<%d>\n", r->value); }

void Read(LWOBFloat* r, uint16_t, LWMemCursor* c) { LWMemReadF4(&r->value, 1, c); }
int32_t BodySize(const LWOBFloat*) { return 4; }
void Write(const LWOBFloat* r, LWMemCursor* c) { LWMemWriteF4(&r->value, 1, c); }
void Print(const LWOBFloat* r, FILE* out) { LWPrintf(out, "<%f>\n", double(r->value)); }

void Read(LWOBVector* r, uint16_t, LWMemCursor* c) { LWMemReadVEC12(r->vector, 1, c); }
int32_t BodySize(const LWOBVector*) { return 12; }
void Write(const LWOBVector* r, LWMemCursor* c) { LWMemWriteVEC12(r->vector, 1, c); }
void Print(const LWOBVector* r, FILE* out) {
    LWPrintf(out, "<%f,%f,%f>\n", double(r->vector[0]), double(r->vector[1]), double(r->vector[2]));
}

void Read(LWOBWordPair* r, uint16_t, LWMemCursor* c) { LWMemReadU2(r->values, 2, c); }
int32_t BodySize(const LWOBWordPair*) { return 4; }
void Write(const LWOBWordPair* r, LWMemCursor* c) { LWMemWriteU2(r->values, 2, c); }
void Print(const LWOBWordPair* r, FILE* out) { LWPrintf(out, "<%d> <%d>\n", r->values[0], r->values[1]); }

void Read(LWOBText* r, uint16_t, LWMemCursor* c) { LWMemReadS0(r->text, sizeof r->text, c); }
// Depends on the current string, so changing the text calls for a new sizing pass before packing.
int32_t BodySize(const LWOBText* r) { return LWPaddedStringSize(r->text); }
void Write(const LWOBText* r, LWMemCursor* c) { LWMemWriteS0(r->text, c); }
void Print(const LWOBText* r, FILE* out) { LWPrintf(out, "<%s>\n", r->text); }

// Reads the name alone. The parameters of the image are sub-chunks of their own and reach its
// slots later, through ImageParams.
void Read(LWOBImageRef* r, uint16_t, LWMemCursor* c) { LWMemReadS0(r->name, sizeof r->name, c); }
int32_t BodySize(const LWOBImageRef* r) { return LWPaddedStringSize(r->name); }
void Write(const LWOBImageRef* r, LWMemCursor* c) { LWMemWriteS0(r->name, c); }
void Print(const LWOBImageRef* r, FILE* out) { LWPrintf(out, "<%s>\n", r->name); }

// The order of these reads is the order on file, and Write has to keep the same one.
void Read(LWOBImageSequence* r, uint16_t, LWMemCursor* c) {
    LWMemReadU2(&r->offset, 1, c);
    LWMemReadU2(&r->flags, 1, c);
    LWMemReadU2(&r->loopLength, 1, c);
}
int32_t BodySize(const LWOBImageSequence*) { return 6; }
void Write(const LWOBImageSequence* r, LWMemCursor* c) {
    LWMemWriteU2(&r->offset, 1, c);
    LWMemWriteU2(&r->flags, 1, c);
    LWMemWriteU2(&r->loopLength, 1, c);
}
void Print(const LWOBImageSequence* r, FILE* out) {
    LWPrintf(out, "<%d> <%d> <%d>\n", r->offset, r->flags, r->loopLength);
}

void Read(LWOBLayerFields* r, uint16_t, LWMemCursor* c) { LWMemReadU4(r->fields, 2, c); }
int32_t BodySize(const LWOBLayerFields*) { return 8; }
void Write(const LWOBLayerFields* r, LWMemCursor* c) { LWMemWriteU4(r->fields, 2, c); }
// The fields are unsigned and the casts fit them to %d, so 0xFFFFFFFF prints as -1.
void Print(const LWOBLayerFields* r, FILE* out) { LWPrintf(out, "<%d> <%d>\n", int(r->fields[0]), int(r->fields[1])); }

void Read(LWOBColourCycle* r, uint16_t, LWMemCursor* c) { LWMemReadU2(r->values, 3, c); }
int32_t BodySize(const LWOBColourCycle*) { return 6; }
void Write(const LWOBColourCycle* r, LWMemCursor* c) { LWMemWriteU2(r->values, 3, c); }
void Print(const LWOBColourCycle* r, FILE* out) {
    LWPrintf(out, "<%d> <%d> <%d>\n", r->values[0], r->values[1], r->values[2]);
}

// The parameters of an image reference, in packing order.
template <typename F>
void ImageParams(LWOBImageRef* r, F f) {
    // The slots are passed by reference and also when null. A callback taking auto*& can therefore
    // fill or clear a slot, while one taking auto* gets the pointer alone and has to expect null.
    f(Id("IMSQ"), r->sequence);
    f(Id("FLYR"), r->layerFields);
    f(Id("IMCC"), r->colourCycle);
}

// Clearing the slot makes a second release do nothing, since free accepts null.
template <typename T>
void Release(T*& part) {
    free(part);
    part = nullptr;
}
// Overload resolution prefers this form to the template for image references. Their parameters are
// separate allocations and must be freed while the reference still points to them.
void Release(LWOBImageRef*& part) {
    if (part) LWOBImageParamsFree(nullptr, part);
    free(part);
    part = nullptr;
}

// Empties the slot before making a new part, so of two COLR sub-chunks the second one counts. When
// no part can be made the result is null, and the earlier content is already gone.
template <typename T>
T* ParsePart(T*& slot, uint16_t size, LWMemCursor* c) {
    Release(slot);
    T* r = LWFreshPart(slot);
    if (r) {
        Read(r, size, c);
        // This is the size on file; the sizing pass at the end of LWOBSurfParse replaces it with
        // BodySize.
        r->size = size;
    }
    return r;
}

// The surface's sub-records in packing order; the reflection image's parameters follow it.
template <typename F>
void SurfaceParts(LWOBSurfaceChunks* s, F f) {
    // Moving a line here changes the packed bytes. LWOBSurfDump also relies on RSAN coming before
    // RIMG.
    f(Id("COLR"), s->baseColour);
    f(Id("FLAG"), s->surfaceFlags);
    f(Id("DIFF"), s->diffuseLevel);
    f(Id("LUMI"), s->luminosityLevel);
    f(Id("SPEC"), s->specularLevel);
    f(Id("REFL"), s->reflectionLevel);
    f(Id("TRAN"), s->transparencyLevel);
    f(Id("VDIF"), s->diffuseValue);
    f(Id("VLUM"), s->luminosityValue);
    f(Id("VSPC"), s->specularValue);
    f(Id("VRFL"), s->reflectionValue);
    f(Id("VTRN"), s->transparencyValue);
    f(Id("GLOS"), s->glossinessLevel);
    f(Id("RFLT"), s->reflectionMode);
    f(Id("RSAN"), s->reflectionSeamAngle);
    f(Id("RIND"), s->refractionIndexValue);
    f(Id("EDGE"), s->edgeTransparency);
    f(Id("SMAN"), s->smoothingAngle);
    f(Id("RIMG"), s->reflectionImageRef);
    f(Id("GLOW"), s->glow);
    f(Id("ALPH"), s->alphaOptions);
    f(Id("SPBF"), s->spbf);
}

// A texture's parts in packing (and dump) order.
template <typename F>
void TextureParts(LWOBTexture* t, F f) {
    // The slots lie inside the texture, which moves when the array grows, so a reference to a slot
    // must not be kept. The parts they point to stay where they are.
    f(Id("TFLG"), t->textureFlags);
    f(Id("TREF"), t->referenceObject);
    f(Id("TSIZ"), t->textureSize);
    f(Id("TCTR"), t->textureCentre);
    f(Id("TFAL"), t->textureFalloff);
    f(Id("TVEL"), t->textureVelocity);
    f(Id("TCLR"), t->textureColour);
    f(Id("TVAL"), t->textureValue);
    f(Id("TAMP"), t->textureAmplitude);
    // The digit becomes part of the id: i = 3 pairs TFP3 with floatParam[3]. With separate loops,
    // all TFP parts are packed before the first TIP part.
    for (char i = 0; i < 5; ++i) f(LWId('T', 'F', 'P', char('0' + i)), t->floatParam[int(i)]);
    for (char i = 0; i < 5; ++i) f(LWId('T', 'I', 'P', char('0' + i)), t->intParam[int(i)]);
    for (char i = 0; i < 5; ++i) f(LWId('T', 'S', 'P', char('0' + i)), t->spareParam[int(i)]);
    f(Id("TFRQ"), t->frequencies);
    f(Id("TIMG"), t->textureImageRef);
    f(Id("TALP"), t->alphaImageRef);
    f(Id("TWRP"), t->textureWrap);
    f(Id("TAAS"), t->antialiasingStrength);
    f(Id("TOPC"), t->textureOpacity);
}

// An id in this list opens a new texture and becomes its channelId, which LWOBTexturePack writes
// back as the opening id.
bool IsTextureId(uint32_t id) {
    for (const char* t : {"BTEX", "CTEX", "DTEX", "LTEX", "RTEX", "STEX", "TTEX"})
        if (id == LWId(t[0], t[1], t[2], t[3])) return true;
    return false;
}

// Looks for id in one visitor's list and parses the body into the matching slot. False means the
// list has no such id, so the caller can go on to the next list.
template <typename Visit>
bool ParseById(Visit visit, uint32_t id, uint16_t size, LWMemCursor* c, LWOBImageRef*& image) {
    // A visitor cannot be stopped midway, so after a match this flag turns the remaining calls
    // into no-ops.
    bool taken = false;
    visit([&](uint32_t partId, auto*& slot) {
        if (taken || partId != id) return;
        auto* r = ParsePart(slot, size, c);
        // Tested at compile time because other part types cannot be assigned to image. The
        // assignment also matters when an id repeats: ParsePart has just freed the old reference,
        // and image may still point to it.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(*r)>, LWOBImageRef>) image = r;
        taken = true;
    });
    return taken;
}

// Stores the body size in the part, where PackPart and DumpPart look for it, and returns it with
// the head of 6 added: a four-byte id and a two-byte size. COLR gives 6 + 4 = 10 and TSIZ 6 + 12 =
// 18; an absent part gives 0.
template <typename T>
int32_t SizePart(T* part) {
    if (!part) return 0;
    part->size = uint16_t(BodySize(part));
    return 6 + part->size;
}

// Relies on part->size from the last sizing pass. The parameters must follow their image directly,
// because the parser gives them to the image it read last.
template <typename T>
void PackPart(uint32_t id, const T* part, LWMemCursor* c) {
    if (!part) return;
    LWMemWriteSubChunkHead(id, part->size, c);
    Write(part, c);
    if constexpr (std::is_same_v<T, LWOBImageRef>) LWOBImageParamsPack(nullptr, part, c);
}

// The indent applies to the part itself; image parameters are printed with two tabs at whatever
// level the image stands.
template <typename T>
void DumpPart(const char* indent, uint32_t id, const T* part, FILE* out) {
    if (!part) return;
    LWDumpPrefix(out, indent, id, part->size);
    Print(part, out);
    if constexpr (std::is_same_v<T, LWOBImageRef>) LWOBImageParamsDump(nullptr, part, out);
}

// Frees the parts but not the texture, which is an element of the record's array.
void FreeTexture(LWOBTexture* t) {
    TextureParts(t, [](uint32_t, auto*& part) { Release(part); });
}

} // namespace

// No capacity is stored: it follows from textureCount, so the count must not be changed without
// the array. The returned pointer is good until the next add, which may move the textures.
LWOBTexture* LWOBAddTexture(LWObjectContext*, LWOBSurfaceChunks* record) {
    // One more would wrap the 16-bit count to 0, and the array would look empty.
    if (record->textureCount == UINT16_MAX) return nullptr;
    // Room doubles when the count reaches a power of two: growing by one copied every texture each time.
    const size_t count = record->textureCount;
    LWOBTexture* grown = record->textures;
    // Holds for 0, 1, 2, 4, 8 and so on. At a count of 4 the array is full and grows to 8; counts
    // 5 to 7 use the spare room.
    if ((count & (count - 1)) == 0) {
        grown = static_cast<LWOBTexture*>(realloc(record->textures, (count ? 2 * count : 1) * sizeof(LWOBTexture)));
        // A failed realloc leaves the old block alive, and record->textures still points to it.
        if (!grown) return nullptr;
        record->textures = grown;
    }
    LWOBTexture* t = &grown[record->textureCount++];
    // realloc does not clear new memory, and the visitors' callbacks take a null slot to mean an
    // absent part.
    memset(t, 0, sizeof *t);
    return t;
}

// Grows by one element per call, so shaders may move each time and pointers to them must not be
// kept.
LWOBShader* LWOBAddShader(LWObjectContext*, LWOBSurfaceChunks* record) {
    if (record->shaderCount == UINT16_MAX) return nullptr;
    auto* grown = static_cast<LWOBShader*>(realloc(record->shaders, (size_t(record->shaderCount) + 1) * sizeof(LWOBShader)));
    if (!grown) return nullptr;
    record->shaders = grown;
    LWOBShader* s = &grown[record->shaderCount++];
    memset(s, 0, sizeof *s);
    return s;
}

// Makes both allocations before touching the shader, so a failure leaves its old data in place.
// With n = 0 the data pointer stays null. Without a shader the result belongs to the caller.
LWOBShaderData* LWOBShaderDataNew(LWObjectContext*, LWOBShader* shader, uint16_t n) {
    auto* d = static_cast<LWOBShaderData*>(calloc(1, sizeof(LWOBShaderData)));
    if (!d) return nullptr;
    if (n && !(d->data = static_cast<uint8_t*>(calloc(n, 1)))) {
        free(d);
        return nullptr;
    }
    d->dataSize = n;
    if (shader) {
        if (shader->data) free(shader->data->data);
        free(shader->data);
        shader->data = d;
    }
    return d;
}

// Offers each sub-chunk to the surface's own parts, then to the texture openers, SHDR and SDAT,
// then to the current texture, and last to the latest image. The run CTEX, TSIZ, TIMG, IMSQ thus
// gives one texture with a size and an image that has its sequence set.
LWOBSurfaceChunks* LWOBSurfParse(LWObjectContext* ctx, int32_t size, const void* body, LWOBSurfaceChunks* record) {
    if (!record) record = static_cast<LWOBSurfaceChunks*>(calloc(1, sizeof(LWOBSurfaceChunks)));
    if (!record) return nullptr;
    // Clears without freeing, so a record that already owns parts has to go through LWOBSurfFree
    // first.
    memset(record, 0, sizeof *record);
    LWMemCursor c;
    // A null body or a size of zero or less gives an empty cursor, and the record stays
    // zero-filled.
    LWMemInit(&c, const_cast<void*>(body), body && size > 0 ? size : 0);
    // What later sub-chunks belong to; textures and shaders by position, since their arrays grow.
    int32_t texture = -1, shader = -1;
    // A plain pointer works here, since an image reference is its own allocation and stays put
    // when the texture array moves.
    LWOBImageRef* image = nullptr;
    LWWalkSubChunks(ctx, &c, [&](uint32_t id, uint16_t chunkSize, LWMemCursor* m) {
        char text[5];
        if (ctx) ctx->ops.LogPrintf(ctx, "[%s] %d bytes\n", LWIdToText(id, text), int(chunkSize));
        if (ParseById([&](auto f) { SurfaceParts(record, f); }, id, chunkSize, m, image)) return true;
        if (IsTextureId(id)) {
            LWOBTexture* t = LWOBAddTexture(ctx, record);
            if (!t) return false;
            t->channelId = int32_t(id);
            t->size = chunkSize;
            LWMemReadS0(t->typeName, sizeof t->typeName, m);
            texture = record->textureCount - 1;
            return true;
        }
        if (id == Id("SHDR")) {
            LWOBShader* s = LWOBAddShader(ctx, record);
            if (!s) return false;
            s->size = chunkSize;
            LWMemReadS0(s->name, sizeof s->name, m);
            shader = record->shaderCount - 1;
            return true;
        }
        if (id == Id("SDAT")) {
            // Shader data ahead of the first SHDR has no owner.
            if (shader < 0) return false;
            // A second SDAT for the same shader replaces the first.
            LWOBShaderData* d = LWOBShaderDataNew(ctx, &record->shaders[shader], chunkSize);
            if (d) LWMemReadBytes(d->data, chunkSize, m);
            return true;
        }
        if (texture >= 0 &&
            ParseById([&](auto f) { TextureParts(&record->textures[texture], f); }, id, chunkSize, m, image))
            return true;
        // Image parameters, and texture parts before any texture, have nothing to go to otherwise.
        return image && ParseById([&](auto f) { ImageParams(image, f); }, id, chunkSize, m, image);
    });
    // Besides giving the total for the log, this changes the stored sizes from those on file to
    // those that packing will write.
    const int32_t computed = LWOBSurfSize(ctx, record);
    if (ctx) ctx->ops.LogPrintf(ctx, "***  SURFACE SIZE (%d / %d)  ***\n", size, computed);
    return record;
}

// Leaves out the image's own head and name. With all three parameters present the result is (6 +
// 6) + (6 + 8) + (6 + 6) = 38.
uint16_t LWOBImageParamsSize(LWObjectContext*, LWOBImageRef* imageRef) {
    int32_t total = 0;
    ImageParams(imageRef, [&](uint32_t, auto* part) { total += SizePart(part); });
    return uint16_t(total);
}

namespace {

// A part's share of its record's size, the parameters of an image reference included.
template <typename T>
int32_t SizeWithParams(T* part) {
    int32_t n = SizePart(part);
    if constexpr (std::is_same_v<T, LWOBImageRef>)
        if (part) n += LWOBImageParamsSize(nullptr, part);
    return n;
}

} // namespace

// texture->size covers the type name alone, as the opening head needs it. The parts are sub-chunks
// behind it and count only towards the returned total.
uint16_t LWOBTextureSize(LWObjectContext*, LWOBTexture* texture) {
    texture->size = LWPaddedStringSize(texture->typeName);
    int32_t total = 6 + texture->size;
    TextureParts(texture, [&](uint32_t, auto* part) { total += SizeWithParams(part); });
    return uint16_t(total);
}

// Has to run again after a part changes and before it is packed. A surface with just COLR and DIFF
// gives (6 + 4) + (6 + 2) = 18.
int32_t LWOBSurfSize(LWObjectContext* ctx, LWOBSurfaceChunks* record) {
    int32_t total = 0;
    SurfaceParts(record, [&](uint32_t, auto* part) { total += SizeWithParams(part); });
    for (uint16_t i = 0; i < record->textureCount; ++i) total += LWOBTextureSize(ctx, &record->textures[i]);
    for (uint16_t i = 0; i < record->shaderCount; ++i) {
        LWOBShader* s = &record->shaders[i];
        s->size = LWPaddedStringSize(s->name);
        total += 6 + s->size;
        if (s->data) total += 6 + s->data->dataSize;
    }
    return total;
}

// The visitor is shared with callbacks that change slots and so wants a non-const reference;
// PackPart only reads.
void LWOBImageParamsPack(LWObjectContext*, const LWOBImageRef* imageRef, LWMemCursor* c) {
    ImageParams(const_cast<LWOBImageRef*>(imageRef), [&](uint32_t id, auto* part) { PackPart(id, part, c); });
}

// Expects LWOBTextureSize to have run on this texture, since the heads are written from stored
// sizes.
void LWOBTexturePack(LWObjectContext*, const LWOBTexture* texture, LWMemCursor* c) {
    LWMemWriteSubChunkHead(uint32_t(texture->channelId), texture->size, c);
    LWMemWriteS0(texture->typeName, c);
    TextureParts(const_cast<LWOBTexture*>(texture), [&](uint32_t id, auto* part) { PackPart(id, part, c); });
}

int32_t LWOBSurfPack(LWObjectContext* ctx, void* buffer, LWOBSurfaceChunks* record) {
    const int32_t total = LWOBSurfSize(ctx, record);
    LWMemCursor c;
    LWMemInit(&c, buffer, buffer ? total : 0);
    SurfaceParts(record, [&](uint32_t id, auto* part) { PackPart(id, part, &c); });
    for (uint16_t i = 0; i < record->textureCount; ++i) LWOBTexturePack(ctx, &record->textures[i], &c);
    for (uint16_t i = 0; i < record->shaderCount; ++i) {
        const LWOBShader* s = &record->shaders[i];
        LWMemWriteSubChunkHead(Id("SHDR"), s->size, &c);
        LWMemWriteS0(s->name, &c);
        if (!s->data) continue;
        LWMemWriteSubChunkHead(Id("SDAT"), s->data->dataSize, &c);
        LWMemWriteBytes(s->data->data, s->data->dataSize, &c);
    }
    // A difference means that BodySize and Write disagree for some shape. It is logged only, and
    // the computed total is still returned.
    if (c.consumed != total && ctx) ctx->ops.LogPrintf(ctx, "??? ChunkBuff PACK ERROR %d / %d\n", total, c.consumed);
    return total;
}

void LWOBImageParamsFree(LWObjectContext*, LWOBImageRef* imageRef) {
    if (imageRef) ImageParams(imageRef, [](uint32_t, auto*& part) { Release(part); });
}

void LWOBSurfFree(LWObjectContext*, LWOBSurfaceChunks* record) {
    if (!record) return;
    SurfaceParts(record, [](uint32_t, auto*& part) { Release(part); });
    for (uint16_t i = 0; i < record->textureCount; ++i) FreeTexture(&record->textures[i]);
    for (uint16_t i = 0; i < record->shaderCount; ++i) {
        if (LWOBShaderData* d = record->shaders[i].data) free(d->data);
        free(record->shaders[i].data);
    }
    // The arrays go last, because the loops above read the part pointers out of them.
    free(record->textures);
    free(record->shaders);
    // With counts and pointers at zero, a second call finds nothing to free.
    memset(record, 0, sizeof *record);
}

// Keeps its whole state in from. If textures 0 and 2 match, calls starting at 0 return texture 0
// and set from to 1, return texture 2 and set it to 3, then return null.
LWOBTexture* LWOBNextImageTexture(LWOBSurfaceChunks* record, int32_t channelId, uint32_t& from) {
    for (; from < record->textureCount; ++from) {
        LWOBTexture* t = &record->textures[from];
        if (t->channelId == channelId && t->textureImageRef) {
            ++from;
            return t;
        }
    }
    return nullptr;
}

// Counts matches, not array positions: n = 1 passes over the first match and returns the second. A
// negative n never reaches 0 here and ends in null.
LWOBTexture* LWOBFindImageTexture(LWObjectContext*, LWOBSurfaceChunks* record, int32_t channelId, int32_t n) {
    uint32_t from = 0;
    for (LWOBTexture* t; (t = LWOBNextImageTexture(record, channelId, from));)
        if (n-- == 0) return t;
    return nullptr;
}

void LWOBImageParamsDump(LWObjectContext*, const LWOBImageRef* imageRef, FILE* out) {
    ImageParams(const_cast<LWOBImageRef*>(imageRef), [&](uint32_t id, auto* part) { DumpPart("\t\t", id, part, out); });
}

void LWOBTextureDump(LWObjectContext*, const LWOBTexture* texture, FILE* out) {
    char text[5];
    LWPrintf(out, "[%s] (%d) <%s>\n", LWIdToText(uint32_t(texture->channelId), text), texture->size, texture->typeName);
    TextureParts(const_cast<LWOBTexture*>(texture), [&](uint32_t id, auto* part) { DumpPart("\t", id, part, out); });
}

void LWOBSurfDump(LWObjectContext* ctx, const LWOBSurfaceChunks* record, FILE* out) {
    auto* s = const_cast<LWOBSurfaceChunks*>(record);
    // The dump order puts the reflection image before the angles and indices that are packed ahead of it.
    auto dump = [&](uint32_t id, auto* part) { DumpPart("", id, part, out); };
    // RSAN marks the place where the image is printed. Null slots are visited too, so this works
    // for a surface without RSAN; the image's own turn is skipped so that it does not appear
    // twice.
    SurfaceParts(s, [&](uint32_t id, auto* part) {
        if (id == Id("RSAN")) {
            dump(Id("RIMG"), s->reflectionImageRef);
        } else if (id == Id("RIMG")) {
            return;
        }
        dump(id, part);
    });
    for (uint16_t i = 0; i < s->textureCount; ++i) LWOBTextureDump(ctx, &s->textures[i], out);
    for (uint16_t i = 0; i < s->shaderCount; ++i) {
        const LWOBShader* sh = &s->shaders[i];
        LWPrintf(out, "[SHDR] (%d) <%s>\n", sh->size, sh->name);
        if (!sh->data) continue;
        LWPrintf(out, "[SDAT] (%d) ", sh->data->dataSize);
        LWPrintRows(out, "0x%02x", sh->data->data, sh->data->data ? sh->data->dataSize : 0);
    }
}
