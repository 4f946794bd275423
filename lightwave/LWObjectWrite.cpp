/*
 * Turns an object context into LWO2 or LWOB bytes by running one body function twice over the same
 * cursor, first to measure and then to write. Save drives both passes: the measuring pass can
 * refuse the object before any file is opened, and it leaves the total length in the cursor's
 * count and the large chunk sizes in a shared list. The writing pass puts these into the headers
 * that go ahead of the data, so both passes must visit the same chunks in the same order. Errors
 * travel in ctx->error, and one set there ends the pass at the next check.
 */
#include "lightwave/LWObjectWrite.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "lightwave/LWByteStream.h"
#include "lightwave/LWFile.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWSurfaceConvert.h"
#include "lightwave/LWText.h"

namespace {

constexpr int32_t kLWO2MaxCorners = 1023;  // the count shares its U2 with six flag bits
constexpr int32_t kLWOBMaxNumber = 0x7FFF;  // LWOB counts and surface numbers are read back signed

// A VX carries 24 bits: a larger (or negative) index would silently name another element.
bool FitsVX(LWCtx* ctx, int32_t index) {
    // The cast turns a negative index into a huge one, so a single test covers both ends: 16777215
    // passes, while 16777216 and -1 (4294967295) are refused.
    if (uint32_t(index) < (1u << 24)) return true;
    LWFormat(ctx->errorDetail, sizeof ctx->errorDetail, "BAD_INDEX [%d] ", index);
    ctx->error = LW_ERROR_BAD_POLYGON;
    return false;
}

// One body pass over a cursor: every write checked, the first short one ends the pass with 6.
class Writer {
public:
    Writer(LWCtx* ctx, LWFileCursor* c, std::vector<int64_t>* sizes) : ctx_(ctx), c_(c), sizes_(sizes) {}

    bool Measuring() const { return c_->mode != 1; }
    // The size of a large chunk: computed in the measuring pass (which may refuse the object) and, when
    // the passes share a list, taken from it in the writing pass instead of computed again.
    template <typename Compute>
    bool Size(int64_t& size, Compute compute) {
        // The list is read strictly in call order, so a Size call made in one pass but not in the
        // other would give later chunks a wrong size. With no list, or past its end, the size is
        // computed afresh.
        if (!Measuring() && sizes_ && next_ < sizes_->size()) {
            size = (*sizes_)[next_++];
            return true;
        }
        if (!compute(size)) return false;
        if (Measuring() && sizes_) sizes_->push_back(size);
        return true;
    }
    // In the measuring pass a body of known size is only counted.
    bool SkipBody(int64_t bytes) {
        // False tells the caller to write the body itself. A body skipped here never reaches VX,
        // so whatever VX would refuse has to be checked in the Size callback instead.
        if (!Measuring()) return false;
        c_->count += int32_t(bytes);
        return true;
    }

    // Also true for an error set elsewhere, such as by FitsVX, and for one left over from before
    // the pass.
    bool Failed() {
        if (c_->failed) ctx_->error = LW_ERROR_FILE_WRITE;
        return ctx_->error != LW_OK;
    }
    bool Id(uint32_t id) { return LWFileWriteU4Value(id, c_), !Failed(); }
    bool U4(uint32_t v) { return LWFileWriteU4Value(v, c_), !Failed(); }
    bool U2(uint16_t v) { return LWFileWriteU2(&v, 1, c_), !Failed(); }
    bool F4(float v) { return LWFileWriteF4(&v, 1, c_), !Failed(); }
    // Doubles are narrowed to three four-byte floats, which is where the 12 bytes per point and
    // per pivot in the chunk sizes come from.
    bool Vec(const double* v) {
        const float f[3] = {float(v[0]), float(v[1]), float(v[2])};
        return LWFileWriteVEC12(f, 1, c_), !Failed();
    }
    bool VX(int32_t i) { return FitsVX(ctx_, i) && (LWFileWriteVX(i, c_), !Failed()); }
    // Null goes out as an empty text, just as S measures it, so the size in the header and the
    // body agree.
    bool S0(const char* text) { return LWFileWriteS0(text ? text : "", c_), !Failed(); }
    // A count of zero or less writes nothing and succeeds, so callers need no test for an empty
    // body.
    bool Bytes(const void* p, int32_t n) { return n <= 0 || (LWFileWriteBytes(p, n, c_), !Failed()); }
    // The size is that of the body alone; the eight bytes of id and size written here are not part
    // of it.
    bool Chunk(uint32_t id, int64_t size) { return Id(id) && U4(uint32_t(size)); }
    int32_t Count() const { return c_->count; }

private:
    LWCtx* ctx_;
    LWFileCursor* c_;
    std::vector<int64_t>* sizes_;
    // Begins at 0 in each pass, because each run of a body function builds its own Writer.
    size_t next_ = 0;
};

// The array type takes only four characters and a terminator, so an id of the wrong length does
// not compile.
constexpr uint32_t Id(const char (&s)[5]) { return LWId(s[0], s[1], s[2], s[3]); }

int64_t S(const char* text) { return LWPaddedStringSize(text ? text : ""); }

bool WriteTags(LWCtx* ctx, Writer& w) {
    int64_t size = 0;
    // Ids without a tag are passed over here and in the writing loop below; the two must skip
    // alike or the chunk size would not match its body.
    for (int32_t id = 0; id < ctx->nextTagId; ++id)
        if (LWTag* t = ctx->ops.TagGet(ctx, id)) size += S(t->name);
    if (!w.Chunk(Id("TAGS"), size)) return false;
    for (int32_t id = 0; id < ctx->nextTagId; ++id)
        if (LWTag* t = ctx->ops.TagGet(ctx, id); t && !w.S0(t->name)) return false;
    return true;
}

bool WritePoints(LWCtx* ctx, Writer& w) {
    const LWLayer* layer = ctx->currentLayer;
    const int32_t n = layer ? layer->pointCount : 0;
    if (!w.Chunk(Id("PNTS"), int64_t(n) * 12)) return false;
    if (w.SkipBody(int64_t(n) * 12)) return true;
    for (int32_t i = 0; i < n; ++i)
        if (!w.Vec(layer->points[i].position)) return false;
    return true;
}

bool WriteLayerHead(LWCtx* ctx, Writer& w) {
    LWLayer* layer = ctx->currentLayer;
    // A negative parent means none, and the field is then left out of both size and body. The
    // fixed 16 bytes are number 2, flags 2 and pivot 12, so a name taking 6 bytes with a parent
    // gives 6 + 16 + 2 = 24.
    const bool parent = layer->parent >= 0;
    if (!w.Chunk(Id("LAYR"), S(layer->name) + 16 + (parent ? 2 : 0)) || !w.U2(uint16_t(layer->number)) ||
        !w.U2(layer->flags) || !w.Vec(layer->pivot) || !w.S0(layer->name) || (parent && !w.U2(uint16_t(layer->parent))))
        return false;
    if (!WritePoints(ctx, w)) return false;
    // The bounds must be brought up to date before BBOX reads them; its 24 bytes are two vectors
    // of three floats.
    ctx->ops.LayerComputeBounds(ctx);
    if (!w.Chunk(Id("BBOX"), 24) || !w.Vec(layer->boundsMin) || !w.Vec(layer->boundsMax)) return false;
    for (LWVMap* m = ctx->ops.VMapNext(ctx, nullptr, 0); m; m = ctx->ops.VMapNext(ctx, m, 0)) {
        const int32_t d = m->dimension > 0 ? m->dimension : 0;
        // The 6 bytes are the type (4) and the dimension (2). Each entry then adds its point index
        // and d floats: with d = 2 and an index that takes 2 bytes, 2 + 8 = 10.
        int64_t size = S(m->name) + 6;
        for (int32_t e = 0; e < m->count; ++e) size += LWVXSize(m->points[e]) + 4 * d;
        if (!w.Chunk(Id("VMAP"), size) || !w.Id(m->type) || !w.U2(uint16_t(d)) || !w.S0(m->name)) return false;
        for (int32_t e = 0; e < m->count; ++e) {
            if (!w.VX(m->points[e])) return false;
            for (int32_t k = 0; k < d; ++k)
                if (!w.F4(m->values[size_t(e) * size_t(d) + size_t(k)])) return false;
        }
    }
    return true;
}

// The polygons, tags and discontinuous maps of the active kind.
bool WritePolygonKind(LWCtx* ctx, Writer& w, uint32_t kind) {
    // polygons and polygonCount belong to the kind selected last, so the caller must select the
    // kind before calling.
    LWLayer* layer = ctx->currentLayer;
    if (layer->polygonCount > 0) {
        int64_t size = 0;
        const bool sized = w.Size(size, [&](int64_t& total) {
            // Starts with the 4 bytes of the kind id. Each polygon adds 2 for its count and flags
            // and then its indices: one triangle with 2-byte indices gives 4 + 2 + 6 = 12.
            total = 4;
            for (int32_t i = 0; i < layer->polygonCount; ++i) {
                const LWPolygon& p = layer->polygons[i];
                if (p.vertexCount > kLWO2MaxCorners) {
                    LWFormat(ctx->errorDetail, sizeof ctx->errorDetail, "BAD_POLYGON [%d] NUM[%d] ", i, p.vertexCount);
                    ctx->error = LW_ERROR_BAD_POLYGON;
                    return false;
                }
                total += 2;
                for (int32_t k = 0; k < p.vertexCount; ++k) {
                    // Checked here because the measuring pass skips the body; a bad index would
                    // otherwise be found only after the output had been opened.
                    if (!FitsVX(ctx, p.points[k])) return false;
                    total += LWVXSize(p.points[k]);
                }
            }
            return true;
        });
        if (!sized || !w.Chunk(Id("POLS"), size) || !w.Id(kind)) return false;
        if (!w.SkipBody(size - 4)) {
            for (int32_t i = 0; i < layer->polygonCount; ++i) {
                const LWPolygon& p = layer->polygons[i];
                // The low ten bits hold the corner count and the six above them the flags: flags 1
                // with 3 corners gives 1024 + 3 = 1027. A count over 1023 would spill into the
                // flags, which is why the size callback refuses it.
                if (!w.U2(uint16_t((p.flags << 10) | p.vertexCount))) return false;
                for (int32_t k = 0; k < p.vertexCount; ++k)
                    if (!w.VX(p.points[k])) return false;
            }
        }
    }
    for (LWPTag* t = ctx->ops.PTagNext(ctx, nullptr, 0); t; t = ctx->ops.PTagNext(ctx, t, 0)) {
        int64_t size = 0;
        const bool sized = w.Size(size, [&](int64_t& total) {
            // The 4 bytes are the table's type; each entry is a polygon index and a two-byte tag
            // number.
            total = 4;
            for (int32_t e = 0; e < t->count; ++e) {
                if (!FitsVX(ctx, t->polygons[e])) return false;
                total += LWVXSize(t->polygons[e]) + 2;
            }
            return true;
        });
        if (!sized || !w.Chunk(Id("PTAG"), size) || !w.Id(t->type)) return false;
        if (w.SkipBody(size - 4)) continue;
        for (int32_t e = 0; e < t->count; ++e)
            if (!w.VX(t->polygons[e]) || !w.U2(uint16_t(t->tags[e]))) return false;
    }
    for (LWVMad* m = ctx->ops.VMadNext(ctx, nullptr, 0); m; m = ctx->ops.VMadNext(ctx, m, 0)) {
        // Polygon indices in these maps count within one kind, so a map goes out only in the round
        // of the kind it was made for.
        if (m->polygonKind != kind) continue;
        const int32_t d = m->dimension > 0 ? m->dimension : 0;
        int64_t size = S(m->name) + 6;
        // One point may hold a chain of values, one per polygon, and each becomes a full record
        // that repeats the point index. A point with three chained values therefore counts three
        // times.
        for (int32_t e = 0; e < m->count; ++e)
            for (const LWVMadValue* v = m->entries[e].values; v; v = v->next)
                size += LWVXSize(m->entries[e].point) + LWVXSize(v->polygon) + 4 * d;
        if (!w.Chunk(Id("VMAD"), size) || !w.Id(m->type) || !w.U2(uint16_t(d)) || !w.S0(m->name)) return false;
        for (int32_t e = 0; e < m->count; ++e)
            for (const LWVMadValue* v = m->entries[e].values; v; v = v->next) {
                if (!w.VX(m->entries[e].point) || !w.VX(v->polygon)) return false;
                for (int32_t k = 0; k < d; ++k)
                    if (!w.F4(v->values[k])) return false;
            }
    }
    return true;
}

// A surface's body in the file's kind, written by write; the converted copy is freed afterwards.
template <typename Write>
bool WithSurfaceInKind(LWCtx* ctx, LWSurface* surface, int32_t kind, Write write) {
    LWSurface* copy = LWSurfaceInKind(ctx, surface, kind);
    if (!copy) {
        ctx->error = LW_ERROR_MEMORY;
        return false;
    }
    const bool ok = write(*copy);
    LWSurfaceFreeInKind(ctx, copy);
    return ok;
}

int32_t WriteLWO2(LWCtx* ctx, LWFileCursor* cursor, std::vector<int64_t>* sizes) {
    Writer w(ctx, cursor, sizes);
    // In the writing pass the count starts at the measured length of the whole file.
    const int32_t length = w.Count();
    // FORM counts what follows its own id and size, hence the 8 less: a file of 100 bytes stores
    // 92. In the measuring pass the number has no meaning yet, and only its four bytes matter.
    if (!w.Id(Id("FORM")) || !w.U4(uint32_t(length - 8)) || !w.Id(Id("LWO2"))) return ctx->error;
    if (!WriteTags(ctx, w)) return ctx->error;
    for (int32_t position = 0; position < ctx->layerCount; ++position) {
        // Selecting makes the layer current, which WriteLayerHead and WritePolygonKind rely on; a
        // layer that cannot be selected is left out of the file.
        if (ctx->ops.LayerSelect(ctx, position) != LW_OK) continue;
        if (!WriteLayerHead(ctx, w)) return ctx->error;
        // Kind 0 both starts the walk and ends it.
        for (uint32_t kind = ctx->ops.LayerNextPolygonKind(ctx, 0); kind; kind = ctx->ops.LayerNextPolygonKind(ctx, kind)) {
            ctx->ops.LayerSelectPolygonKind(ctx, kind);
            if (!WritePolygonKind(ctx, w, kind)) return ctx->error;
        }
        // Goes back to faces so that the layer is not left on the last kind visited.
        ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    }
    for (LWClipEntry* clip = ctx->firstClip; clip; clip = clip->next)
        if (!w.Chunk(Id("CLIP"), int64_t(clip->size) + 4) || !w.U4(uint32_t(clip->index)) || !w.Bytes(clip->data, clip->size))
            return ctx->error;
    for (LWEnvelopeEntry* e = ctx->firstEnvelope; e; e = e->next)
        if (!w.Chunk(Id("ENVL"), int64_t(e->size) + 2) || !w.U2(uint16_t(e->index)) || !w.Bytes(e->data, e->size))
            return ctx->error;
    // The walk goes from name to name, and each name is looked up again to reach its surface.
    for (const char* name = ctx->ops.SurfaceNextName(ctx, nullptr); name; name = ctx->ops.SurfaceNextName(ctx, name)) {
        LWSurface* surface = ctx->ops.SurfaceFind(ctx, name);
        if (!surface) continue;
        const bool ok = WithSurfaceInKind(ctx, surface, 2, [&](const LWSurface& s) {
            return w.Chunk(Id("SURF"), S(s.name) + S(s.sourceName) + s.dataSize) && w.S0(s.name) && w.S0(s.sourceName) &&
                   w.Bytes(s.data, s.dataSize);
        });
        if (!ok) return ctx->error;
    }
    return ctx->error;
}

// The LWOB surface number of a polygon: its surface's id + 1, or 1 when it names none.
int32_t SurfaceNumber(LWCtx* ctx, const LWPolygon& p) {
    LWSurface* s = p.surfaceName ? ctx->ops.SurfaceFind(ctx, p.surfaceName) : nullptr;
    return s ? s->id + 1 : 1;
}

int32_t WriteLWOB(LWCtx* ctx, LWFileCursor* cursor, std::vector<int64_t>* sizes) {
    Writer w(ctx, cursor, sizes);
    LWLayer* layer = ctx->currentLayer;
    if (!layer) {
        // An LWOB file is one layer's geometry; without a layer there is nothing to write.
        ctx->error = LW_ERROR_DATABASE;
        return ctx->error;
    }
    const int32_t length = w.Count();
    if (!w.Id(Id("FORM")) || !w.U4(uint32_t(length - 8)) || !w.Id(Id("LWOB"))) return ctx->error;
    int64_t names = 0;
    // Names go out in id order, so that SurfaceNumber's id + 1 gives the place in this list: id 0
    // is the first name and number 1. This holds while each id yields a surface.
    for (int32_t id = 0; id < ctx->surfaceCount; ++id)
        if (LWSurface* s = ctx->ops.SurfaceGet(ctx, id)) names += S(s->name);
    if (!w.Chunk(Id("SRFS"), names)) return ctx->error;
    for (int32_t id = 0; id < ctx->surfaceCount; ++id)
        if (LWSurface* s = ctx->ops.SurfaceGet(ctx, id); s && !w.S0(s->name)) return ctx->error;
    if (!WritePoints(ctx, w)) return ctx->error;
    // Only faces are written in this format, so they are made active before the polygon count is
    // read.
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    if (layer->polygonCount > 0) {
        int64_t size = 0;
        const bool sized = w.Size(size, [&](int64_t& total) {
            total = 0;
            for (int32_t i = 0; i < layer->polygonCount; ++i) {
                const LWPolygon& p = layer->polygons[i];
                bool fits = p.vertexCount <= kLWOBMaxNumber && SurfaceNumber(ctx, p) <= kLWOBMaxNumber;
                for (int32_t k = 0; fits && k < p.vertexCount; ++k) fits = p.points[k] >= 0 && p.points[k] <= 0xFFFF;
                if (!fits) {
                    // Counts, surface numbers or indices past their fields would be read back as others.
                    LWFormat(ctx->errorDetail, sizeof ctx->errorDetail, "BAD_POLYGON [%d] NUM[%d] ", i, p.vertexCount);
                    ctx->error = LW_ERROR_BAD_POLYGON;
                    return false;
                }
                // The record is a count, the indices and a surface number of two bytes each: a
                // triangle takes 2 * 3 + 4 = 10.
                total += 2 * int64_t(p.vertexCount) + 4;
            }
            return true;
        });
        if (!sized || !w.Chunk(Id("POLS"), size)) return ctx->error;
        if (!w.SkipBody(size)) {
            std::vector<uint16_t> record;
            for (int32_t i = 0; i < layer->polygonCount; ++i) {
                const LWPolygon& p = layer->polygons[i];
                // Restarts the record with the count while keeping the vector's memory. The casts
                // lose nothing, since the size callback has refused every value too large for its
                // field.
                record.assign(1, uint16_t(p.vertexCount));
                for (int32_t k = 0; k < p.vertexCount; ++k) record.push_back(uint16_t(p.points[k]));
                record.push_back(uint16_t(SurfaceNumber(ctx, p)));
                LWFileWriteU2(record.data(), int32_t(record.size()), cursor);
                // The record went straight to the cursor and not through a Writer method, so the
                // failure test has to be made here.
                if (w.Failed()) return ctx->error;
            }
        }
    }
    for (int32_t id = 0; id < ctx->surfaceCount; ++id) {
        LWSurface* surface = ctx->ops.SurfaceGet(ctx, id);
        if (!surface) continue;
        const bool ok = WithSurfaceInKind(ctx, surface, 1, [&](const LWSurface& s) {
            return w.Chunk(Id("SURF"), S(s.name) + (s.dataSize > 0 ? s.dataSize : 0)) && w.S0(s.name) && w.Bytes(s.data, s.dataSize);
        });
        if (!ok) return ctx->error;
    }
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    return ctx->error;
}

} // namespace

// Without a size list each pass computes the sizes itself. The caller runs the passes, keeps the
// cursor between them and clears ctx->error beforehand.
int32_t LWO2WriteBody(LWCtx* ctx, LWFileCursor* cursor) { return WriteLWO2(ctx, cursor, nullptr); }
int32_t LWOBWriteBody(LWCtx* ctx, LWFileCursor* cursor) { return WriteLWOB(ctx, cursor, nullptr); }

namespace {

// Measures first; only a body that measured without error is written, to a sibling of the target that
// replaces it once complete, so that a failed save leaves the old file.
int32_t Save(LWCtx* ctx, const char* path, int32_t (*body)(LWCtx*, LWFileCursor*, std::vector<int64_t>*)) {
    std::vector<int64_t> sizes;
    // A stale error would end the pass at its first write.
    ctx->error = LW_OK;
    LWLayer* remembered = ctx->currentLayer;
    LWFileCursor cursor;
    LWFileInit(&cursor, nullptr);
    cursor.mode = 0;
    if (body(ctx, &cursor, &sizes) != LW_OK) {
        // WriteLWO2 changes the current layer as it walks, so a refused pass puts back the one
        // that was current on entry, if there was one.
        ctx->currentLayer = remembered ? remembered : ctx->currentLayer;
        return ctx->error;
    }
    auto openFailed = [&] {
        LWTextCopy(ctx->errorDetail, sizeof ctx->errorDetail, path);
        return ctx->error = LW_ERROR_FILE_OPEN;
    };
    // The target through the stand-in: a drive letter, a double-byte name, relative to its current folder.
    const std::u16string full = LWFileFullWidePath(path);
    if (full.empty()) return openFailed();
    std::optional<Zantor::ZTTemporaryFilePath> target;
    try {
        target.emplace(Zantor::ZTString(std::u16string_view(full)));
    } catch (...) {
        return openFailed();  // no folder to write beside
    }
    try {
        const std::string writePath = LWFileNarrowPath(target->GetWritePath().GetView());
        FILE* stream = writePath.empty() ? nullptr : LWFileOpen(writePath.c_str(), "wb");
        if (!stream) return openFailed();
        // Values go out a few bytes at a time: a larger buffer saves system calls.
        setvbuf(stream, nullptr, _IOFBF, 1 << 16);
        cursor.stream = stream;
        // The cursor is not reset: its count still holds the measured length, which the body reads
        // for the FORM size.
        cursor.mode = 1;
        body(ctx, &cursor, &sizes);
        // Buffered bytes may reach the disk only at the close, so its result counts as a write
        // too. An earlier error is kept, as it says more.
        if (fclose(stream) != 0 && ctx->error == LW_OK) ctx->error = LW_ERROR_FILE_WRITE;
        if (ctx->error != LW_OK) return ctx->error;
        // Reached only with the stream closed and no error set; each earlier return leaves the
        // target unreplaced.
        target->Commit();
    } catch (...) {
        if (ctx->error == LW_OK) ctx->error = LW_ERROR_FILE_WRITE;
    }
    return ctx->error;
}

} // namespace

int32_t LWObjectSaveLWO2(LWCtx* ctx, const char* path, uint32_t) { return Save(ctx, path, WriteLWO2); }

int32_t LWObjectSaveLWOB(LWCtx* ctx, const char* path, uint32_t) { return Save(ctx, path, WriteLWOB); }

// Another kind returns success without touching ctx->error. Neither saver uses option.
int32_t LWObjectWrite(LWCtx* ctx, const char* path, int32_t kind, uint32_t option) {
    if (kind == 1) return LWObjectSaveLWOB(ctx, path, option);
    if (kind == 2) return LWObjectSaveLWO2(ctx, path, option);
    return LW_OK;
}
