/*
 * Reads a ".uv" text file that lies beside an object file and applies its images, texture
 * coordinates, colours and normals to the object context. LWUVReadSideFile picks the reader by the
 * first line: ReadOld expects lines in a fixed order, ReadKeywords keeps a state between them.
 * Both pull lines through LWSideFileLine into one shared buffer, so a line must be used or copied
 * before the next is read. Data enters the context as it is read, and an error does not undo what
 * earlier lines did.
 */
#include "lightwave/LWSideFile.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "lightwave/LWClip.h"
#include "lightwave/LWFile.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWPath.h"
#include "lightwave/LWTexCoord.h"
#include "lightwave/LWText.h"

// ---- shared reader -----------------------------------------------------------------------------------

int32_t LWSideFileOpen(LWCtx* ctx, LWSideFileReader* reader, const char* extension, bool reportPath) {
    memset(reader, 0, sizeof *reader);
    LWPathRequest request{};
    request.source = ctx->name;
    request.extension = const_cast<char*>(extension);
    request.output = reader->path;
    request.outputCapacity = sizeof reader->path;
    LWPathOp(LW_PATH_REPLACE_EXTENSION, &request);
    reader->stream = LWFileOpen(reader->path, "rb");
    if (!reader->stream) {
        if (reportPath) LWTextCopy(ctx->errorDetail, sizeof ctx->errorDetail, reader->path);
        return LW_ERROR_FILE_OPEN;
    }
    // When the seek fails, size stays 0, and the readers then refuse the file's surface count
    // because no bytes seem to remain.
    if (fseek(reader->stream, 0, SEEK_END) == 0) reader->size = ftell(reader->stream);
    rewind(reader->stream);
    return LW_OK;
}

void LWSideFileClose(LWSideFileReader* reader) {
    if (reader->stream) fclose(reader->stream);
    // The null stream makes a second close do nothing.
    reader->stream = nullptr;
}

int64_t LWSideFileRemaining(const LWSideFileReader* reader) {
    const long at = ftell(reader->stream);
    // A failed ftell counts as nothing left, so a positive count bounded by this is refused.
    return at < 0 ? 0 : reader->size - at;
}

int32_t LWSideFileLine(LWSideFileReader* reader, char* buffer) {
    for (;;) {
        int32_t length = 0;
        int c = 0;
        while ((c = getc(reader->stream)) != EOF) {
            // One byte is kept for the terminator, so a line fits with at most 4095 bytes, its
            // line end included.
            if (length >= LW_SIDE_LINE_SIZE - 1) return -1;
            buffer[length++] = char(c);
            // A line ended by "\r\n" takes two turns: "abc\r" is returned as "abc", and the next
            // call finds the lone "\n", cuts it to length 0 and reads on.
            if (c == '\r' || c == '\n') break;
        }
        if (length == 0) return 0;
        buffer[length] = '\0';
        // A carriage return anywhere cuts the line there.
        for (int32_t i = length - 1; i >= 0; --i)
            if (buffer[i] == '\r' || buffer[i] == '\n') buffer[i] = '\0', length = i;
        if (length > 0 && buffer[0] != '#') return length;
        // A comment that ends the file without a line end stops the search here.
        if (c == EOF) return 0;
    }
}

int32_t LWSideFileTokens(char* line, int32_t n, char** tokens) {
    int32_t found = 0;
    char* p = line;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (found < n) {
        while (blank(*p)) ++p;
        if (!*p) break;
        tokens[found++] = p;
        // The last token is left uncut: with n at 2, "VERT_UV 0.5 0.25" gives "VERT_UV" and "0.5
        // 0.25". Slots past the number found are not written, so a caller that looks at them has
        // to clear them first.
        if (found == n) break;
        while (*p && !blank(*p)) ++p;
        if (*p) *p++ = '\0';
    }
    return found;
}

int32_t LWSideFileBad(LWCtx* ctx, const LWSideFileReader* reader, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LWVFormat(ctx->errorDetail, sizeof ctx->errorDetail, format, args);
    va_end(args);
    // The path goes into whatever room the message left in errorDetail.
    const size_t used = strlen(ctx->errorDetail);
    LWTextCopy(ctx->errorDetail + used, sizeof ctx->errorDetail - used, reader->path);
    return LW_ERROR_BAD_FORMAT;
}

// ---- ".uv" -------------------------------------------------------------------------------------------

namespace {

// One entry of the file's surface table. image is 1 once an image line other than "NULL" was taken
// for the surface, and only then are the coordinates of its polygons stored.
struct FileSurface {
    char name[LW_NAME_SIZE];
    int16_t image;
};

// A surface's first colour texture becomes the side file's image, projected by a vertex map.
int32_t AssignSurfaceImage(LWCtx* ctx, const LWSideFileReader* reader, const char* surfaceName, const char* image,
                           uint16_t channel) {
    LWSurface* surface = ctx->ops.SurfaceFind(ctx, surfaceName);
    LWMaterial* m = surface ? ctx->ops.SurfaceMaterial(ctx, surface->id) : nullptr;
    if (!m) return 0;
    // The texture at index 0 of the channel is reused when there is one, so that reading the side
    // file again changes it rather than adding another.
    LWTextureLayer* t = ctx->ops.TextureFind(ctx, m, channel, 0);
    if (!t) t = ctx->ops.TextureAdd(ctx, m);
    if (!t) return 0;
    t->channel = channel;
    t->index = 0;
    t->flags |= LW_TEXTURE_IMAGE;
    t->projection = 5;
    LWTextCopy(t->imageName, sizeof t->imageName, image);
    LWTextCopy(m->sideFilePath, sizeof m->sideFilePath, reader->path);
    return 1;
}

// An image line of a surface: the clip and the surface's texture; false for "NULL".
bool TakeImage(LWCtx* ctx, const LWSideFileReader* reader, const char* surfaceName, const char* line) {
    if (strcmp(line, "NULL") == 0) return false;
    char native[LW_PATH_SIZE];
    LWPathRequest request{};
    request.source = line;
    request.output = native;
    request.outputCapacity = sizeof native;
    LWPathOp(LW_PATH_TO_NATIVE, &request);
    LWClipAddStill(ctx, native);
    // The result is not looked at: a surface without a material still counts as having an image,
    // and its coordinates are read.
    AssignSurfaceImage(ctx, reader, surfaceName, native, LW_CHANNEL_COLOUR);
    return true;
}

const FileSurface* SurfaceByName(const std::vector<FileSurface>& table, const char* name) {
    for (const FileSurface& s : table)
        if (name && strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

// Reads the numbers of a line into values; the count read.
int32_t Numbers(const char* text, double* values, int32_t n) {
    int32_t k = 0;
    for (const char* p = text; k < n; ++k) {
        const char* end = nullptr;
        values[k] = LWParseReal(p, &end);
        // No progress means no further number. What is missing becomes 0 below, so "0.25 0.5" read
        // for three values gives 0.25, 0.5 and 0 and returns 2.
        if (end == p) break;
        p = end;
    }
    for (int32_t i = k; i < n; ++i) values[i] = 0;
    return k;
}

// Expects, in this order, the surface count, that many names, that many image lines, the polygon
// count, then for each polygon an "index count" line and one coordinate line per corner. A file
// that ends early is no error: what was read so far stays.
int32_t ReadOld(LWCtx* ctx, LWSideFileReader* r, char* line) {
    LWLayer* layer = ctx->currentLayer;
    if (LWSideFileLine(r, line) <= 0) return LW_OK;
    const int32_t surfaceCount = LWParseInt(line);
    // An entry needs at least one byte of the file, so a count above the bytes left is refused
    // before the table is allocated for it.
    if (surfaceCount < 0 || surfaceCount > LWSideFileRemaining(r)) return LWSideFileBad(ctx, r, "BAD_SURFACE_COUNT {%s} ", line);
    std::vector<FileSurface> table(size_t(surfaceCount), FileSurface{});
    for (int32_t i = 0; i < surfaceCount; ++i) {
        const int32_t n = LWSideFileLine(r, line);
        if (n < 0) return LWSideFileBad(ctx, r, "LINE_TOO_LONG ");
        if (n == 0) return LW_OK;
        if (!ctx->ops.SurfaceFind(ctx, line)) return LWSideFileBad(ctx, r, "BAD_SURFACE [%d] {%s} ", i, line);
        LWTextCopy(table[size_t(i)].name, LW_NAME_SIZE, line);
    }
    for (int32_t i = 0; i < surfaceCount; ++i) {
        const int32_t n = LWSideFileLine(r, line);
        if (n < 0) return LWSideFileBad(ctx, r, "LINE_TOO_LONG ");
        if (n == 0) return LW_OK;
        if (TakeImage(ctx, r, table[size_t(i)].name, line)) table[size_t(i)].image = 1;
    }
    const int32_t n = LWSideFileLine(r, line);
    if (n < 0) return LWSideFileBad(ctx, r, "LINE_TOO_LONG ");
    if (n == 0) return LW_OK;
    if (!layer || LWParseInt(line) != layer->polygonCount) return LWSideFileBad(ctx, r, "BAD_NUMOFPOLY {%s} ", line);
    // The old coordinates go only once the polygon count has matched, so a file for a different
    // mesh leaves them in place.
    ctx->ops.UVFreeAll(ctx);
    std::vector<int32_t> indices;
    for (int32_t block = 0; block < layer->polygonCount; ++block) {
        if (const int32_t k = LWSideFileLine(r, line); k <= 0) return k < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
        const char* end = nullptr;
        const int32_t index = LWParseInt(line, &end);
        const int32_t count = LWParseInt(end);
        LWPolygon* polygon = ctx->ops.PolygonGet(ctx, index);
        if (!polygon || polygon->vertexCount != count) return LWSideFileBad(ctx, r, "BAD_POLY IDX[%d] NUM[%d] ", index, count);
        const FileSurface* surface = SurfaceByName(table, polygon->surfaceName);
        const bool image = surface && surface->image;
        // Corners start at -1, and the vector is reused from polygon to polygon, so this also
        // clears the indices of the previous one.
        indices.assign(size_t(count), -1);
        for (int32_t j = 0; j < count; ++j) {
            if (const int32_t k = LWSideFileLine(r, line); k <= 0) return k < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
            // The line has been read all the same; otherwise the next polygon's header would be
            // taken from a coordinate line.
            if (!image) continue;
            double uvw[3];
            Numbers(line, uvw, 3);
            // The second coordinate is turned over: 0.25 in the file is stored as 0.75.
            indices[size_t(j)] = ctx->ops.UVAdd(ctx, uvw[0], 1 - uvw[1], uvw[2]);
        }
        if (image && ctx->ops.PolygonSelectTextureNode(ctx, index, LW_CHANNEL_COLOUR, 0))
            ctx->ops.PolygonSetUVIndices(ctx, index, count, indices.data());
    }
    return LW_OK;
}

// The state of the keyword reader.
struct KeywordState {
    std::vector<FileSurface> table;
    bool haveTable = false;
    int32_t channel = 0;
    int32_t surface = -1;
    int32_t polygon = -1;
    int32_t polygonSurface = -1;
    int32_t vertexCount = -1;  // of the current polygon once checked, else -1
    int32_t vertex = -1;
    std::vector<int32_t> uv, colours, normals;
    std::unique_ptr<LWUVSharing> sharing;  // of the coordinates since the polygon count
};

// Takes each line as a keyword with the rest of the line as its value. SURFACE_COUNT and SURFACE
// must come before a surface's name or image, and POLY, POLY_VERT_COUNT and VERT before a corner's
// data, or the line is refused. Unknown keywords are skipped, and the end of the file is the
// normal way out.
int32_t ReadKeywords(LWCtx* ctx, LWSideFileReader* r, char* line) {
    LWLayer* layer = ctx->currentLayer;
    if (const int32_t n = LWSideFileLine(r, line); n <= 0) return n < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
    {
        char* tokens[2] = {};
        const int32_t n = LWSideFileTokens(line, 2, tokens);
        const int32_t version = n == 2 ? LWParseInt(tokens[1]) : 0;
        // The version stands in the file twice: as the number on the first line, which chose this
        // reader, and here as "VERSION 4".
        if (n != 2 || strcmp(tokens[0], "VERSION") != 0 || version != 4)
            return LWSideFileBad(ctx, r, "BAD VERSION [%d]", version);
    }
    KeywordState s;
    const uint32_t flags = r->flags;
    for (;;) {
        const int32_t length = LWSideFileLine(r, line);
        if (length < 0) return LWSideFileBad(ctx, r, "LINE_TOO_LONG ");
        if (length == 0) return LW_OK;
        char* tokens[2] = {};
        if (LWSideFileTokens(line, 2, tokens) < 1) continue;
        const char* key = tokens[0];
        const char* value = tokens[1] ? tokens[1] : "";
        // Only channel 0 is applied. CHANNEL is handled before this is tested, so a later "CHANNEL
        // 0" switches reading on again.
        const bool applied = s.channel == 0;
        if (strcmp(key, "CHANNEL") == 0) {
            s.channel = LWParseInt(value);
        } else if (strcmp(key, "SURFACE_NAME") == 0 || strcmp(key, "SURFACE_IMAGE_FILE") == 0) {
            const bool name = key[8] == 'N';
            if (applied && (!s.haveTable || s.surface < 0 || s.surface >= int32_t(s.table.size())))
                return LWSideFileBad(ctx, r, "BAD_SURFACE_INDEX [%d] ", s.surface);
            // The name or file stands on a line of its own, which has to be read in skipped
            // channels too, or it would be taken for a keyword.
            const int32_t n = LWSideFileLine(r, line);
            if (n < 0) return LWSideFileBad(ctx, r, "LINE_TOO_LONG ");
            if (n == 0) return LW_OK;
            if (!applied) continue;
            FileSurface& entry = s.table[size_t(s.surface)];
            if (name) {
                if (!ctx->ops.SurfaceFind(ctx, line)) return LWSideFileBad(ctx, r, "BAD_SURFACE [%d] {%s} ", s.surface, line);
                LWTextCopy(entry.name, sizeof entry.name, line);
                // A new name clears the mark, so the image line has to follow the name. TakeImage
                // also finds the surface by this name.
                entry.image = 0;
            } else if (TakeImage(ctx, r, entry.name, line)) {
                entry.image = 1;
            }
        } else if (!applied) {
            continue;
        } else if (strcmp(key, "SURFACE_COUNT") == 0) {
            const int32_t n = LWParseInt(value);
            if (n < 0 || n > LWSideFileRemaining(r)) return LWSideFileBad(ctx, r, "BAD_SURFACE_COUNT [%d] ", n);
            s.table.assign(size_t(n), FileSurface{});
            s.haveTable = true;
        } else if (strcmp(key, "SURFACE") == 0) {
            s.surface = LWParseInt(value);
        } else if (strcmp(key, "POLY_COUNT") == 0) {
            if (!layer || LWParseInt(value) != layer->polygonCount) return LWSideFileBad(ctx, r, "BAD_NUMOFPOLY {%s} ", key);
            ctx->ops.UVFreeAll(ctx);
            // The coordinates have just been freed, so sharing starts anew rather than hand out
            // indices of freed ones.
            s.sharing = std::make_unique<LWUVSharing>(ctx, flags);
            if (flags & LW_UV_SIDE_COLOURS) ctx->ops.ColourFreeAll(ctx);
            if (flags & LW_UV_SIDE_NORMALS) ctx->ops.NormalFreeAll(ctx);
        } else if (strcmp(key, "POLY") == 0) {
            s.polygon = LWParseInt(value);
            s.vertexCount = -1;
        } else if (strcmp(key, "POLY_SURF") == 0) {
            s.polygonSurface = LWParseInt(value);
            if (!s.haveTable || s.polygonSurface < 0 || s.polygonSurface >= int32_t(s.table.size()))
                return LWSideFileBad(ctx, r, "BAD_POLY_SURF [%d] ", s.polygonSurface);
        } else if (strcmp(key, "POLY_VERT_COUNT") == 0) {
            const int32_t n = LWParseInt(value);
            LWPolygon* polygon = ctx->ops.PolygonGet(ctx, s.polygon);
            if (!polygon || polygon->vertexCount != n) return LWSideFileBad(ctx, r, "BAD_POLY IDX[%d] NUM[%d] ", s.polygon, n);
            s.vertexCount = n;
            s.vertex = -1;
            s.uv.assign(size_t(n), -1);
            s.colours.assign(size_t(n), -1);
            s.normals.assign(size_t(n), -1);
        } else if (strcmp(key, "VERT") == 0) {
            s.vertex = LWParseInt(value);
            if (s.vertexCount < 0 || s.vertex < 0 || s.vertex >= s.vertexCount)
                return LWSideFileBad(ctx, r, "BAD_VERT [%d] ", s.vertex);
        } else if (strcmp(key, "VERT_CUV") == 0 || strcmp(key, "VERT_UV") == 0 || strcmp(key, "VERT_RGB") == 0 ||
                   strcmp(key, "VERT_NORMAL") == 0) {
            if (s.vertexCount < 0 || s.vertex < 0) return LWSideFileBad(ctx, r, "BAD_VERT [%d] ", s.vertex);
            // The corner with the highest number hands the whole polygon over. With 4 corners, the
            // data of VERT 0 to 2 must therefore come before that of VERT 3; a corner without data
            // keeps index -1.
            const bool last = s.vertex + 1 == s.vertexCount;
            const size_t j = size_t(s.vertex);
            double x[3];
            Numbers(value, x, 3);
            // key[5] is the first letter after "VERT_": C or U for coordinates, R for colours, N
            // for normals.
            if (key[5] == 'C' || key[5] == 'U') {
                const bool image = s.polygonSurface >= 0 && s.polygonSurface < int32_t(s.table.size()) &&
                                   s.table[size_t(s.polygonSurface)].image;
                if (!image) continue;
                if (!s.sharing) s.sharing = std::make_unique<LWUVSharing>(ctx, flags);
                // The polygon was found when vertexCount was checked, and a new POLY resets that
                // count, so this lookup is of the same polygon.
                const int32_t* points = ctx->ops.PolygonGet(ctx, s.polygon)->points;
                s.uv[j] = s.sharing->Store(points[j], x[0], 1 - x[1], 1);
                // Kept is called only when the polygon has taken the indices.
                if (last && ctx->ops.PolygonSelectTextureNode(ctx, s.polygon, LW_CHANNEL_COLOUR, 0) &&
                    ctx->ops.PolygonSetUVIndices(ctx, s.polygon, s.vertexCount, s.uv.data()) == LW_OK)
                    s.sharing->Kept(points, s.uv.data(), s.vertexCount);
            } else if (key[5] == 'R') {
                if (!(flags & LW_UV_SIDE_COLOURS)) continue;
                s.colours[j] = ctx->ops.ColourAdd(ctx, float(x[0]), float(x[1]), float(x[2]), 1.0f);
                if (last) ctx->ops.PolygonSetColourIndices(ctx, s.polygon, s.vertexCount, s.colours.data());
            } else {
                if (!(flags & LW_UV_SIDE_NORMALS)) continue;
                s.normals[j] = ctx->ops.NormalAdd(ctx, x);
                if (last) ctx->ops.PolygonSetNormalIndices(ctx, s.polygon, s.vertexCount, s.normals.data());
            }
        }
    }
}

} // namespace

int32_t LWUVReadSideFile(LWCtx* ctx, uint32_t flags) {
    LWSideFileReader reader;
    if (const int32_t r = LWSideFileOpen(ctx, &reader, ".uv", false)) return r;
    // Set after the open, because the open zeroes the whole reader.
    reader.flags = flags;
    std::vector<char> line(LW_SIDE_LINE_SIZE);
    const int32_t first = LWSideFileLine(&reader, line.data());
    // An empty file gives version 0 and so ends as BAD_VERSION.
    reader.version = first > 0 ? LWParseInt(line.data()) : 0;
    int32_t result;
    if (first < 0)
        result = LWSideFileBad(ctx, &reader, "LINE_TOO_LONG ");
    else if (reader.version == 1 || reader.version == 2)
        result = ReadOld(ctx, &reader, line.data());
    else if (reader.version == 4) {
        try {
            result = ReadKeywords(ctx, &reader, line.data());
        } catch (const std::bad_alloc&) {
            result = LW_OK;  // no memory for the shared coordinates: reading stops, keeping what was read
        }
    }
    else {
        LWFormat(ctx->errorDetail, sizeof ctx->errorDetail, "BAD_VERSION {%s} ", first > 0 ? line.data() : "");
        result = LW_ERROR_BAD_FORMAT;
    }
    LWSideFileClose(&reader);
    return result;
}
