/*
 * Turns a parsed envelope into an array of linked keys with curve shapes and tangents, then
 * computes its value at a time. LWEvalEnvelopeCreate copies the keys, then applies the spans, then
 * derives tangents, each pass using what the one before filled in. LWEvalEnvelopeValue first
 * handles a time outside the keys by the pre or post behaviour, then finds the interval and lets
 * the shape of the key that ends it choose the formula. Evaluation stores the interval it found in
 * lastUsed, so calls on one envelope must not overlap.
 */
#include "lightwave/LWEvalEnvelope.h"

#include <cmath>
#include <cstdlib>

#include "lightwave/LWCurve.h"
#include "lightwave/LWEnvelope.h"
#include "lightwave/LWObjectContext.h"

namespace {

int32_t ShapeOf(uint32_t id) {
    switch (id) {
    case LWID_HERM: return LW_SHAPE_HERM;
    case LWID_BEZI: return LW_SHAPE_BEZI;
    case LWID_LINE: return LW_SHAPE_LINE;
    case LWID_STEP: return LW_SHAPE_STEP;
    case LWID_BEZ2: return LW_SHAPE_BEZ2;
    default: return LW_SHAPE_TCB;
    }
}

// A behaviour that is missing or unknown acts as constant.
int32_t BehaviourOf(const LWEnvelopeWord* word) {
    // The value is unsigned, so the upper bound is the only range check needed.
    if (!word || word->value > LW_BEHAVIOUR_LINEAR) return LW_BEHAVIOUR_CONSTANT;
    return int32_t(word->value);
}

// Needs value and previous of the key already set, because a HERM or LINE span with fewer than two
// parameters takes its incoming tangent from them.
void SetFromSpan(LWEvalKey& key, const LWEnvelopeSpan& span) {
    const float* p = span.parameters;
    const uint16_t n = span.parameterCount;
    // Parameters the span did not supply read as 0.
    auto param = [&](int i) { return i < n ? p[i] : 0.0f; };
    // A key without a span and one with an unknown id both become TCB, but only a real TCB span
    // fills tension, continuity and bias; the others keep the zeros from calloc.
    key.shape = span.id == 0 ? LW_SHAPE_TCB : ShapeOf(span.id);
    switch (key.shape) {
    case LW_SHAPE_TCB:
        if (span.id == LWID_TCB) {
            key.tension = param(0);
            key.continuity = param(1);
            key.bias = param(2);
        }
        break;
    case LW_SHAPE_HERM:
    case LW_SHAPE_LINE:
        if (n >= 2) {
            key.incoming = p[0];
            key.outgoing = p[1];
        } else if (key.previous) {
            // With value 5 after a key of value 2 the incoming tangent is 3. A first key has no
            // previous one and stays at 0.
            key.incoming = key.value - key.previous->value;
            key.outgoing = 0;
        }
        break;
    case LW_SHAPE_BEZI:
        key.incoming = param(0);
        key.outgoing = param(1);
        break;
    // For BEZ2 these fields hold handle offsets from the key: tension and continuity are time and
    // value of the incoming handle, bias and incoming those of the outgoing one (see LWBez2Value).
    case LW_SHAPE_BEZ2:
        key.tension = param(0);
        key.continuity = param(1);
        key.bias = param(2);
        key.incoming = param(3);
        break;
    default:
        break;
    }
}

} // namespace

LWEvalEnvelope* LWEvalEnvelopeCreate(LWObjectContext* ctx, int32_t position) {
    LWEnvelopeEntry* entry = ctx->ops.EnvelopeGet ? ctx->ops.EnvelopeGet(ctx, position) : nullptr;
    if (!entry) return nullptr;
    LWEnvelope parsed;
    LWEnvelopeParse(ctx, entry->size, entry->data, &parsed);
    auto* e = static_cast<LWEvalEnvelope*>(calloc(1, sizeof(LWEvalEnvelope)));
    if (!e) {
        LWEnvelopeFree(ctx, &parsed);
        return nullptr;
    }
    e->keyCount = parsed.keyCount;
    e->preBehaviour = BehaviourOf(parsed.pre);
    e->postBehaviour = BehaviourOf(parsed.post);
    // Without keys firstKey stays null, and LWEvalEnvelopeValue answers 0 from keyCount before it
    // touches a key.
    if (parsed.keyCount > 0) {
        e->firstKey = static_cast<LWEvalKey*>(calloc(parsed.keyCount, sizeof(LWEvalKey)));
        if (!e->firstKey) {
            free(e);
            LWEnvelopeFree(ctx, &parsed);
            return nullptr;
        }
    }
    const int32_t n = e->keyCount;
    LWEvalKey* keys = e->firstKey;
    for (int32_t i = 0; i < n; ++i) {
        keys[i].time = parsed.keys[i].time;
        keys[i].value = parsed.keys[i].value;
        keys[i].previous = i ? &keys[i - 1] : nullptr;
        keys[i].next = i + 1 < n ? &keys[i + 1] : nullptr;
    }
    // A second pass, since SetFromSpan looks back through previous. Span i belongs to key i.
    for (int32_t i = 0; i < n; ++i) SetFromSpan(keys[i], parsed.spans[i]);
    e->lastUsed = keys;
    e->lastKey = n ? &keys[n - 1] : nullptr;
    for (int32_t i = 0; i + 1 < n; ++i) {
        LWEvalKey& k = keys[i];
        LWEvalKey& next = keys[i + 1];
        const float dt = next.time - k.time;
        const float d = next.value - k.value;
        // The shape of the later key decides for the interval, and k.outgoing from its own span is
        // overwritten here. An earlier key that is not TCB counts as one with all three parameters
        // 0.
        if (next.shape == LW_SHAPE_TCB) {
            const bool tcb = k.shape == LW_SHAPE_TCB;
            const float T = tcb ? k.tension : 0.0f, C = tcb ? k.continuity : 0.0f, B = tcb ? k.bias : 0.0f;
            const float a = (1 - T) * (1 + C) * (1 + B);
            const float b = (1 - T) * (1 - C) * (1 - B);
            k.outgoing = k.previous ? a * (k.value - k.previous->value) + d * b : d * (a + b) / 2;
            const float T2 = next.tension, C2 = next.continuity, B2 = next.bias;
            const float dd = (1 - T2) * (1 + C2) * (1 - B2);
            const float ee = (1 - T2) * (1 - C2) * (1 + B2);
            next.incoming = next.next ? d * ee + dd * (next.next->value - next.value) : d * (ee + dd) / 2;
        } else if (next.shape == LW_SHAPE_LINE || next.shape == LW_SHAPE_STEP) {
            k.outgoing = d;
            next.incoming = d;
            // The factor is the inverse of r in LWOutgoingTangent. With keys at times 0, 1 and 3
            // and d = 4 it is 3/2, giving 6, and r = 2/3 brings that back to 4. The incoming side
            // mirrors this with LWIncomingTangent.
            if (k.previous) k.outgoing *= (next.time - k.previous->time) / dt;
            if (next.next) next.incoming *= (next.next->time - k.time) / dt;
        }
    }
    LWEnvelopeFree(ctx, &parsed);
    return e;
}

// The keys are one block, so a single free releases them all. nextChannel is not followed: whoever
// holds a chain must read the link before freeing.
void LWEvalEnvelopeFree(LWObjectContext*, LWEvalEnvelope** slot) {
    if (!slot || !*slot) return;
    free((*slot)->firstKey);
    free(*slot);
    *slot = nullptr;
}

// The tangent is the value change over the whole interval, as the Hermite basis on 0..1 expects. r
// corrects for uneven key spacing: keys at times 0, 1, 3 with values 0, 1, 3 and zero TCB
// parameters give 2/3 * (1 + 2) = 2, exactly the straight line's rise.
float LWOutgoingTangent(const LWEvalKey* key0, const LWEvalKey* key1) {
    const LWEvalKey* p = key0->previous;
    const float d = key1->value - key0->value;
    const float r = p ? (key1->time - key0->time) / (key1->time - p->time) : 1.0f;
    switch (key0->shape) {
    case LW_SHAPE_TCB: {
        const float T = key0->tension, C = key0->continuity, B = key0->bias;
        const float a = (1 - T) * (1 + C) * (1 + B);
        const float b = (1 - T) * (1 - C) * (1 - B);
        return p ? r * (a * (key0->value - p->value) + b * d) : b * d;
    }
    case LW_SHAPE_HERM:
    case LW_SHAPE_BEZI:
        // The tangent the building step stored for the key.
        return p ? key0->outgoing * r : key0->outgoing;
    case LW_SHAPE_LINE:
        return p ? r * (d + key0->value - p->value) : d;
    case LW_SHAPE_BEZ2: {
        const float dt = key1->time - key0->time;
        // The slope of the outgoing handle times the interval: dt 2 with a handle 0.5 later and 1
        // higher gives 4. A handle with almost no time offset would divide by zero, so a large
        // fixed factor replaces the division.
        return std::fabs(key0->bias) > 0.00001f ? dt * key0->incoming / key0->bias : dt * key0->incoming * 100000.0f;
    }
    default:
        return 0;
    }
}

// Mirror of LWOutgoingTangent with the sign of continuity swapped, so a nonzero continuity makes
// the two sides of a key differ. LWEvalEnvelopeValue calls it just for the three shapes handled
// here.
float LWIncomingTangent(const LWEvalKey* key0, const LWEvalKey* key1) {
    const LWEvalKey* q = key1->next;
    const float d = key1->value - key0->value;
    const float r = q ? (key1->time - key0->time) / (q->time - key0->time) : 1.0f;
    switch (key1->shape) {
    case LW_SHAPE_TCB: {
        const float T = key1->tension, C = key1->continuity, B = key1->bias;
        const float a = (1 - T) * (1 - C) * (1 + B);
        const float b = (1 - T) * (1 + C) * (1 - B);
        return q ? r * (b * (q->value - key1->value) + a * d) : a * d;
    }
    case LW_SHAPE_HERM:
    case LW_SHAPE_BEZI:
        return q ? key1->incoming * r : key1->incoming;
    default:
        return 0;
    }
}

// Treats the interval as a Bezier curve in time and value: s comes from the four time coordinates
// and is then applied to the four values. When key0 is not BEZ2, its control point lies a third of
// the way along, with a third of its Hermite tangent.
float LWBez2Value(const LWEvalKey* key0, const LWEvalKey* key1, float time) {
    const bool bez2 = key0->shape == LW_SHAPE_BEZ2;
    const float x1 = bez2 ? key0->time + key0->bias : key0->time + (key1->time - key0->time) / 3;
    const float s = LWBez2Parameter(key0->time, x1, key1->time + key1->tension, key1->time, time, 0.0f, 1.0f);
    const float y1 = bez2 ? key0->value + key0->incoming : key0->value + LWOutgoingTangent(key0, key1) / 3;
    return LWBezierValue(key0->value, y1, key1->value + key1->continuity, key1->value, s);
}

float LWEvalEnvelopeValue(LWEvalEnvelope* e, float time) {
    if (!e || e->keyCount <= 0) return 0;
    LWEvalKey* first = e->firstKey;
    LWEvalKey* last = e->lastKey;
    // One key gives its value at every time, whatever the behaviours; the code below relies on a
    // second key.
    if (e->keyCount == 1) return first->value;
    float offset = 0;
    const float period = last->time - first->time;
    if (time < first->time || time > last->time) {
        const bool before = time < first->time;
        const int32_t behaviour = before ? e->preBehaviour : e->postBehaviour;
        switch (behaviour) {
        case LW_BEHAVIOUR_RESET:
            return 0;
        case LW_BEHAVIOUR_REPEAT:
        case LW_BEHAVIOUR_OSCILLATE:
        case LW_BEHAVIOUR_OFFSET_REPEAT: {
            // Keys that all lie at one time leave no range to wrap into.
            if (!(period > 0)) return first->value;
            float periods = 0;
            time = LWCurveWrap(time, first->time, last->time, periods);
            // Odd periods run backwards: with keys from 2 to 6, a wrapped time of 3 becomes 5.
            if (behaviour == LW_BEHAVIOUR_OSCILLATE && LWCurveOddPeriods(periods))
                time = first->time + last->time - time;
            // Shifts each repeat by the rise from first to last key: a rise of 10 and periods of
            // -2 add 20.
            if (behaviour == LW_BEHAVIOUR_OFFSET_REPEAT) offset = -periods * (last->value - first->value);
            break;
        }
        case LW_BEHAVIOUR_LINEAR:
            if (before) {
                if (first->shape == LW_SHAPE_LINE) {
                    const LWEvalKey* second = first->next;
                    const float dt = second->time - first->time;
                    return dt != 0 ? first->value + (time - first->time) * (second->value - first->value) / dt : second->value;
                }
                // Other shapes continue along the tangent stored by LWEvalEnvelopeCreate.
                return first->value + (time - first->time) * first->outgoing;
            }
            if (last->shape != LW_SHAPE_LINE) return last->value + (time - last->time) * last->incoming;
            {
                const LWEvalKey* prior = last->previous;
                const float dt = last->time - prior->time;
                return dt != 0 ? last->value + (time - last->time) * (last->value - prior->value) / dt : last->value;
            }
        default:  // constant, and anything unknown
            return before ? first->value : last->value;
        }
    }
    // The search runs forward only, so it resumes at lastUsed just when that key is not later than
    // the time, else it starts over. It stops at the last key but one, which keeps key1 non-null.
    LWEvalKey* key0 = e->lastUsed && e->lastUsed->time <= time ? e->lastUsed : first;
    while (key0->next && key0->next->next && time > key0->next->time) key0 = key0->next;
    e->lastUsed = key0;
    const LWEvalKey* key1 = key0->next;
    const float dt = key1->time - key0->time;
    if (!(dt != 0)) return key1->value + offset;  // keys at one time: the later key's value
    const float t = (time - key0->time) / dt;
    float value;
    // key1's shape picks the formula, while key0's own shape still determines the outgoing tangent
    // inside LWOutgoingTangent.
    switch (key1->shape) {
    case LW_SHAPE_LINE: value = key0->value + (key1->value - key0->value) * t; break;
    case LW_SHAPE_STEP: value = key0->value; break;
    case LW_SHAPE_BEZ2: value = LWBez2Value(key0, key1, time); break;
    case LW_SHAPE_TCB:
    case LW_SHAPE_HERM:
    case LW_SHAPE_BEZI: {
        float h[4];
        LWHermiteBasis(t, h);
        value = h[0] * key0->value + h[1] * key1->value + h[2] * LWOutgoingTangent(key0, key1) +
                h[3] * LWIncomingTangent(key0, key1);
        break;
    }
    default: value = 0; break;
    }
    return value + offset;
}
