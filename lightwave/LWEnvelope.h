#pragma once
// The parsed form of an ENVL body (the sub-chunks after the envelope index): name, behaviours, keys with
// their spans, channel plug-ins; parsed only through the bounded memory cursor.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectModel.h"

struct LWObjectContext;

struct LWEnvelopeName {
    uint16_t size;
    char name[LW_PATH_SIZE];
};

// PRE, TYPE and POST: one 16-bit value.
struct LWEnvelopeWord {
    uint16_t size;
    uint16_t value;
};

struct LWEnvelopeSpan {
    uint16_t size;
    uint32_t id;  // "TCB ", HERM, BEZI, LINE, STEP, BEZ2; 0 for a key without SPAN
    float parameters[4];
    uint16_t parameterCount;
};

struct LWEnvelopeKey {
    uint16_t size;
    float time;
    float value;
    LWEnvelopeSpan* span;
    LWEnvelopeKey* next;
    LWEnvelopeKey* previous;
};

struct LWEnvelopeChannel {
    uint16_t size;
    char server[LW_NAME_SIZE];
    uint16_t flags;
    uint8_t* data;
    uint16_t dataLength;
};

struct LWEnvelope {
    LWEnvelopeName* name;
    LWEnvelopeWord* pre;
    LWEnvelopeWord* type;
    LWEnvelopeWord* post;
    LWEnvelopeKey* keys;
    LWEnvelopeSpan* spans;
    LWEnvelopeChannel* channels;
    uint16_t keyCount;
    uint16_t channelCount;
};

constexpr uint32_t LWID_TCB = LWId('T', 'C', 'B', ' ');
constexpr uint32_t LWID_HERM = LWId('H', 'E', 'R', 'M');
constexpr uint32_t LWID_BEZI = LWId('B', 'E', 'Z', 'I');
constexpr uint32_t LWID_LINE = LWId('L', 'I', 'N', 'E');
constexpr uint32_t LWID_STEP = LWId('S', 'T', 'E', 'P');
constexpr uint32_t LWID_BEZ2 = LWId('B', 'E', 'Z', '2');

LWEnvelope* LWEnvelopeParse(LWObjectContext* ctx, int32_t size, const void* body, LWEnvelope* out);
LWEnvelopeKey* LWEnvelopeAddKey(LWObjectContext* ctx, LWEnvelope* envelope);
LWEnvelopeSpan* LWEnvelopeLastSpan(LWObjectContext* ctx, LWEnvelope* envelope);
LWEnvelopeChannel* LWEnvelopeAddChannel(LWObjectContext* ctx, LWEnvelope* envelope);
int32_t LWEnvelopeSize(LWObjectContext* ctx, LWEnvelope* envelope);
void LWEnvelopeDump(LWObjectContext* ctx, const LWEnvelope* envelope, FILE* stream);
void LWEnvelopeFree(LWObjectContext* ctx, LWEnvelope* envelope);
