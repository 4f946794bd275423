/*
 * Turns the body of an LWO2 surface into a record of optional heap-allocated parts, and measures,
 * packs, prints and frees that record. Each part shape has overloads of Read, BodySize, Write and
 * Print, and visitor lists pair a four-character id with the pointer that holds the part, so one
 * list serves parsing, sizing, packing and freeing. Parsing walks nested sub-chunks from surface
 * to block to header or map, and a null pointer stands for an absent part. Packing writes the
 * sizes stored in the records, so a sizing call must come first; LWO2SurfPack makes that call
 * itself. A record owns its parts and its block array, and LWO2SurfFree releases them but not the
 * record.
 */
#include "lightwave/LWO2SurfaceChunks.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSubChunks.h"
#include "lightwave/LWText.h"

namespace {

// The parameter takes four characters and the terminator, so a literal of any other length does
// not compile.
constexpr uint32_t Id(const char (&t)[5]) { return LWId(t[0], t[1], t[2], t[3]); }

// Body readers, sizes and writers of the part shapes. A reader gets the declared size of the sub-chunk.
void Read(LWO2Colour* r, uint16_t, LWMemCursor* c) {
    LWMemReadVEC12(r->colour, 1, c);
    LWMemReadVX(&r->envelope, c);
}
// BodySize must count exactly what Write puts out, because the size goes into the sub-chunk head
// before the body is written. Here that is three 4-byte floats, 12, and an envelope index whose
// width depends on its value.
int32_t BodySize(const LWO2Colour* r) { return 12 + LWVXSize(r->envelope); }
void Write(const LWO2Colour* r, LWMemCursor* c) {
    LWMemWriteVEC12(r->colour, 1, c);
    LWMemWriteVX(r->envelope, c);
}

void Read(LWO2ValueEnvelope* r, uint16_t, LWMemCursor* c) {
    LWMemReadF4(&r->value, 1, c);
    LWMemReadVX(&r->envelope, c);
}
int32_t BodySize(const LWO2ValueEnvelope* r) { return 4 + LWVXSize(r->envelope); }
void Write(const LWO2ValueEnvelope* r, LWMemCursor* c) {
    LWMemWriteF4(&r->value, 1, c);
    LWMemWriteVX(r->envelope, c);
}

void Read(LWO2Value* r, uint16_t, LWMemCursor* c) { LWMemReadF4(&r->value, 1, c); }
int32_t BodySize(const LWO2Value*) { return 4; }
void Write(const LWO2Value* r, LWMemCursor* c) { LWMemWriteF4(&r->value, 1, c); }

void Read(LWO2Short* r, uint16_t, LWMemCursor* c) { LWMemReadU2(&r->value, 1, c); }
int32_t BodySize(const LWO2Short*) { return 2; }
void Write(const LWO2Short* r, LWMemCursor* c) { LWMemWriteU2(&r->value, 1, c); }

void Read(LWO2Index* r, uint16_t, LWMemCursor* c) { LWMemReadVX(&r->index, c); }
int32_t BodySize(const LWO2Index* r) { return LWVXSize(r->index); }
void Write(const LWO2Index* r, LWMemCursor* c) { LWMemWriteVX(r->index, c); }

void Read(LWO2Glow* r, uint16_t, LWMemCursor* c) {
    LWMemReadU2(&r->type, 1, c);
    LWMemReadF4(&r->intensity, 1, c);
    LWMemReadVX(&r->intensityEnvelope, c);
    LWMemReadF4(&r->glowSize, 1, c);
    LWMemReadVX(&r->sizeEnvelope, c);
}
// The fixed 10 bytes are the type (2), the intensity (4) and the glow size (4); the two envelope
// indices vary in width and are measured.
int32_t BodySize(const LWO2Glow* r) { return 10 + LWVXSize(r->intensityEnvelope) + LWVXSize(r->sizeEnvelope); }
void Write(const LWO2Glow* r, LWMemCursor* c) {
    LWMemWriteU2(&r->type, 1, c);
    LWMemWriteF4(&r->intensity, 1, c);
    LWMemWriteVX(r->intensityEnvelope, c);
    LWMemWriteF4(&r->glowSize, 1, c);
    LWMemWriteVX(r->sizeEnvelope, c);
}

// The optional parts are read only as far as the body is long; written always in full.
void Read(LWO2Line* r, uint16_t size, LWMemCursor* c) {
    LWMemReadU2(&r->flags, 1, c);
    if (size > 2) {
        LWMemReadF4(&r->width, 1, c);
        LWMemReadVX(&r->widthEnvelope, c);
    }
    // Flags (2), width (4) and a two-byte envelope index make 8, so only a longer body goes on to
    // the colour.
    if (size > 8) {
        LWMemReadVEC12(r->colour, 1, c);
        LWMemReadVX(&r->colourEnvelope, c);
    }
}
// The fixed 18 bytes are flags (2), width (4) and colour (12). A line read from a 2-byte body
// therefore grows when it is packed again, since the width and colour are written too.
int32_t BodySize(const LWO2Line* r) { return 18 + LWVXSize(r->widthEnvelope) + LWVXSize(r->colourEnvelope); }
void Write(const LWO2Line* r, LWMemCursor* c) {
    LWMemWriteU2(&r->flags, 1, c);
    LWMemWriteF4(&r->width, 1, c);
    LWMemWriteVX(r->widthEnvelope, c);
    LWMemWriteVEC12(r->colour, 1, c);
    LWMemWriteVX(r->colourEnvelope, c);
}

void Read(LWO2Alpha* r, uint16_t, LWMemCursor* c) {
    LWMemReadU2(&r->mode, 1, c);
    LWMemReadF4(&r->value, 1, c);
}
int32_t BodySize(const LWO2Alpha*) { return 6; }
void Write(const LWO2Alpha* r, LWMemCursor* c) {
    LWMemWriteU2(&r->mode, 1, c);
    LWMemWriteF4(&r->value, 1, c);
}

void Read(LWO2Text* r, uint16_t, LWMemCursor* c) { LWMemReadS0(r->text, sizeof r->text, c); }
// The size on file includes the terminator and the padding to an even length: "abc" takes 4 bytes,
// "abcd" takes 6.
int32_t BodySize(const LWO2Text* r) { return LWPaddedStringSize(r->text); }
void Write(const LWO2Text* r, LWMemCursor* c) { LWMemWriteS0(r->text, c); }

void Read(LWO2VertexColour* r, uint16_t, LWMemCursor* c) {
    LWMemReadF4(&r->intensity, 1, c);
    LWMemReadVX(&r->envelope, c);
    // The map type is a four-character id kept in a signed field; the cast reads it as one
    // big-endian word, and Write casts it back the same way.
    LWMemReadU4(reinterpret_cast<uint32_t*>(&r->mapType), 1, c);
    LWMemReadS0(r->mapName, sizeof r->mapName, c);
}
// The fixed 8 bytes are the intensity and the map type, 4 each.
int32_t BodySize(const LWO2VertexColour* r) { return 8 + LWVXSize(r->envelope) + LWPaddedStringSize(r->mapName); }
void Write(const LWO2VertexColour* r, LWMemCursor* c) {
    LWMemWriteF4(&r->intensity, 1, c);
    LWMemWriteVX(r->envelope, c);
    LWMemWriteU4Value(uint32_t(r->mapType), c);
    LWMemWriteS0(r->mapName, c);
}

void Read(LWO2Wrap* r, uint16_t, LWMemCursor* c) {
    LWMemReadU2(&r->widthWrap, 1, c);
    LWMemReadU2(&r->heightWrap, 1, c);
}
int32_t BodySize(const LWO2Wrap*) { return 4; }
void Write(const LWO2Wrap* r, LWMemCursor* c) {
    LWMemWriteU2(&r->widthWrap, 1, c);
    LWMemWriteU2(&r->heightWrap, 1, c);
}

// AAST and STCK share the U2, F4 body.
void ReadWordFloat(uint16_t& word, float& value, LWMemCursor* c) {
    LWMemReadU2(&word, 1, c);
    LWMemReadF4(&value, 1, c);
}
void WriteWordFloat(uint16_t word, float value, LWMemCursor* c) {
    LWMemWriteU2(&word, 1, c);
    LWMemWriteF4(&value, 1, c);
}
void Read(LWO2Antialiasing* r, uint16_t, LWMemCursor* c) { ReadWordFloat(r->aaFlags, r->strength, c); }
int32_t BodySize(const LWO2Antialiasing*) { return 6; }
void Write(const LWO2Antialiasing* r, LWMemCursor* c) { WriteWordFloat(r->aaFlags, r->strength, c); }
void Read(LWO2Sticky* r, uint16_t, LWMemCursor* c) { ReadWordFloat(r->stickyOn, r->stickyTime, c); }
int32_t BodySize(const LWO2Sticky*) { return 6; }
void Write(const LWO2Sticky* r, LWMemCursor* c) { WriteWordFloat(r->stickyOn, r->stickyTime, c); }

// The part holds three values; more on file are skipped by the walk's re-alignment.
void Read(LWO2Values* r, uint16_t size, LWMemCursor* c) {
    // Whole floats only, and no more than the array holds: a size of 8 gives 2 values, a size of
    // 16 gives 3.
    r->valueCount = uint16_t(size / 4 < 3 ? size / 4 : 3);
    LWMemReadValues4(r->values, r->valueCount, c);
}
int32_t BodySize(const LWO2Values* r) { return 4 * r->valueCount; }
void Write(const LWO2Values* r, LWMemCursor* c) { LWMemWriteF4(r->values, r->valueCount, c); }

// The parameter arrays take room for size / width entries.
template <typename Part>
bool AllocateParams(Part* r, uint16_t size, int32_t width) {
    using Entry = std::remove_pointer_t<decltype(r->params)>;
    // A size smaller than one entry gives null, just as a failed allocation does. Callers take
    // false as "no entries" and leave paramCount alone, so it has to start at zero in a fresh
    // part.
    r->params = size / width ? static_cast<Entry*>(calloc(size_t(size / width), sizeof(Entry))) : nullptr;
    return r->params != nullptr;
}

void Read(LWO2FloatParameters* r, uint16_t size, LWMemCursor* c) {
    // The count is set only once there is memory for it, so the read below gets a count of zero
    // with a null array. A size of 10 gives 2 entries; the 2 bytes left over are not read here.
    if (AllocateParams(r, size, 4)) r->paramCount = size / 4;
    LWMemReadValues4(r->params, r->paramCount, c);
}
int32_t BodySize(const LWO2FloatParameters* r) { return 4 * r->paramCount; }
void Write(const LWO2FloatParameters* r, LWMemCursor* c) { LWMemWriteF4(r->params, r->paramCount, c); }

void Read(LWO2IntegerParameters* r, uint16_t size, LWMemCursor* c) {
    if (AllocateParams(r, size, 2)) r->paramCount = size / 2;
    LWMemReadI2(r->params, r->paramCount, c);
}
int32_t BodySize(const LWO2IntegerParameters* r) { return 2 * r->paramCount; }
void Write(const LWO2IntegerParameters* r, LWMemCursor* c) { LWMemWriteI2(r->params, r->paramCount, c); }

void Read(LWO2EnvelopeParameters* r, uint16_t size, LWMemCursor* c) {
    if (!AllocateParams(r, size, 2)) return;
    // An index takes 2 or 4 bytes, so size / 2 is the largest possible count and the entries are
    // counted as they are read. With a size of 8 there is room for 4 entries; two 4-byte indices
    // reach 8 bytes and stop the loop at a count of 2. The second condition keeps the writes
    // inside the array.
    int32_t taken = 0;
    while (taken < size && r->paramCount < size / 2) taken += LWMemReadVX(&r->params[r->paramCount++], c);
}
int32_t BodySize(const LWO2EnvelopeParameters* r) {
    int32_t total = 0;
    // Summed entry by entry because each index is as wide as its value needs; the count times a
    // fixed width would be wrong for large indices.
    for (int32_t i = 0; i < r->paramCount; ++i) total += LWVXSize(r->params[i]);
    return total;
}
void Write(const LWO2EnvelopeParameters* r, LWMemCursor* c) {
    for (int32_t i = 0; i < r->paramCount; ++i) LWMemWriteVX(r->params[i], c);
}

void Read(LWO2Function* r, uint16_t size, LWMemCursor* c) {
    // Marks where the body starts, so that the bytes taken by the name can be subtracted from the
    // declared size; what remains is the function's data.
    const int32_t before = c->consumed;
    LWMemReadS0(r->functionName, sizeof r->functionName, c);
    r->dataSize = uint16_t(LWReadRestOfSubChunk(c, size, before, r->data));
}
int32_t BodySize(const LWO2Function* r) { return LWPaddedStringSize(r->functionName) + r->dataSize; }
void Write(const LWO2Function* r, LWMemCursor* c) {
    LWMemWriteS0(r->functionName, c);
    if (r->data) LWMemWriteBytes(r->data, r->dataSize, c);
}

void Read(LWO2Channel* r, uint16_t, LWMemCursor* c) { LWMemReadU4(reinterpret_cast<uint32_t*>(&r->channelId), 1, c); }
int32_t BodySize(const LWO2Channel*) { return 4; }
void Write(const LWO2Channel* r, LWMemCursor* c) { LWMemWriteU4Value(uint32_t(r->channelId), c); }

void Read(LWO2Opacity* r, uint16_t, LWMemCursor* c) {
    LWMemReadU2(&r->opacityType, 1, c);
    LWMemReadF4(&r->opacity, 1, c);
    LWMemReadVX(&r->envelope, c);
}
int32_t BodySize(const LWO2Opacity* r) { return 6 + LWVXSize(r->envelope); }
void Write(const LWO2Opacity* r, LWMemCursor* c) {
    LWMemWriteU2(&r->opacityType, 1, c);
    LWMemWriteF4(&r->opacity, 1, c);
    LWMemWriteVX(r->envelope, c);
}

void Read(LWO2Falloff* r, uint16_t, LWMemCursor* c) {
    LWMemReadU2(&r->falloffType, 1, c);
    LWMemReadVEC12(r->vector, 1, c);
    LWMemReadVX(&r->envelope, c);
}
// The fixed 14 bytes are the type (2) and the vector (12).
int32_t BodySize(const LWO2Falloff* r) { return 14 + LWVXSize(r->envelope); }
void Write(const LWO2Falloff* r, LWMemCursor* c) {
    LWMemWriteU2(&r->falloffType, 1, c);
    LWMemWriteVEC12(r->vector, 1, c);
    LWMemWriteVX(r->envelope, c);
}

// Parts owning an array free it with them.
void* Owned(LWO2FloatParameters* r) { return r->params; }
void* Owned(LWO2IntegerParameters* r) { return r->params; }
void* Owned(LWO2EnvelopeParameters* r) { return r->params; }
void* Owned(LWO2Function* r) { return r->data; }
// Fallback for parts without an array of their own. Overload resolution prefers the exact
// non-template versions above, so a new part type that owns memory needs its own overload, or
// Release will leak that memory.
template <typename T>
void* Owned(T*) {
    return nullptr;
}

// Frees what the part owns before the part itself, since the inner pointer is read from it. The
// slot is taken by reference and ends up null, so releasing it twice does nothing the second time.
// Memory comes from the C allocator and no destructor runs, so parts must stay plain structs.
template <typename T>
void Release(T*& part) {
    if (part) free(Owned(part));
    free(part);
    part = nullptr;
}

// The old part goes first, so when an id occurs twice in a record the later sub-chunk replaces the
// earlier one without a leak. If no fresh part can be had, nothing is read from the cursor.
template <typename T>
void ParsePart(T*& slot, uint16_t size, LWMemCursor* c) {
    Release(slot);
    if (T* r = LWFreshPart(slot)) {
        Read(r, size, c);
        // This is the size declared in the file, which may differ from what BodySize computes; a
        // later SizePart with Set replaces it.
        r->size = size;
    }
}

// What the part adds to its record's size; Set also sets its size.
template <bool Set, typename T>
int32_t SizePart(T* part) {
    // An absent part costs nothing, not even a head.
    if (!part) return 0;
    const int32_t n = BodySize(part);
    // Only the stored size is cut to 16 bits. The returned sum keeps the full value, which lets
    // FitBlock notice a total above 65535.
    if (Set) part->size = uint16_t(n);
    // The 6 bytes are the sub-chunk head, a four-byte id and a two-byte size: a part holding a
    // single float adds 6 + 4 = 10.
    return 6 + n;
}

// Writes the stored size, not a fresh measurement, so SizePart with Set must have run since the
// part was last parsed or changed. Otherwise the head may disagree with the body that follows.
template <typename T>
void PackPart(uint32_t id, const T* part, LWMemCursor* c) {
    if (!part) return;
    LWMemWriteSubChunkHead(id, part->size, c);
    Write(part, c);
}

// The parts of each record in the order they are packed in, with their ids.
template <typename F>
void HeaderParts(LWO2BlockHeader* h, F f) {
    // The visitor gets the pointer by reference and is called for null slots as well, so it can
    // fill, free or skip them. Slots differ in type, so visitors are generic lambdas. A line added
    // here reaches the parsing, sizing, packing, freeing and dumping of the header.
    f(Id("CHAN"), h->channel);
    f(Id("NAME"), h->layerName);
    f(Id("OPAC"), h->opacity);
    f(Id("ENAB"), h->enabled);
    f(Id("NEGA"), h->negative);
    f(Id("AXIS"), h->headerAxis);
}

template <typename F>
void MapParts(LWO2TextureMap* m, F f) {
    // LWO2TMapDump lists these same slots by hand in another order, so a part added here has to be
    // added there to be printed.
    f(Id("CNTR"), m->centre);
    f(Id("SIZE"), m->scale);
    f(Id("ROTA"), m->rotation);
    f(Id("FALL"), m->falloff);
    f(Id("OREF"), m->objectReference);
    f(Id("CSYS"), m->coordinateSystem);
}

template <typename F>
void BlockParts(LWO2TextureBlock* b, F f) {
    // Ids need to be unique only within one list: AXIS here and AXIS in the header are different
    // slots, kept apart by the record being parsed. FitBlock selects a part to drop by id and
    // relies on that uniqueness.
    f(Id("PROJ"), b->projection);
    f(Id("AXIS"), b->axis);
    f(Id("FLAG"), b->blockFlags);
    f(Id("IMAG"), b->image);
    f(Id("WRAP"), b->wrap);
    f(Id("WRPW"), b->wrapWidth);
    f(Id("WRPH"), b->wrapHeight);
    f(Id("VMAP"), b->uvMap);
    f(Id("AAST"), b->antialiasing);
    f(Id("PIXB"), b->pixelBlending);
    f(Id("STCK"), b->sticky);
    f(Id("TAMP"), b->textureAmplitude);
    f(Id("COLR"), b->blockColour);
    f(Id("VALU"), b->values);
    f(Id("FTPS"), b->floatParameters);
    f(Id("ITPS"), b->integerParameters);
    f(Id("ETPS"), b->envelopeParameters);
    f(Id("GRST"), b->gradientStart);
    f(Id("GREN"), b->gradientEnd);
    f(Id("FUNC"), b->function);
}

// The surface's parts packed before the blocks, and those packed after them.
template <typename F>
void SurfacePartsBeforeBlocks(LWO2SurfaceChunks* s, F f) {
    // SurfacePartsDumpedBeforeBlocks holds the same slots in a different order; a part added to
    // only one of the two is either never printed or never parsed and packed.
    f(Id("COLR"), s->colour);
    f(Id("LUMI"), s->luminosity);
    f(Id("DIFF"), s->diffuse);
    f(Id("SPEC"), s->specular);
    f(Id("REFL"), s->reflection);
    f(Id("TRAN"), s->transparency);
    f(Id("TRNL"), s->translucency);
    f(Id("SHRP"), s->sharpness);
    f(Id("GLOS"), s->glossiness);
    f(Id("BUMP"), s->bump);
    f(Id("SMAN"), s->smoothing);
    f(Id("RFOP"), s->reflectionOptions);
    f(Id("SIDE"), s->sidedness);
    f(Id("RIMG"), s->reflectionImage);
    f(Id("RSAN"), s->reflectionSeam);
    f(Id("RIND"), s->refractionIndex);
    f(Id("CLRH"), s->colourHighlights);
    f(Id("TROP"), s->transparencyOptions);
    f(Id("TIMG"), s->refractionImage);
    f(Id("TSAN"), s->refractionSeam);
    f(Id("CLRF"), s->colourFilter);
    f(Id("ADTR"), s->additiveTransparency);
    f(Id("GLOW"), s->glow);
    f(Id("AVAL"), s->alphaValue);
    f(Id("GVAL"), s->glowValue);
    f(Id("LINE"), s->line);
    f(Id("LCOL"), s->lineColour);
    f(Id("LSIZ"), s->lineSize);
    f(Id("ALPH"), s->alphaMode);
}
template <typename F>
void SurfacePartsAfterBlocks(LWO2SurfaceChunks* s, F f) {
    f(Id("CMNT"), s->comment);
    f(Id("VCOL"), s->vertexColour);
    f(Id("RBLR"), s->reflectionBlur);
    f(Id("TBLR"), s->refractionBlur);
}

// Handles id by parsing it into the part of that id among parts; false when none has it.
template <typename Visit>
bool ParseById(Visit visit, uint32_t id, uint16_t size, LWMemCursor* c) {
    // The visit cannot be broken off, so it runs through the whole list, and this flag keeps a
    // second slot with the same id from reading the cursor again.
    bool taken = false;
    visit([&](uint32_t partId, auto*& slot) {
        if (!taken && partId == id) {
            ParsePart(slot, size, c);
            taken = true;
        }
    });
    return taken;
}

// The flag after each format is true just where the format has a %s for the sub-chunk id, so
// format and flag have to be changed together.
constexpr LWSubChunkMessages kBlockMessages{"??? UNKNOWN BLOK ChunkBuff (%s) %d bytes\n", true,
                                            "??? (%s) INVALID BLOK ChunkBuff SIZE  %d bytes over\n", true};
constexpr LWSubChunkMessages kHeaderMessages{"??? UNKNOWN HEAD ChunkBuff (%s) %d bytes\n", true,
                                             "??? INVALIC HEAD ChunkBuff SIZE  %d bytes over\n", false};
constexpr LWSubChunkMessages kMapMessages{"??? UNKNOWN TMAP ChunkBuff (%s) %d bytes\n", true,
                                          "??? INVALIC TMAP ChunkBuff SIZE  %d bytes over\n", false};
constexpr LWSubChunkMessages kSurfaceMessages{"??? UNKNOWN ChunkBuff %d\n", false,
                                              "??? (%s) INVALID SURF ChunkBuff SIZE  %d bytes over\n", true};

// The parts go before the header that points to them. Null is accepted, and the caller's pointer
// is cleared so that a new header can be put there.
void FreeHeader(LWO2BlockHeader*& h) {
    if (h) HeaderParts(h, [](uint32_t, auto*& part) { Release(part); });
    free(h);
    h = nullptr;
}

void FreeMap(LWO2TextureMap*& m) {
    if (m) MapParts(m, [](uint32_t, auto*& part) { Release(part); });
    free(m);
    m = nullptr;
}

// The block itself is not freed, because it is an element of the surface's block array and not an
// allocation of its own.
void FreeBlock(LWO2TextureBlock* b) {
    FreeHeader(b->header);
    FreeMap(b->textureMap);
    BlockParts(b, [](uint32_t, auto*& part) { Release(part); });
}

// Any of these four ids opens a block header. They share one layout, and which of them it was is
// kept in the block's headerType.
bool IsHeaderType(uint32_t id) { return id == Id("IMAP") || id == Id("PROC") || id == Id("GRAD") || id == Id("SHDR"); }

} // namespace

int32_t LWO2BlockHeaderParse(LWObjectContext* ctx, LWO2BlockHeader* header, uint16_t size, LWMemCursor* c) {
    const int32_t begin = c->consumed;
    // The ordinal string stands at the front of the body without a head of its own, so the
    // sub-chunks get only what remains: a size of 20 with a 2-byte ordinal leaves 18 for the walk.
    const int32_t ordinal = LWMemReadS0(header->ordinal, sizeof header->ordinal, c);
    LWWalkSubChunksWithin(ctx, c, int32_t(size) - ordinal, kHeaderMessages,
                          [&](uint32_t id, uint16_t chunkSize, LWMemCursor* m) {
                              // TYPE is read as another spelling of CHAN: both fill the channel
                              // slot, the later one wins, and packing writes CHAN.
                              if (id == Id("TYPE")) id = Id("CHAN");
                              return ParseById([&](auto f) { HeaderParts(header, f); }, id, chunkSize, m);
                          });
    return c->consumed - begin;
}

namespace {

// Body sizes in full, past what a U2 holds; Set also sets the size of the record and of its parts.
template <bool Set>
int32_t HeaderBodySize(LWO2BlockHeader* header) {
    // The ordinal has no head, so it is counted without the 6 bytes. A 2-byte ordinal and a CHAN
    // part with its 4-byte body give 2 + 6 + 4 = 12.
    int32_t total = LWPaddedStringSize(header->ordinal);
    HeaderParts(header, [&](uint32_t, auto* part) { total += SizePart<Set>(part); });
    if (Set) header->size = uint16_t(total);
    return total;
}

// The result leaves out the map's own 6-byte head, which BlockBodySize adds.
template <bool Set>
int32_t MapBodySize(LWO2TextureMap* map) {
    int32_t total = 0;
    MapParts(map, [&](uint32_t, auto* part) { total += SizePart<Set>(part); });
    if (Set) map->size = uint16_t(total);
    return total;
}

template <bool Set>
int32_t BlockBodySize(LWO2TextureBlock* block) {
    int32_t total = 0;
    // Header and map are nested records, so each adds its own head to its body. With Set, this
    // also refreshes the sizes stored inside them, which the pack functions write.
    if (block->header) total += 6 + HeaderBodySize<Set>(block->header);
    if (block->textureMap) total += 6 + MapBodySize<Set>(block->textureMap);
    BlockParts(block, [&](uint32_t, auto* part) { total += SizePart<Set>(part); });
    if (Set) block->size = uint16_t(total);
    return total;
}

// Parts that read past their declared ends can make a block too large for its U2 size: its largest parts
// are dropped until it fits, so that it is never packed with a wrong size.
void FitBlock(LWObjectContext* ctx, LWO2TextureBlock* block) {
    // Measures without storing, so nothing is cut to 16 bits while the block is still too large.
    // Each pass frees at least one part, or the header and map, so the loop ends. With part bodies
    // of 60000 and 10000 the total is 60006 + 10006 = 70012; dropping the first leaves 10006.
    while (BlockBodySize<false>(block) > 0xFFFF) {
        uint32_t largest = 0;
        int32_t largestSize = -1;
        BlockParts(block, [&](uint32_t id, auto* part) {
            // Starting from -1 lets a part with an empty body count as found. The strict
            // comparison keeps the first of equally large parts.
            if (part && BodySize(part) > largestSize) largest = id, largestSize = BodySize(part);
        });
        char text[5];
        if (largestSize < 0) {  // only header and map are left
            if (ctx) ctx->ops.LogPrintf(ctx, "??? BLOK TOO LARGE, header and map dropped\n");
            FreeHeader(block->header);
            FreeMap(block->textureMap);
            continue;
        }
        if (ctx) ctx->ops.LogPrintf(ctx, "??? (%s) BLOK TOO LARGE, dropped\n", LWIdToText(largest, text));
        // The slots have different types, so the first pass can remember only an id, and a second
        // pass over the list finds the slot again to release it.
        BlockParts(block, [&](uint32_t id, auto*& part) {
            if (id == largest) Release(part);
        });
    }
}

} // namespace

int32_t LWO2TMapParse(LWObjectContext* ctx, LWO2TextureBlock* block, uint16_t size, LWMemCursor* c) {
    // A second TMAP in a block replaces the first. FreeMap is needed here, not Release, because
    // the map owns parts of its own.
    FreeMap(block->textureMap);
    LWO2TextureMap* map = LWFreshPart(block->textureMap);
    if (!map) return 0;
    map->size = size;
    return LWWalkSubChunksWithin(ctx, c, size, kMapMessages, [&](uint32_t id, uint16_t chunkSize, LWMemCursor* m) {
        return ParseById([&](auto f) { MapParts(map, f); }, id, chunkSize, m);
    });
}

int32_t LWO2BlockParse(LWObjectContext* ctx, LWO2SurfaceChunks* surface, uint16_t size, LWMemCursor* c) {
    // The count is 16 bits wide and one more block would wrap it to zero. Returning 0 says that
    // nothing was read.
    if (surface->blockCount == UINT16_MAX) return 0;
    // Room doubles when the count reaches a power of two: growing by one copied every block each time.
    const size_t count = surface->blockCount;
    LWO2TextureBlock* grown = surface->blocks;
    // No capacity is stored; it follows from the count. Counts 0, 1, 2, 4 and 8 reallocate, to
    // room for 1, 2, 4, 8 and 16 blocks, while at 3 the room for 4 made earlier still serves. This
    // holds only as long as the count changes in steps of one and the array is not shrunk
    // elsewhere.
    if ((count & (count - 1)) == 0) {
        // The result goes to a separate pointer, because on failure realloc leaves the old array
        // valid and the surface must go on owning it. On success the blocks may have moved, so
        // block pointers taken earlier are no longer valid.
        grown = static_cast<LWO2TextureBlock*>(realloc(surface->blocks, (count ? 2 * count : 1) * sizeof(LWO2TextureBlock)));
        if (!grown) return 0;
        surface->blocks = grown;
    }
    LWO2TextureBlock* block = &grown[surface->blockCount++];
    // Memory from realloc is not cleared. The parse releases old slots before filling them, so
    // each pointer has to be null first.
    memset(block, 0, sizeof *block);
    block->size = size;
    const int32_t read = LWWalkSubChunksWithin(ctx, c, size, kBlockMessages, [&](uint32_t id, uint16_t chunkSize, LWMemCursor* m) {
        if (IsHeaderType(id)) {
            // A block keeps one header; a later one of any of the four types replaces it along
            // with its parts.
            FreeHeader(block->header);
            if (LWO2BlockHeader* header = LWFreshPart(block->header)) {
                LWO2BlockHeaderParse(ctx, header, chunkSize, m);
                header->size = chunkSize;
                // The header does not record its own id, and LWO2BlockHeaderPack needs it to write
                // the sub-chunk head.
                block->headerType = int32_t(id);
            }
            // True even when no header could be allocated: the id is known, and false would have
            // it treated as an unknown sub-chunk.
            return true;
        }
        if (id == Id("TMAP")) {
            LWO2TMapParse(ctx, block, chunkSize, m);
            return true;
        }
        return ParseById([&](auto f) { BlockParts(block, f); }, id, chunkSize, m);
    });
    // Runs after the walk, when the full set of parts is known. The returned byte count is what
    // was read from the file and does not change when parts are dropped.
    FitBlock(ctx, block);
    return read;
}

uint16_t LWO2BlockHeaderSize(LWObjectContext*, LWO2BlockHeader* header) { return uint16_t(HeaderBodySize<true>(header)); }

uint16_t LWO2TMapSize(LWObjectContext*, LWO2TextureMap* map) { return uint16_t(MapBodySize<true>(map)); }

// The cast loses nothing for a block as LWO2BlockParse leaves it, since FitBlock has brought the
// total to 65535 or less. Parts enlarged afterwards are not checked again.
uint16_t LWO2BlockSize(LWObjectContext*, LWO2TextureBlock* block) { return uint16_t(BlockBodySize<true>(block)); }

void LWO2BlockHeaderPack(LWObjectContext*, const LWO2BlockHeader* header, int32_t headerType, LWMemCursor* c) {
    // Takes header->size as it stands, so LWO2BlockHeaderSize or the sizing of the enclosing block
    // must come before this call.
    LWMemWriteSubChunkHead(uint32_t(headerType), header->size, c);
    LWMemWriteS0(header->ordinal, c);
    // The visitor lists take a non-const record so that parsing and freeing can change the slots;
    // packing only reads through the cast.
    HeaderParts(const_cast<LWO2BlockHeader*>(header), [&](uint32_t id, auto* part) { PackPart(id, part, c); });
}

void LWO2TMapPack(LWObjectContext*, const LWO2TextureMap* map, LWMemCursor* c) {
    LWMemWriteSubChunkHead(Id("TMAP"), map->size, c);
    MapParts(const_cast<LWO2TextureMap*>(map), [&](uint32_t id, auto* part) { PackPart(id, part, c); });
}

void LWO2BlockPack(LWObjectContext* ctx, const LWO2TextureBlock* block, LWMemCursor* c) {
    LWMemWriteSubChunkHead(Id("BLOK"), block->size, c);
    if (block->header) LWO2BlockHeaderPack(ctx, block->header, block->headerType, c);
    if (block->textureMap) LWO2TMapPack(ctx, block->textureMap, c);
    BlockParts(const_cast<LWO2TextureBlock*>(block), [&](uint32_t id, auto* part) { PackPart(id, part, c); });
}

// Resumable search: the caller starts from at 0 and passes it back unchanged to get the next
// match. A block matches only if it has a header, a channel with that id and an image.
LWO2TextureBlock* LWO2NextImageBlock(LWO2SurfaceChunks* surface, int32_t channelId, uint32_t& from) {
    for (; from < surface->blockCount; ++from) {
        LWO2TextureBlock* b = &surface->blocks[from];
        if (b->header && b->header->channel && b->header->channel->channelId == channelId && b->image) {
            // The return skips the loop's own increment; without this one the next call would find
            // the same block again.
            ++from;
            return b;
        }
    }
    return nullptr;
}

// n counts matches from zero: with n = 1 the first match lowers it to 0 and the second is
// returned. Null when there are fewer matches.
LWO2TextureBlock* LWO2FindImageBlock(LWObjectContext*, LWO2SurfaceChunks* surface, int32_t channelId, int32_t n) {
    uint32_t from = 0;
    for (LWO2TextureBlock* b; (b = LWO2NextImageBlock(surface, channelId, from));)
        if (n-- == 0) return b;
    return nullptr;
}

LWO2SurfaceChunks* LWO2SurfParse(LWObjectContext* ctx, int32_t size, const void* body, LWO2SurfaceChunks* record) {
    // A null record asks for a new one from calloc, which the caller then has to free;
    // LWO2SurfFree empties a record but does not free it.
    if (!record) record = static_cast<LWO2SurfaceChunks*>(calloc(1, sizeof(LWO2SurfaceChunks)));
    if (!record) return nullptr;
    // A record passed in is overwritten without being released, so one that still holds parts must
    // go through LWO2SurfFree first.
    memset(record, 0, sizeof *record);
    LWMemCursor c;
    // A null body or a size of zero or less gives an empty cursor, and the result is a record
    // without parts, not null.
    LWMemInit(&c, const_cast<void*>(body), body && size > 0 ? size : 0);
    LWWalkSubChunksWithin(ctx, &c, c.limit, kSurfaceMessages, [&](uint32_t id, uint16_t chunkSize, LWMemCursor* m) {
        const int32_t before = m->consumed;
        if (id == Id("BLOK")) {
            LWO2BlockParse(ctx, record, chunkSize, m);
            return true;
        }
        if (id == Id("CMNT")) {
            // The body is the text, whatever its end; a longer one is cut at a character boundary.
            Release(record->comment);
            if (LWO2Text* t = LWFreshPart(record->comment)) {
                char bytes[LW_NAME_SIZE];
                // Takes no more than the local buffer holds; the rest of a longer body is skipped
                // below, so the cursor still ends up at the end of the sub-chunk.
                const int32_t n = chunkSize < LW_NAME_SIZE ? int32_t(chunkSize) : LW_NAME_SIZE;
                LWMemReadBytes(bytes, n, m);
                LWTextCopyN(t->text, sizeof t->text, bytes, size_t(n));
                LWMemSkip(chunkSize - n, m);
                t->size = chunkSize;
            }
            return true;
        }
        // Joins both lists for parsing, so a part is accepted wherever it stands relative to the
        // blocks; the split matters only for packing and dumping.
        auto visit = [&](auto f) {
            SurfacePartsBeforeBlocks(record, f);
            SurfacePartsAfterBlocks(record, f);
        };
        if (!ParseById(visit, id, chunkSize, m)) return false;
        // The option words keep their first U2 and drop the rest silently.
        if (id == Id("RFOP") || id == Id("SIDE") || id == Id("TROP")) LWMemSkip(chunkSize - (m->consumed - before), m);
        return true;
    });
    // Replaces the declared sizes of parts and blocks with computed ones. The two totals in the
    // log may differ, for example when the file held unknown sub-chunks or a short LINE body.
    const int32_t computed = LWO2SurfSize(ctx, record);
    if (ctx) ctx->ops.LogPrintf(ctx, "***  SURFACE SIZE (%d / %d)  ***\n", size, computed);
    return record;
}

int32_t LWO2SurfSize(LWObjectContext* ctx, LWO2SurfaceChunks* record) {
    int32_t total = 0;
    // Sizing is not read-only: it stores each part's size, which is what PackPart writes later.
    auto add = [&](uint32_t, auto* part) { total += SizePart<true>(part); };
    SurfacePartsBeforeBlocks(record, add);
    SurfacePartsAfterBlocks(record, add);
    for (uint16_t i = 0; i < record->blockCount; ++i) total += 6 + LWO2BlockSize(ctx, &record->blocks[i]);
    return total;
}

int32_t LWO2SurfPack(LWObjectContext* ctx, void* buffer, LWO2SurfaceChunks* record) {
    // Must come before any packing, since it sets the sizes that the heads are written from. The
    // buffer has to hold this many bytes, which a caller can learn beforehand from LWO2SurfSize.
    const int32_t total = LWO2SurfSize(ctx, record);
    LWMemCursor c;
    LWMemInit(&c, buffer, buffer ? total : 0);
    auto pack = [&](uint32_t id, auto* part) { PackPart(id, part, &c); };
    SurfacePartsBeforeBlocks(record, pack);
    // Blocks go between the two groups of surface parts; LWO2SurfSize adds them last, which makes
    // no difference to a sum.
    for (uint16_t i = 0; i < record->blockCount; ++i) LWO2BlockPack(ctx, &record->blocks[i], &c);
    SurfacePartsAfterBlocks(record, pack);
    // Compares the bytes counted by the cursor with the measured total, which exposes a part whose
    // BodySize and Write disagree.
    if (c.consumed != total && ctx) ctx->ops.LogPrintf(ctx, "??? ChunkBuff PACK ERROR %d / %d\n", total, c.consumed);
    return total;
}

void LWO2SurfFree(LWObjectContext*, LWO2SurfaceChunks* record) {
    if (!record) return;
    auto release = [](uint32_t, auto*& part) { Release(part); };
    SurfacePartsBeforeBlocks(record, release);
    SurfacePartsAfterBlocks(record, release);
    // Each block's contents have to go before the array, which holds the only pointers to them.
    for (uint16_t i = 0; i < record->blockCount; ++i) FreeBlock(&record->blocks[i]);
    free(record->blocks);
    // Clearing the pointers and the count leaves an empty record that can be parsed into or passed
    // here again.
    memset(record, 0, sizeof *record);
}

namespace {

// Value texts of the part shapes in a dump.
void Print(const LWO2Colour* r, FILE* out) {
    LWPrintf(out, "<%f,%f,%f> <%d>\n", double(r->colour[0]), double(r->colour[1]), double(r->colour[2]), r->envelope);
}
void Print(const LWO2ValueEnvelope* r, FILE* out) { LWPrintf(out, "<%f> <%d>\n", double(r->value), r->envelope); }
void Print(const LWO2Value* r, FILE* out) { LWPrintf(out, "<%f>\n", double(r->value)); }
void Print(const LWO2Short* r, FILE* out) { LWPrintf(out, "<%d>\n", r->value); }
void Print(const LWO2Index* r, FILE* out) { LWPrintf(out, "<%d>\n", r->index); }
void Print(const LWO2Glow* r, FILE* out) {
    LWPrintf(out, "<%d> <%f> <%d> <%f> <%d>\n", r->type, double(r->intensity), r->intensityEnvelope, double(r->glowSize),
             r->sizeEnvelope);
}
void Print(const LWO2Line* r, FILE* out) {
    LWPrintf(out, "<%d> <%f> <%d> <%f,%f,%f> <%d>\n", r->flags, double(r->width), r->widthEnvelope, double(r->colour[0]),
             double(r->colour[1]), double(r->colour[2]), r->colourEnvelope);
}
void Print(const LWO2Alpha* r, FILE* out) { LWPrintf(out, "<%d> <%f>\n", r->mode, double(r->value)); }
void Print(const LWO2Text* r, FILE* out) { LWPrintf(out, "<%s>\n", r->text); }
void Print(const LWO2VertexColour* r, FILE* out) {
    // Room for the four characters of the id and a terminator.
    char type[5];
    LWPrintf(out, "<%f> <%d> <%s> <%s>\n", double(r->intensity), r->envelope, LWIdToText(uint32_t(r->mapType), type),
             r->mapName);
}
void Print(const LWO2Opacity* r, FILE* out) {
    LWPrintf(out, "<%d> <%f> <%d>\n", r->opacityType, double(r->opacity), r->envelope);
}
void Print(const LWO2Channel* r, FILE* out) {
    char text[5];
    LWPrintf(out, "<%s>\n", LWIdToText(uint32_t(r->channelId), text));
}
void Print(const LWO2Falloff* r, FILE* out) {
    LWPrintf(out, "<%d> <%f,%f,%f> <%d>\n", r->falloffType, double(r->vector[0]), double(r->vector[1]),
             double(r->vector[2]), r->envelope);
}
void Print(const LWO2Wrap* r, FILE* out) { LWPrintf(out, "<%d> <%d>\n", r->widthWrap, r->heightWrap); }
void Print(const LWO2Antialiasing* r, FILE* out) { LWPrintf(out, "<%d> <%f>\n", r->aaFlags, double(r->strength)); }
// DumpPart returns before printing this shape, but its test is made at run time, so the call to
// Print is still compiled for it and needs an overload.
void Print(const LWO2Sticky*, FILE*) {}
void Print(const LWO2Values* r, FILE* out) {
    for (uint16_t i = 0; i < r->valueCount; ++i) LWPrintf(out, "<%f> ", double(r->values[i]));
    LWPrintf(out, "\n");
}
template <typename Part>
void PrintParameters(const Part* r, const char* format, FILE* out) {
    LWPrintf(out, "<%d>\n", r->paramCount);
    // The count is passed as zero when there is no array, so nothing is read through a null
    // pointer.
    LWPrintRows(out, format, r->params, r->params ? r->paramCount : 0);
    LWPrintf(out, "\n");
}
void Print(const LWO2FloatParameters* r, FILE* out) { PrintParameters(r, "%f", out); }
void Print(const LWO2IntegerParameters* r, FILE* out) { PrintParameters(r, "%d", out); }
void Print(const LWO2EnvelopeParameters* r, FILE* out) { PrintParameters(r, "%d", out); }
void Print(const LWO2Function* r, FILE* out) {
    LWPrintf(out, "<%s>\n", r->functionName);
    LWPrintBytes(out, r->data, r->data ? r->dataSize : 0);
}

template <typename T>
void DumpPart(const char* indent, uint32_t id, const T* part, FILE* out) {
    if (!part || std::is_same_v<T, LWO2Sticky>) return;
    // The size printed is the stored one: computed after LWO2SurfParse or a sizing call, declared
    // if only a block, map or header was parsed.
    LWDumpPrefix(out, indent, id, part->size);
    Print(part, out);
}

// The surface's parts in dump order, which is not the packing order; blocks come between the two groups.
template <typename F>
void SurfacePartsDumpedBeforeBlocks(LWO2SurfaceChunks* s, F f) {
    f(Id("COLR"), s->colour);
    f(Id("DIFF"), s->diffuse);
    f(Id("LUMI"), s->luminosity);
    f(Id("SPEC"), s->specular);
    f(Id("REFL"), s->reflection);
    f(Id("TRAN"), s->transparency);
    f(Id("TRNL"), s->translucency);
    f(Id("GLOS"), s->glossiness);
    f(Id("SHRP"), s->sharpness);
    f(Id("BUMP"), s->bump);
    f(Id("SIDE"), s->sidedness);
    f(Id("SMAN"), s->smoothing);
    f(Id("RFOP"), s->reflectionOptions);
    f(Id("RIMG"), s->reflectionImage);
    f(Id("RSAN"), s->reflectionSeam);
    f(Id("TROP"), s->transparencyOptions);
    f(Id("TIMG"), s->refractionImage);
    f(Id("TSAN"), s->refractionSeam);
    f(Id("RIND"), s->refractionIndex);
    f(Id("CLRH"), s->colourHighlights);
    f(Id("CLRF"), s->colourFilter);
    f(Id("ADTR"), s->additiveTransparency);
    f(Id("GLOW"), s->glow);
    f(Id("LINE"), s->line);
    f(Id("LCOL"), s->lineColour);
    f(Id("LSIZ"), s->lineSize);
    f(Id("AVAL"), s->alphaValue);
    f(Id("GVAL"), s->glowValue);
    f(Id("ALPH"), s->alphaMode);
}

} // namespace

void LWO2BlockHeaderDump(LWObjectContext*, const LWO2BlockHeader* header, int32_t headerType, FILE* out) {
    char text[5];
    LWPrintf(out, "\t[%s] (%d) <%s>\n", LWIdToText(uint32_t(headerType), text), header->size, header->ordinal);
    HeaderParts(const_cast<LWO2BlockHeader*>(header), [&](uint32_t id, auto* part) { DumpPart("\t\t", id, part, out); });
}

void LWO2TMapDump(LWObjectContext*, const LWO2TextureMap* map, FILE* out) {
    LWPrintf(out, "\t[TMAP] (%d)\n", map->size);
    auto dump = [&](uint32_t id, auto* part) { DumpPart("\t\t", id, part, out); };
    // Writes out the order by hand, because here OREF comes before FALL while MapParts packs them
    // the other way round.
    dump(Id("CNTR"), map->centre);
    dump(Id("SIZE"), map->scale);
    dump(Id("ROTA"), map->rotation);
    dump(Id("OREF"), map->objectReference);
    dump(Id("FALL"), map->falloff);
    dump(Id("CSYS"), map->coordinateSystem);
}

void LWO2BlockDump(LWObjectContext* ctx, const LWO2TextureBlock* block, FILE* out) {
    LWPrintf(out, "[BLOK] (%d)\n", block->size);
    if (block->header) LWO2BlockHeaderDump(ctx, block->header, block->headerType, out);
    // The texture map is printed after the block's FLAG, which the packing order puts later.
    BlockParts(const_cast<LWO2TextureBlock*>(block), [&](uint32_t id, auto* part) {
        DumpPart("\t", id, part, out);
        // BlockParts calls the visitor even when the FLAG slot is null, so the map is printed at
        // this point whether or not the block has that part.
        if (id == Id("FLAG") && block->textureMap) LWO2TMapDump(ctx, block->textureMap, out);
    });
}

void LWO2SurfDump(LWObjectContext* ctx, const LWO2SurfaceChunks* record, FILE* out) {
    // The cast only satisfies the visitor lists; nothing is changed, so the dump shows the sizes
    // from the last parse or sizing.
    auto* s = const_cast<LWO2SurfaceChunks*>(record);
    auto dump = [&](uint32_t id, auto* part) { DumpPart("", id, part, out); };
    SurfacePartsDumpedBeforeBlocks(s, dump);
    for (uint16_t i = 0; i < s->blockCount; ++i) LWO2BlockDump(ctx, &s->blocks[i], out);
    SurfacePartsAfterBlocks(s, dump);
}
