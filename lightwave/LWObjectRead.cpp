/*
 * Loads LightWave objects, LWO2 or LWOB, from a path or an open stream into an object context.
 * OpenForm checks the header, NextChunk reads one chunk whole into memory, and a handler decodes
 * it through the chunk's cursor and stores the result through the operations in ctx->ops. Failures
 * travel in ctx->error and the memory budget in the context's budget fields. Handlers work on the
 * current layer and polygon kind, so the order of chunks matters. When the chunks are done the
 * loaders link tags, surfaces and images, and the opening functions then run the requested
 * post-processing.
 */
#include "lightwave/LWObjectRead.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWClip.h"
#include "lightwave/LWFile.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/LWTexCoord.h"
#include "lightwave/LWText.h"

namespace {

// The array length is 5 because a four-letter literal carries its terminating NUL. Being
// constexpr, the result can serve as a case label in the loaders' switches.
constexpr uint32_t Id(const char (&t)[5]) { return LWId(t[0], t[1], t[2], t[3]); }

// One chunk of a FORM: its id and its body, read whole, so that every handler keeps to the declared size
// and the next chunk starts where the size says.
struct Chunk {
    uint32_t id;
    char text[5];
    std::vector<uint8_t> body;
    // Set up over body after each resize, so it belongs to the current chunk alone and must not be
    // used once NextChunk has refilled body.
    LWMemCursor cursor;
    int32_t Size() const { return int32_t(body.size()); }
    // Callers that pass this on as a byte count clamp it at 0 first.
    int32_t Left() const { return cursor.limit - cursor.consumed; }
};

// The FORM being walked: its stream, the bytes of the form body left, and the bytes the stream still holds.
struct Form {
    LWFileCursor file;
    // What the FORM's own size field still promises, as against streamLeft, which is measured from
    // the stream and is -1 when it can't be measured.
    int64_t left = 0;
    int64_t streamLeft = 0;
};

// Measures by seeking to the end and back to where it was. A stream that can't tell its position
// or seek gives -1, which turns off the size check in NextChunk instead of failing the load.
int64_t StreamLeft(FILE* stream) {
    const long at = ftell(stream);
    if (at < 0 || fseek(stream, 0, SEEK_END) != 0) return -1;
    const long end = ftell(stream);
    fseek(stream, at, SEEK_SET);
    return end < at ? 0 : int64_t(end - at);
}

// Opens the FORM: 4 when it is no FORM of the type, 5 when it ends early.
int32_t OpenForm(LWObjectContext* ctx, FILE* stream, const char* name, uint32_t type, Form& form) {
    ctx->error = LW_OK;
    LWFileInit(&form.file, stream);
    LWTextCopy(ctx->name, sizeof ctx->name, name);
    char text[5];
    uint32_t size = 0;
    LWFileReadID4(text, &form.file);
    if (form.file.ended) return ctx->error = LW_ERROR_FILE_READ;
    if (LWId(text[0], text[1], text[2], text[3]) != Id("FORM")) return ctx->error = LW_ERROR_UNKNOWN_TYPE;
    LWFileReadU4(&size, 1, &form.file);
    LWFileReadID4(text, &form.file);
    if (form.file.ended) return ctx->error = LW_ERROR_FILE_READ;
    if (LWId(text[0], text[1], text[2], text[3]) != type) return ctx->error = LW_ERROR_UNKNOWN_TYPE;
    // The FORM's size counts the type id, which has been read by now: a size of 100 leaves 96
    // bytes of chunks.
    form.left = int64_t(size) - 4;
    // Measured after the 12 header bytes, so that it counts from the first chunk just as form.left
    // does.
    form.streamLeft = StreamLeft(stream);
    ctx->budgetUsed = 0;
    ctx->budgetRefused = false;
    // The limit starts from a fixed allowance and the share of the 12 header bytes; NextChunk
    // raises it by the share of each chunk it has read.
    ctx->budgetLimit = LW_READ_MEMORY_FIXED + LW_READ_MEMORY_PER_BYTE * 12;
    return LW_OK;
}

// Ends the read's budget when the read ends, however it ends.
struct BudgetScope {
    // Declared right after OpenForm succeeds, since that sets the limit; the destructor then
    // covers the early returns of the loaders too.
    LWObjectContext* ctx;
    ~BudgetScope() { ctx->budgetLimit = 0; }
};

// The next chunk: false at the end of the form; a header cut short gives 5, a body past the end of the
// stream 7 (its size is not allocated).
bool NextChunk(LWObjectContext* ctx, Form& form, Chunk& chunk) {
    // Below zero is an end as well: a chunk that runs past the FORM's declared size, but not past
    // the stream, is still read and leaves this negative.
    if (form.left <= 0) return false;
    uint32_t size = 0;
    LWFileReadID4(chunk.text, &form.file);
    LWFileReadU4(&size, 1, &form.file);
    // One test after both reads is enough, as a header cut short in the id or in the size leaves
    // the stream marked as ended.
    if (form.file.ended) {
        ctx->error = LW_ERROR_FILE_READ;
        return false;
    }
    chunk.id = LWId(chunk.text[0], chunk.text[1], chunk.text[2], chunk.text[3]);
    form.left -= 8;
    if (form.streamLeft >= 0) form.streamLeft -= 8;
    // Checked before the resize, so a false size costs no memory. With 20 bytes left in the
    // stream, a chunk claiming 1000 has 12 after its header and is refused. The INT32_MAX bound is
    // needed because Size() and the cursor count in int32_t.
    if (size > INT32_MAX || (form.streamLeft >= 0 && int64_t(size) > form.streamLeft)) {
        ctx->ops.LogPrintf(ctx, "??? %s [%u] past the end of the file\n", chunk.text, size);
        ctx->error = LW_ERROR_BAD_FORMAT;
        return false;
    }
    chunk.body.resize(size);
    if (size > 0 && LWFileReadBytes(chunk.body.data(), int32_t(size), &form.file) < int32_t(size)) {
        ctx->error = LW_ERROR_FILE_READ;
        return false;
    }
    form.left -= int64_t(size);
    if (form.streamLeft >= 0) form.streamLeft -= int64_t(size);
    // Raised only once the body has arrived, which ties the memory a read may take to bytes really
    // present: a body of 100 bytes adds the share of 108.
    ctx->budgetLimit += LW_READ_MEMORY_PER_BYTE * (8 + int64_t(size));
    LWMemInit(&chunk.cursor, chunk.body.data(), int32_t(size));
    return true;
}

// Layer-bound chunks before any layer get one.
LWLayer* CurrentLayer(LWObjectContext* ctx) {
    if (!ctx->currentLayer) ctx->ops.LayerAdd(ctx, "");
    return ctx->currentLayer;
}

// Three 4-byte floats make a point, so a chunk of 40 bytes gives 3 points and its last 4 bytes are
// ignored. LWPointArrayReserve empties the layer's list first, so a second chunk in the same layer
// replaces the points instead of adding to them.
void ReadPoints(LWObjectContext* ctx, Chunk& c) {
    if (!CurrentLayer(ctx)) return;
    const int32_t n = c.Size() / 12;
    if (LWPointArrayReserve(ctx, n) != LW_OK) return;
    for (int32_t i = 0; i < n; ++i) {
        float v[3];
        LWMemReadVEC12(v, 1, &c.cursor);
        const double p[3] = {v[0], v[1], v[2]};
        ctx->ops.PointAdd(ctx, p);
    }
}

// A chunk that was not used up exactly is reported in the log alone; ctx->error stays as it is and
// the load goes on.
void LogMismatch(LWObjectContext* ctx, const Chunk& c) {
    if (c.cursor.consumed != c.Size()) ctx->ops.LogPrintf(ctx, "??? %d != %d\n", c.cursor.consumed, c.Size());
}

void ReadLayer(LWObjectContext* ctx, Chunk& c) {
    uint16_t number = 0, flags = 0;
    float pivot[3];
    char name[LW_NAME_SIZE];
    LWMemReadU2(&number, 1, &c.cursor);
    LWMemReadU2(&flags, 1, &c.cursor);
    LWMemReadVEC12(pivot, 1, &c.cursor);
    LWMemReadS0(name, sizeof name, &c.cursor);
    LWLayer* layer = ctx->ops.LayerAdd(ctx, name);
    if (!layer) {
        ctx->error = LW_ERROR_MEMORY;
        return;
    }
    layer->number = number;
    layer->flags = flags;
    // This call names no layer: it relies on LayerAdd having made the new layer current, as
    // CurrentLayer does too.
    ctx->ops.LayerSetPivot(ctx, pivot[0], pivot[1], pivot[2]);
    // The parent field is optional. It is taken when exactly two bytes remain; otherwise the layer
    // keeps the parent that LayerAdd gave it.
    if (c.Left() == 2) {
        uint16_t parent = 0;
        LWMemReadU2(&parent, 1, &c.cursor);
        layer->parent = parent;
    }
}

void ReadBounds(LWObjectContext* ctx, Chunk& c) {
    LWLayer* layer = CurrentLayer(ctx);
    if (!layer) return;
    float v[6];
    LWMemReadVEC12(v, 2, &c.cursor);
    // The two vectors lie one after the other: v[1] is the lower y bound and v[4] the upper one.
    for (int i = 0; i < 3; ++i) {
        layer->boundsMin[i] = v[i];
        layer->boundsMax[i] = v[3 + i];
    }
}

void ReadPolygons(LWObjectContext* ctx, Chunk& c) {
    if (!CurrentLayer(ctx)) return;
    char type[5];
    LWMemReadID4(type, &c.cursor);
    // Must come before the reserve and the adds, which work on the currently selected polygon
    // list.
    ctx->ops.LayerSelectPolygonKind(ctx, LWId(type[0], type[1], type[2], type[3]));
    // Twice the points, but never more than the chunk can hold (a polygon takes 2 bytes at least).
    const int64_t wanted = 2 * int64_t(ctx->ops.PointCount(ctx));
    // With 100 points and 50 bytes left this asks for min(200, 25) = 25 polygons, so a file with
    // many points and few polygons does not cause a large allocation.
    LWPolygonArrayReserve(ctx, int32_t(std::min<int64_t>(wanted, c.Left() / 2)));
    std::vector<int32_t> points;
    while (c.Left() > 0) {
        uint16_t word = 0;
        LWMemReadU2(&word, 1, &c.cursor);
        // The low 10 bits hold the vertex count, at most 1023, and the upper 6 the flags: 0x0804
        // is a polygon of 4 vertices with flags 2.
        const int32_t count = word & 0x3FF;
        points.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) LWMemReadVX(&points[size_t(i)], &c.cursor);
        // Tested before the add, so a polygon read in part is not stored. Those before it stay,
        // and the error code is not set.
        if (c.cursor.overrun) {
            ctx->ops.LogPrintf(ctx, "??? polygon past the end of its chunk\n");
            break;
        }
        // No surface name is given here; LWPTagBindTags fills it in from the SURF tag table once
        // the whole file has been read.
        const int32_t index = ctx->ops.PolygonAdd(ctx, count, points.data(), nullptr);
        if (index < 0) {
            ctx->error = LW_ERROR_MEMORY;
            break;
        }
        ctx->ops.PolygonGet(ctx, index)->flags = uint16_t(word >> 10);
    }
    LogMismatch(ctx, c);
    ctx->ops.LayerStorePolygonKind(ctx);
}

// The table belongs to the polygon kind selected last and is sized by its polygon count, so the
// chunk has to follow its polygons. Tags are looked up at once, so the tag names must have been
// read as well.
void ReadPolygonTags(LWObjectContext* ctx, Chunk& c) {
    if (!CurrentLayer(ctx)) return;
    char type[5];
    LWMemReadID4(type, &c.cursor);
    LWPTag* table = LWPTagTablePrepare(ctx, LWId(type[0], type[1], type[2], type[3]), ctx->ops.PolygonCount(ctx));
    if (!table) return;
    int32_t skipped = 0;
    while (c.Left() > 0) {
        int32_t polygon = 0;
        uint16_t tag = 0;
        LWMemReadVX(&polygon, &c.cursor);
        LWMemReadU2(&tag, 1, &c.cursor);
        if (c.cursor.overrun) break;
        // Entries past the polygons or the table, and tags that name no tag, have no place to go.
        if (polygon >= table->capacity || !ctx->ops.TagGet(ctx, tag)) {
            ++skipped;
            continue;
        }
        // A polygon an earlier chunk of the type tagged takes the later tag.
        if (const int32_t entry = table->indexByPolygon[polygon]; entry >= 0) {
            table->tags[entry] = tag;
            continue;
        }
        if (table->count >= table->capacity) {
            ++skipped;
            continue;
        }
        table->polygons[table->count] = polygon;
        table->tags[table->count] = tag;
        // Keeps the two directions in step: for a tagged polygon p, polygons[indexByPolygon[p]] is
        // p. The value stored is count before it is raised.
        table->indexByPolygon[polygon] = table->count;
        ++table->count;
    }
    if (skipped) ctx->ops.LogPrintf(ctx, "??? PTAG %s: %d entries skipped\n", type, skipped);
    LogMismatch(ctx, c);
    ctx->ops.LayerStorePolygonKind(ctx);
}

// VMAP (discontinuous false) and VMAD.
void ReadMap(LWObjectContext* ctx, Chunk& c, bool discontinuous) {
    if (!CurrentLayer(ctx)) return;
    char type[5];
    LWMemReadID4(type, &c.cursor);
    const uint32_t t = LWId(type[0], type[1], type[2], type[3]);
    // Entries of this type are not kept. Skipping the rest of the body leaves the cursor at its
    // end.
    if (!discontinuous && t == Id("PICK")) {
        LWMemSkip(c.Left(), &c.cursor);
        return;
    }
    uint16_t dimension = 0;
    char name[LW_NAME_SIZE];
    LWMemReadU2(&dimension, 1, &c.cursor);
    LWMemReadS0(name, sizeof name, &c.cursor);
    // A map is stored densely over the layer's points: its size must stay in proportion to what the file
    // holds (the points' 12 bytes each and this chunk).
    const int64_t points = ctx->ops.PointCount(ctx);
    // Four bytes per value over the points plus one growth step, in 64 bits so that the product
    // can't overflow. For 1000 points, dimension 2 and a 5000-byte chunk this is 16192 against a
    // limit of 1320576, which passes. Dimension 1000 with no points and a 100-byte chunk gives
    // 4096000 against 1050176 and is refused.
    const int64_t dense = int64_t(dimension) * 4 * (points + LW_ELEMENT_STEP);
    if (dense > 16 * (12 * points + c.Size()) + (int64_t(1) << 20)) {
        ctx->ops.LogPrintf(ctx, "??? %s %s of dimension %d\n", c.text, name, dimension);
        ctx->error = LW_ERROR_BAD_FORMAT;
        return;
    }
    const int32_t map = discontinuous ? ctx->ops.VMadAdd(ctx, t, name, dimension) : ctx->ops.VMapAdd(ctx, t, name, dimension);
    if (map < 0) {
        ctx->error = LW_ERROR_MEMORY;
        return;
    }
    std::vector<float> values(dimension);
    int32_t skipped = 0;
    while (c.Left() > 0) {
        int32_t point = 0, polygon = 0;
        LWMemReadVX(&point, &c.cursor);
        // A discontinuous entry has a polygon index between the point and the values; missing it
        // would shift everything read after it.
        if (discontinuous) LWMemReadVX(&polygon, &c.cursor);
        LWMemReadValues4(values.data(), dimension, &c.cursor);
        if (c.cursor.overrun) break;
        const int32_t r = discontinuous ? ctx->ops.VMadSet(ctx, map, point, polygon, values.data())
                                        : ctx->ops.VMapSet(ctx, map, point, values.data());
        // These two errors end the chunk at once. Other failures cost just the one entry, which is
        // counted and logged at the end.
        if (r == LW_ERROR_MEMORY || r == LW_ERROR_BAD_FORMAT) return;
        if (r != LW_OK) ++skipped;
    }
    if (skipped) ctx->ops.LogPrintf(ctx, "??? %s %s: %d entries skipped\n", c.text, name, skipped);
    LogMismatch(ctx, c);
}

// File order must be kept, because polygon tag entries refer to a tag by its number. Tags go in
// with type 0 and get their type from the tables in LWPTagBindTags.
void ReadTags(LWObjectContext* ctx, Chunk& c) {
    while (c.Left() > 0) {
        char text[LW_NAME_SIZE];
        LWMemReadS0(text, sizeof text, &c.cursor);
        if (ctx->ops.TagAdd(ctx, text, 0) < 0) ctx->error = LW_ERROR_MEMORY;
    }
}

// Points into the chunk's body, which the next NextChunk overwrites, so whoever keeps these bytes
// must copy them. Callers ask for it only when bytes are left and pass null with a length of 0
// otherwise.
const uint8_t* Rest(const Chunk& c) { return c.body.data() + c.cursor.consumed; }

void ReadSurface2(LWObjectContext* ctx, Chunk& c) {
    char name[LW_NAME_SIZE], source[LW_NAME_SIZE];
    LWMemReadS0(name, sizeof name, &c.cursor);
    // Read to bring the cursor to the start of the surface's data, which is what Rest hands on
    // below.
    LWMemReadS0(source, sizeof source, &c.cursor);
    if (!ctx->ops.SurfaceAdd(ctx, name)) {
        ctx->error = LW_ERROR_MEMORY;
        return;
    }
    const int32_t left = std::max(0, c.Left());
    if (ctx->ops.SurfaceSetData(ctx, name, left, left ? Rest(c) : nullptr) == LW_ERROR_MEMORY) ctx->error = LW_ERROR_MEMORY;
}

void ReadClip(LWObjectContext* ctx, Chunk& c) {
    uint32_t index = 0;
    LWMemReadU4(&index, 1, &c.cursor);
    // The index on file and the place in the list are different numbers: the calls below take the
    // position that ClipAdd returns.
    const int32_t position = ctx->ops.ClipAdd(ctx, int32_t(index));
    if (position < 0) {
        ctx->error = LW_ERROR_MEMORY;
        return;
    }
    const int32_t left = std::max(0, c.Left());
    ctx->ops.ClipSetData(ctx, position, left, left ? Rest(c) : nullptr);
    LWClipRefreshName(ctx, position);
}

void ReadEnvelope(LWObjectContext* ctx, Chunk& c) {
    uint16_t index = 0;
    LWMemReadU2(&index, 1, &c.cursor);
    // As with clips, the data is set by the returned position and not by the index on file, which
    // takes two bytes here.
    const int32_t position = ctx->ops.EnvelopeAdd(ctx, index);
    if (position < 0) {
        ctx->error = LW_ERROR_MEMORY;
        return;
    }
    const int32_t left = std::max(0, c.Left());
    ctx->ops.EnvelopeSetData(ctx, position, left, left ? Rest(c) : nullptr);
}

// The surface names of an LWOB "SRFS" chunk, numbered from 1 on file.
using SurfaceList = std::vector<const char*>;

// Number 1 is the first name. Zero, negative numbers and numbers past the list give null, so the
// polygon is added without a surface name.
const char* SurfaceName(const SurfaceList& list, int32_t number) {
    return number >= 1 && number <= int32_t(list.size()) ? list[size_t(number - 1)] : nullptr;
}

// Takes the whole body as 16-bit words and drops an odd last byte. It must be the first read of
// the chunk, since the word count comes from the full size and not from what is left.
std::vector<uint16_t> Words(Chunk& c) {
    std::vector<uint16_t> words(size_t(c.Size() / 2));
    LWMemReadU2(words.data(), int32_t(words.size()), &c.cursor);
    return words;
}

// The most corners an LWOB polygon's signed count can give.
constexpr int32_t kLWOBMostCorners = 32767;

// LWOB polygons (FACE or PTCH): vertex count, points, surface number; a negative number is followed by a
// count of detail polygons, which are read as ordinary ones; a number above the surfaces is one more point,
// up to the format's count of corners.
void ReadLWOBPolygons(LWObjectContext* ctx, Chunk& c, uint32_t kind, const SurfaceList& list) {
    // The number after a polygon's points can only be told from a further point by comparing it
    // with the surface count, so the surface list has to be read before the polygons.
    if (ctx->surfaceCount == 0) {
        ctx->error = LW_ERROR_BAD_FORMAT;
        return;
    }
    ctx->ops.LayerSelectPolygonKind(ctx, kind);
    const std::vector<uint16_t> w = Words(c);
    const int32_t n = int32_t(w.size());
    // The shortest polygon takes two words, a count of 0 and a surface, so n / 2 is the most this
    // chunk can add.
    LWPolygonArrayReserve(ctx, n / 2);
    std::vector<int32_t> points;
    for (int32_t j = 0; j < n;) {
        int32_t k = int16_t(w[size_t(j)]);
        // Index of the surface word, in 64 bits so that the sum can't overflow. For the words 3 0
        // 1 2 1, j is 0, k is 3 and i is 4: three points, then surface 1, and the next polygon
        // would start at 5.
        int64_t i = int64_t(j) + k + 1;
        if (k < 0 || i >= n) {
            ctx->error = LW_ERROR_BAD_FORMAT;
            break;
        }
        int32_t surface = int16_t(w[size_t(i)]);
        if (surface < 0) {
            surface = -surface;
            // Steps onto the detail count, whose value is not needed. In 3 0 1 2 -1 1 the surface
            // is 1, i becomes 5, and the detail polygon starts at word 6 like any other.
            ++i;
        } else {
            // With 2 surfaces, the words 3 0 1 2 9 1 read as four points: 9 is above 2, so k grows
            // to 4, the next word gives surface 1, and the points are 0 1 2 9.
            while (surface > ctx->surfaceCount && i + 1 < n && k < kLWOBMostCorners) {
                ++k;
                surface = int16_t(w[size_t(++i)]);
            }
            // No valid surface number turned up; moving i to the end makes the test below report
            // the format error.
            if (surface > ctx->surfaceCount) i = n;
        }
        if (i >= n) {
            ctx->error = LW_ERROR_BAD_FORMAT;
            break;
        }
        points.assign(w.begin() + j + 1, w.begin() + j + 1 + k);
        if (ctx->ops.PolygonAdd(ctx, k, points.data(), SurfaceName(list, surface)) < 0) {
            ctx->error = LW_ERROR_MEMORY;
            break;
        }
        j = int32_t(i) + 1;
    }
    ctx->ops.LayerStorePolygonKind(ctx);
}

void ReadCurves(LWObjectContext* ctx, Chunk& c, const SurfaceList& list) {
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_CURV);
    const std::vector<uint16_t> w = Words(c);
    const int32_t n = int32_t(w.size());
    std::vector<int32_t> points;
    for (int32_t j = 0; j < n;) {
        const int32_t k = w[size_t(j)];
        // A curve takes k + 3 words: count, points, surface and flags. The test makes sure that
        // the last of them exists: with j = 0 and k = 4 the surface is word 5, the flags word 6,
        // and the next curve starts at 7.
        if (int64_t(j) + k + 2 >= n) {
            ctx->error = LW_ERROR_BAD_FORMAT;
            break;
        }
        points.assign(w.begin() + j + 1, w.begin() + j + 1 + k);
        const int32_t index = ctx->ops.PolygonAdd(ctx, k, points.data(), SurfaceName(list, int16_t(w[size_t(j + k + 1)])));
        if (index < 0) {
            ctx->error = LW_ERROR_MEMORY;
            break;
        }
        ctx->ops.PolygonGet(ctx, index)->flags = w[size_t(j + k + 2)];
        j += k + 3;
    }
    ctx->ops.LayerStorePolygonKind(ctx);
}

void ReadSurfaceB(LWObjectContext* ctx, Chunk& c) {
    char name[LW_NAME_SIZE];
    LWMemReadS0(name, sizeof name, &c.cursor);
    // Data for a surface that is not in the context yet is passed over without an error.
    if (!ctx->ops.SurfaceFind(ctx, name)) return;
    const int32_t left = std::max(0, c.Left());
    if (ctx->ops.SurfaceSetData(ctx, name, left, left ? Rest(c) : nullptr) == LW_ERROR_MEMORY) ctx->error = LW_ERROR_MEMORY;
}

// The images that LWOB surfaces name become clips.
void RegisterImages(LWObjectContext* ctx, const SurfaceList& list) {
    for (const char* name : list) {
        const LWSurface* surface = ctx->ops.SurfaceFind(ctx, name);
        if (!surface) continue;
        LWOBSurfaceChunks s;
        LWOBSurfParse(ctx, surface->dataSize, surface->data, &s);
        if (s.reflectionImageRef) LWClipAddFromImage(ctx, s.reflectionImageRef);
        for (uint16_t i = 0; i < s.textureCount; ++i) {
            if (s.textures[i].textureImageRef) LWClipAddFromImage(ctx, s.textures[i].textureImageRef);
            if (s.textures[i].alphaImageRef) LWClipAddFromImage(ctx, s.textures[i].alphaImageRef);
        }
        // Released after the image references have been used, because they are taken from this
        // parse result.
        LWOBSurfFree(ctx, &s);
    }
}

template <typename Load>
int32_t LoadPath(LWObjectContext* ctx, const char* path, Load load) {
    ctx->error = LW_OK;
    FILE* stream = LWFileOpen(path, "rb");
    if (!stream) {
        // The path is kept as detail for the one failure that happens before any loader runs. Once
        // the file is open it is closed here whatever the loader returns.
        LWTextCopy(ctx->errorDetail, sizeof ctx->errorDetail, path);
        return ctx->error = LW_ERROR_FILE_OPEN;
    }
    const int32_t r = load(ctx, stream, path);
    fclose(stream);
    return r;
}

} // namespace

int32_t LWPointArrayReserve(LWObjectContext* ctx, int32_t n) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || n < 0) return LW_ERROR_PARAM;
    // At least one record is requested, because calloc of zero bytes may return null and would
    // look like a lack of memory. The old array is freed only after this succeeds, so a failure
    // leaves the layer as it was.
    auto* points = static_cast<LWPoint*>(calloc(size_t(n > 0 ? n : 1), sizeof(LWPoint)));
    if (!points) return ctx->error = LW_ERROR_MEMORY;
    free(layer->points);
    layer->points = points;
    layer->pointCount = 0;
    layer->pointCapacity = n;
    return LW_OK;
}

int32_t LWPolygonArrayReserve(LWObjectContext* ctx, int32_t n) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || n < 0) return LW_ERROR_PARAM;
    LWEnsurePolygonKind(ctx);
    auto* polygons = static_cast<LWPolygon*>(calloc(size_t(n > 0 ? n : 1), sizeof(LWPolygon)));
    if (!polygons) return ctx->error = LW_ERROR_MEMORY;
    // The polygons already in the list keep their place: a second chunk of the kind adds to it.
    const int32_t keep = std::min(layer->polygonCount, n);
    // A list that already holds more than n stays as it is: 30 polygons and a request for 25
    // change nothing, while 10 polygons are copied into the new array of 25.
    if (layer->polygonCount > n) {
        free(polygons);
        return LW_OK;
    }
    // A shallow copy: the index arrays each polygon points to pass to the new records, so only the
    // old record array is freed below.
    if (keep > 0) memcpy(polygons, layer->polygons, size_t(keep) * sizeof(LWPolygon));
    free(layer->polygons);
    layer->polygons = polygons;
    layer->polygonCapacity = n;
    return LW_OK;
}

LWPTag* LWPTagTablePrepare(LWObjectContext* ctx, uint32_t type, int32_t n) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) {
        ctx->error = LW_ERROR_DATABASE;
        return nullptr;
    }
    // Every chunk of a type adds to the one table of the type.
    LWPTag* table = ctx->ops.PTagNext(ctx, nullptr, type);
    if (!table) {
        const int32_t position = ctx->ops.PTagAdd(ctx, type);
        if (position < 0) {
            ctx->error = LW_ERROR_MEMORY;
            return nullptr;
        }
        // Points into the layer's ptags array, so it must not be held across a further PTagAdd,
        // which may move that array.
        table = &layer->ptags[position];
    }
    if (n <= table->capacity && table->indexByPolygon) return table;
    // The number of index slots already filled; those from here on are new and need their -1.
    const int32_t from = table->indexByPolygon ? table->capacity : 0;
    const size_t entries = size_t(n > 0 ? n : 1);
    // Charges the growth alone, for three int32_t arrays: going from 100 to 150 polygons costs 50
    // * 3 * 4 = 600 bytes.
    if (!LWBudgetCharge(ctx, int64_t(entries - size_t(from)) * 3 * int64_t(sizeof(int32_t)))) return nullptr;
    auto* polygons = static_cast<int32_t*>(realloc(table->polygons, entries * sizeof(int32_t)));
    // Stored at once, since a successful realloc has released the old block. If a later one fails,
    // capacity is still the old value and no array is shorter than that.
    if (polygons) table->polygons = polygons;
    auto* tags = static_cast<int32_t*>(realloc(table->tags, entries * sizeof(int32_t)));
    if (tags) table->tags = tags;
    auto* index = static_cast<int32_t*>(realloc(table->indexByPolygon, entries * sizeof(int32_t)));
    if (index) table->indexByPolygon = index;
    if (!polygons || !tags || !index) {
        ctx->error = LW_ERROR_MEMORY;
        return nullptr;
    }
    // -1 marks a polygon without an entry. Older slots are left alone, or the entries of earlier
    // chunks would be lost.
    for (int32_t i = from; i < n; ++i) table->indexByPolygon[i] = -1;
    table->capacity = std::max(n, table->capacity);
    return table;
}

// Tag tables are kept per polygon kind, so each layer's kinds are selected in turn to reach them.
// The walk changes the selection and ends with the faces active and the first layer selected.
void LWPTagBindTags(LWObjectContext* ctx) {
    int32_t position = 0;
    for (LWLayer* layer = ctx->firstLayer; layer; layer = layer->next, ++position) {
        ctx->ops.LayerSelect(ctx, position);
        for (uint32_t kind = ctx->ops.LayerNextPolygonKind(ctx, 0); kind; kind = ctx->ops.LayerNextPolygonKind(ctx, kind)) {
            ctx->ops.LayerSelectPolygonKind(ctx, kind);
            for (int32_t t = 0; t < ctx->ops.PTagCount(ctx, 0); ++t) {
                LWPTag* table = ctx->ops.PTagGet(ctx, t);
                if (!table) continue;
                for (int32_t e = 0; e < table->count; ++e) {
                    LWTag* tag = ctx->ops.TagGet(ctx, table->tags[e]);
                    if (!tag) continue;
                    // A tag used by tables of different types ends up with the type of the table
                    // visited last.
                    tag->type = table->type;
                    if (table->type != LWID_SURF) continue;
                    if (LWPolygon* polygon = ctx->ops.PolygonGet(ctx, table->polygons[e])) polygon->surfaceName = tag->name;
                    // A surface that is only named by a tag, without a chunk of its own, is
                    // created here so that the relinking that follows can find it.
                    if (!ctx->ops.SurfaceFind(ctx, tag->name)) ctx->ops.SurfaceAdd(ctx, tag->name);
                }
            }
        }
        ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    }
    ctx->ops.LayerSelect(ctx, 0);
}

int32_t LWObjectLoadLWO2Stream(LWObjectContext* ctx, FILE* stream, const char* name) {
    Form form;
    if (OpenForm(ctx, stream, name, Id("LWO2"), form) != LW_OK) return ctx->error;
    const BudgetScope budget{ctx};
    ctx->kind = 2;
    // One chunk is reused for the whole file, so its buffer keeps its capacity from chunk to
    // chunk.
    Chunk c;
    while (NextChunk(ctx, form, c)) {
        switch (c.id) {
        case Id("LAYR"): ReadLayer(ctx, c); break;
        case Id("PNTS"): ReadPoints(ctx, c); break;
        case Id("BBOX"): ReadBounds(ctx, c); break;
        case Id("POLS"): ReadPolygons(ctx, c); break;
        case Id("PTAG"): ReadPolygonTags(ctx, c); break;
        case Id("VMAP"): ReadMap(ctx, c, false); break;
        case Id("VMAD"): ReadMap(ctx, c, true); break;
        case Id("TAGS"): ReadTags(ctx, c); break;
        case Id("SURF"): ReadSurface2(ctx, c); break;
        case Id("CLIP"): ReadClip(ctx, c); break;
        case Id("ENVL"): ReadEnvelope(ctx, c); break;
        default: ctx->ops.LogPrintf(ctx, "%s [%d]\n", c.text, c.Size()); break;
        }
        // An error from a handler does not stop this loop; a refused budget does, as does a
        // failure in NextChunk.
        if (ctx->budgetRefused) {
            ctx->ops.LogPrintf(ctx, "??? %s: more memory than the file may take\n", c.text);
            break;
        }
    }
    // Saved because the steps below still run on whatever was read and may change ctx->error. The
    // saved error wins; an error from those steps counts only if there was none.
    const int32_t error = ctx->error;
    LWLayerSortByNumber(ctx);
    LWPTagBindTags(ctx);
    // Has to follow the binding, which sets the polygons' surface names and adds the missing
    // surfaces.
    ctx->ops.PolygonRelinkSurfaces(ctx);
    return ctx->error = error ? error : ctx->error;
}

int32_t LWObjectLoadLWOBStream(LWObjectContext* ctx, FILE* stream, const char* name) {
    Form form;
    if (OpenForm(ctx, stream, name, Id("LWOB"), form) != LW_OK) return ctx->error;
    const BudgetScope budget{ctx};
    ctx->kind = 1;
    // The chunks handled here create no layer of their own, and the polygon readers don't check
    // for one, so it must exist before the loop.
    if (!ctx->ops.LayerAdd(ctx, name)) return ctx->error = LW_ERROR_MEMORY;
    SurfaceList list;
    bool listed = false;
    Chunk c;
    while (NextChunk(ctx, form, c)) {
        switch (c.id) {
        case Id("PNTS"): ReadPoints(ctx, c); break;
        case Id("SRFS"):
            // Polygon numbers refer to the latest list; surfaces added for an earlier one stay in
            // the context.
            list.clear();
            listed = true;
            while (c.Left() > 0) {
                char text[LW_NAME_SIZE];
                LWMemReadS0(text, sizeof text, &c.cursor);
                const char* stored = ctx->ops.SurfaceAdd(ctx, text);
                if (!stored) {
                    ctx->error = LW_ERROR_MEMORY;
                    break;
                }
                // Keeps the pointer SurfaceAdd returned and not the local text, which is gone
                // after this pass.
                list.push_back(stored);
            }
            break;
        case Id("POLS"): ReadLWOBPolygons(ctx, c, LWID_FACE, list); break;
        case Id("PCHS"): ReadLWOBPolygons(ctx, c, LWID_PTCH, list); break;
        case Id("CRVS"): ReadCurves(ctx, c, list); break;
        case Id("SURF"): ReadSurfaceB(ctx, c); break;
        default: break;
        }
        ctx->ops.LogPrintf(ctx, "CHUNK <%s>\n", c.text);
        // Unlike the LWO2 loop, this one gives up at the first error and skips the linking steps
        // below.
        if (ctx->error) return ctx->error;
    }
    if (ctx->error) return ctx->error;
    // Left until the chunks are done, because the image names are in surface data that may come
    // after the list.
    if (listed) RegisterImages(ctx, list);
    ctx->ops.PolygonRelinkSurfaces(ctx);
    // As after an LWO2 read, the faces are the active polygon kind.
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    return ctx->error;
}

int32_t LWObjectLoadLWO2(LWObjectContext* ctx, const char* path, uint32_t) {
    return LoadPath(ctx, path, LWObjectLoadLWO2Stream);
}

int32_t LWObjectLoadLWOB(LWObjectContext* ctx, const char* path, uint32_t) {
    return LoadPath(ctx, path, LWObjectLoadLWOBStream);
}

namespace {

// The post-processing steps the settings ask for, on every layer.
int32_t PostProcess(LWObjectContext* ctx, const LWReadSettings& s) {
    int32_t r = LW_OK;
    const LWOperations& o = ctx->ops;
    int32_t position = 0;
    // The first textures are selected once over every layer after the loop, not after each layer's
    // coordinates: that is what made the step cubic in the layers.
    bool computed = false;
    for (LWLayer* layer = ctx->firstLayer; layer; layer = o.LayerNext(ctx, layer), ++position) {
        o.LayerSelect(ctx, position);
        if ((s.flags & 4) && o.UVComputeAll) {
            bool made = false;
            r = LWUVComputeLayer(ctx, s.uvChannelA, s.uvChannelB, s.uvOption, &made);
            computed |= made && r == LW_OK;
        }
        if ((s.flags & 8) && o.NormalCompute) r = o.NormalCompute(ctx, s.normalOption);
        if ((s.flags & 32) && o.ColourCompute) r = o.ColourCompute(ctx, s.colourOption);
        if ((s.flags & 2) && o.PolygonsTriangulate) r = o.PolygonsTriangulate(ctx, s.triangulateFlags);
        if ((s.flags & 1) && o.PolygonsSortBySurface) r = o.PolygonsSortBySurface(ctx);
        if ((s.flags & 16) && o.EdgesBuild) r = o.EdgesBuild(ctx);
    }
    if (computed) {
        o.TextureSelect(ctx, 0, 0);
        o.TextureSelect(ctx, LW_CHANNEL_COLOUR, 0);
    }
    o.LayerSelect(ctx, 0);
    return r;
}

} // namespace

int32_t LWObjectRead(LWObjectContext* ctx, const char* path, int32_t kind, const LWReadSettings* settings) {
    const int32_t r = kind == 1 ? LWObjectLoadLWOB(ctx, path, settings ? settings->readerOption : 0)
                    : kind == 2 ? LWObjectLoadLWO2(ctx, path, settings ? settings->readerOption : 0)
                                : (ctx->error = LW_ERROR_UNKNOWN_TYPE);
    // Without settings the object stays as read, and after a failed load no step is run.
    if (r != LW_OK || !settings) return r;
    return PostProcess(ctx, *settings);
}

LWObjectContext* LWObjectOpenStream(FILE* stream, const char* name, const LWReadSettings* settings) {
    LWObjectContext* ctx = stream ? LWObjectContextCreate(0) : nullptr;
    if (!ctx) return nullptr;
    int32_t r = LWObjectLoadLWO2Stream(ctx, stream, name);
    if (r != LW_OK) {
        // Any failure of the first attempt leads here, not just a wrong type. The second attempt
        // starts at the beginning of the stream, so the stream must be seekable and the object
        // must start there. The stream stays open for the caller to close.
        rewind(stream);
        r = LWObjectLoadLWOBStream(ctx, stream, name);
    }
    if (r == LW_OK && settings) r = PostProcess(ctx, *settings);
    if (r != LW_OK) LWObjectContextDestroy(&ctx);
    return ctx;
}

LWObjectContext* LWObjectOpen(const char* path, const LWReadSettings* settings) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return nullptr;
    const LWReadSettings none{};
    // Zeroed settings have no flag set, so they ask for no post-processing step.
    if (!settings) settings = &none;
    // The second format is tried only when the first fails, in the same context. The context is
    // destroyed when both fail.
    if (ctx->ops.ObjectRead(ctx, path, 2, settings) != LW_OK && ctx->ops.ObjectRead(ctx, path, 1, settings) != LW_OK)
        LWObjectContextDestroy(&ctx);
    return ctx;
}
