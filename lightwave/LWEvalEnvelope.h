#pragma once
// Envelopes in the form evaluated at a time: keys with their curve shapes and tangents, the behaviours
// before the first and after the last key. Single precision throughout.
#include <cstdint>

struct LWObjectContext;

// Behaviours outside the keys.
enum : int32_t {
    LW_BEHAVIOUR_RESET = 0,
    LW_BEHAVIOUR_CONSTANT = 1,
    LW_BEHAVIOUR_REPEAT = 2,
    LW_BEHAVIOUR_OSCILLATE = 3,
    LW_BEHAVIOUR_OFFSET_REPEAT = 4,
    LW_BEHAVIOUR_LINEAR = 5,
};

// Curve shapes of the interval that ends at a key.
enum : int32_t { LW_SHAPE_TCB = 0, LW_SHAPE_HERM, LW_SHAPE_BEZI, LW_SHAPE_LINE, LW_SHAPE_STEP, LW_SHAPE_BEZ2 };

struct LWEvalKey {
    float value;
    float time;
    int32_t shape;
    float tension, continuity, bias;  // BEZ2: its first three parameters
    float incoming;                   // BEZ2: its fourth parameter
    float outgoing;
    float spare;
    LWEvalKey* next;
    LWEvalKey* previous;
};

struct LWEvalEnvelope {
    LWEvalKey* lastUsed;
    LWEvalKey* lastKey;
    LWEvalKey* firstKey;
    int32_t keyCount;
    int32_t preBehaviour;
    int32_t postBehaviour;
    LWEvalEnvelope* nextChannel;
};

// The evaluation envelope of the envelope at a position of the context's list, or null.
LWEvalEnvelope* LWEvalEnvelopeCreate(LWObjectContext* ctx, int32_t position);
float LWEvalEnvelopeValue(LWEvalEnvelope* envelope, float time);
void LWEvalEnvelopeFree(LWObjectContext* ctx, LWEvalEnvelope** envelope);

float LWOutgoingTangent(const LWEvalKey* key0, const LWEvalKey* key1);
float LWIncomingTangent(const LWEvalKey* key0, const LWEvalKey* key1);
float LWBez2Value(const LWEvalKey* key0, const LWEvalKey* key1, float time);
