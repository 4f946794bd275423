// Chunk bodies of LightWave objects: the first byte picks the kind of body, the rest is parsed, sized,
// dumped and, for envelopes, evaluated at a few times far inside and outside the keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "lightwave/LWEnvelope.h"
#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/LWObjectContext.h"

namespace {

void Envelope(LWObjectContext* ctx, const uint8_t* data, int32_t size) {
    LWEnvelope e;
    LWEnvelopeParse(ctx, size, data, &e);
    LWEnvelopeSize(ctx, &e);
    char* text = nullptr;
    size_t length = 0;
    if (FILE* out = open_memstream(&text, &length)) {
        LWEnvelopeDump(ctx, &e, out);
        fclose(out);
    }
    free(text);
    LWEnvelopeFree(ctx, &e);
    const int32_t position = ctx->ops.EnvelopeAdd(ctx, 1);
    ctx->ops.EnvelopeSetData(ctx, position, size, data);
    LWEvalEnvelope* eval = LWEvalEnvelopeCreate(ctx, position);
    for (float t : {-1e30f, -3.5f, 0.0f, 0.25f, 1.0f, 7.75f, 1e30f}) LWEvalEnvelopeValue(eval, t);
    LWEvalEnvelopeFree(ctx, &eval);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return 0;
    const uint8_t* body = data + 1;
    const int32_t bodySize = int32_t(size - 1);
    switch (data[0] % 4) {
    default:
        Envelope(ctx, body, bodySize);
        break;
    }
    LWObjectContextDestroy(&ctx);
    return 0;
}
