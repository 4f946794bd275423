// Chunk bodies of LightWave objects: the first byte picks the kind of body (LWO2 surface, LWOB surface, clip
// or envelope), the rest is parsed, sized, dumped; surfaces and clips are packed and parsed again, envelopes
// evaluated at a few times far inside and outside the keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <initializer_list>

#include "lightwave/LWClip.h"
#include "lightwave/LWEnvelope.h"
#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/LWObjectContext.h"

namespace {

// Runs a dump into a memory stream and drops the text.
template <typename Dump>
void DumpToMemory(Dump dump) {
    char* text = nullptr;
    size_t length = 0;
    if (FILE* out = open_memstream(&text, &length)) {
        dump(out);
        fclose(out);
    }
    free(text);
}

void Envelope(LWObjectContext* ctx, const uint8_t* data, int32_t size) {
    LWEnvelope e;
    LWEnvelopeParse(ctx, size, data, &e);
    LWEnvelopeSize(ctx, &e);
    DumpToMemory([&](FILE* out) { LWEnvelopeDump(ctx, &e, out); });
    LWEnvelopeFree(ctx, &e);
    const int32_t position = ctx->ops.EnvelopeAdd(ctx, 1);
    ctx->ops.EnvelopeSetData(ctx, position, size, data);
    LWEvalEnvelope* eval = LWEvalEnvelopeCreate(ctx, position);
    for (float t : {-1e30f, -3.5f, 0.0f, 0.25f, 1.0f, 7.75f, 1e30f}) LWEvalEnvelopeValue(eval, t);
    LWEvalEnvelopeFree(ctx, &eval);
}

// Parsed, serialised and parsed again: the second serialisation equals the first.
void Clip(LWObjectContext* ctx, const uint8_t* data, int32_t size) {
    LWClip clip;
    LWClipParse(ctx, size, data, &clip);
    std::vector<uint8_t> first(size_t(LWClipSize(ctx, &clip)));
    LWClipSerialise(ctx, first.data(), int32_t(first.size()), &clip);
    char name[256];
    LWClipDisplayName(ctx, &clip, name, sizeof name);
    DumpToMemory([&](FILE* out) { LWClipDump(ctx, &clip, out); });
    LWClipFree(ctx, &clip);
    LWClipParse(ctx, int32_t(first.size()), first.data(), &clip);
    std::vector<uint8_t> second(size_t(LWClipSize(ctx, &clip)));
    LWClipSerialise(ctx, second.data(), int32_t(second.size()), &clip);
    LWClipFree(ctx, &clip);
    if (first != second) abort();
}

// Packed, parsed and packed again: the second body equals the first, and image blocks are found.
void LWO2Surface(LWObjectContext* ctx, const uint8_t* data, int32_t size) {
    LWO2SurfaceChunks s;
    LWO2SurfParse(ctx, size, data, &s);
    std::vector<uint8_t> first(size_t(LWO2SurfSize(ctx, &s)));
    LWO2SurfPack(ctx, first.data(), &s);
    for (int32_t n = 0; n < 3; ++n) LWO2FindImageBlock(ctx, &s, int32_t(LWId('C', 'O', 'L', 'R')), n);
    DumpToMemory([&](FILE* out) { LWO2SurfDump(ctx, &s, out); });
    LWO2SurfFree(ctx, &s);
    LWO2SurfParse(ctx, int32_t(first.size()), first.data(), &s);
    std::vector<uint8_t> second(size_t(LWO2SurfSize(ctx, &s)));
    LWO2SurfPack(ctx, second.data(), &s);
    LWO2SurfFree(ctx, &s);
    if (first != second) abort();
}

void LWOBSurface(LWObjectContext* ctx, const uint8_t* data, int32_t size) {
    LWOBSurfaceChunks s;
    LWOBSurfParse(ctx, size, data, &s);
    std::vector<uint8_t> first(size_t(LWOBSurfSize(ctx, &s)));
    LWOBSurfPack(ctx, first.data(), &s);
    for (int32_t n = 0; n < 3; ++n) LWOBFindImageTexture(ctx, &s, int32_t(LWId('C', 'T', 'E', 'X')), n);
    DumpToMemory([&](FILE* out) { LWOBSurfDump(ctx, &s, out); });
    LWOBSurfFree(ctx, &s);
    LWOBSurfParse(ctx, int32_t(first.size()), first.data(), &s);
    std::vector<uint8_t> second(size_t(LWOBSurfSize(ctx, &s)));
    LWOBSurfPack(ctx, second.data(), &s);
    LWOBSurfFree(ctx, &s);
    if (first != second) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return 0;
    const uint8_t* body = data + 1;
    const int32_t bodySize = int32_t(size - 1);
    switch (data[0] % 4) {
    case 0:
        LWO2Surface(ctx, body, bodySize);
        break;
    case 1:
        Clip(ctx, body, bodySize);
        break;
    case 3:
        LWOBSurface(ctx, body, bodySize);
        break;
    default:
        Envelope(ctx, body, bodySize);
        break;
    }
    LWObjectContextDestroy(&ctx);
    return 0;
}
