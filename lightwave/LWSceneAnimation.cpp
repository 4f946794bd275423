/*
 * Evaluates and edits keyframe curves: envelopes, whose keys hold one value at a time, and
 * motions, whose keys hold position, rotation and scale at a frame. Keys sit in an array but are
 * followed through their links, which must be in time order before evaluation; the ordering
 * functions see to that. Evaluation starts from a cached key and updates it, so even reading a
 * curve writes to its record. A motion can be turned into nine envelopes with prepared tangents.
 * Keys inserted later are allocated one by one and belong to the envelope, so from then on the
 * links and not the array give the sequence.
 */
#include "lightwave/LWSceneAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lightwave/LWCurve.h"

namespace {

// Slack for comparing envelope times: a time this little outside the keys counts as inside, and
// LWSceneKeyAtTime takes keys nearer than this as the same.
constexpr double kEps = 1.1920928955078125e-07;           // 2^-23
constexpr double kHandle = double(1e-5f);                  // the handle threshold, single precision

// Links the record's key array both ways, in array order; the cached key is the first, the last the last.
template <typename Record>
void LinkKeys(Record* r) {
    const int32_t n = r->NumKey;
    for (int32_t i = 0; i < n; ++i) {
        r->keys[i].next = i + 1 < n ? &r->keys[i + 1] : nullptr;
        r->keys[i].previous = i > 0 ? &r->keys[i - 1] : nullptr;
    }
    r->cachedKey = n > 0 ? &r->keys[0] : nullptr;
    r->lastKey = n > 0 ? &r->keys[n - 1] : nullptr;
}

// A zero-filled record over a fresh array of n zero-filled keys linked both ways, the cached key the first
// and the last key the last; null when memory runs out.
template <typename Record, typename Key>
Record* NewWithKeys(int32_t n) {
    if (n < 0) return nullptr;
    auto* r = static_cast<Record*>(calloc(1, sizeof(Record)));
    if (!r) return nullptr;
    if (n > 0 && !(r->keys = static_cast<Key*>(calloc(size_t(n), sizeof(Key))))) {
        free(r);
        return nullptr;
    }
    r->NumKey = n;
    LinkKeys(r);
    return r;
}

// The record's key array in a time order of its own, stable; a time that is no number goes last.
template <typename Record, typename Time>
void OrderKeys(Record* r, Time time) {
    // Must run before LWSceneKeyAtTime adds keys, as NumKey then also counts keys outside this
    // array.
    if (!r || !r->keys || r->NumKey < 2) return;
    // A time that is no number compares false with everything, which breaks the consistent
    // ordering stable_sort requires; as infinity it has a definite place.
    const auto order = [&](const auto& k) {
        const double t = double(time(k));
        return std::isnan(t) ? HUGE_VAL : t;
    };
    std::stable_sort(r->keys, r->keys + r->NumKey, [&](const auto& a, const auto& b) { return order(a) < order(b); });
    // Sorting moves whole keys with their old links inside, so the links are rebuilt and the
    // cached key is reset.
    LinkKeys(r);
}

// The array's first key need not be the earliest, since LWSceneKeyAtTime can link keys before it.
// An envelope that began empty has no array and is entered through its last key.
LWSceneKey* FirstKey(const LWSceneEnvelope* e) {
    LWSceneKey* k = e->keys ? e->keys : e->lastKey;
    while (k && k->previous) k = k->previous;
    return k;
}

// Whole spans that bring t inside the keys, counted by division so that any time ends at once; a few
// one-span steps after it settle rounding, and what rounding cannot reach is held at the keys' ends.
int64_t SpansBefore(double first, double t, double span) {
    // With first 0, t -2.5 and span 1 this gives 3, which moves t to 0.5. The tolerance keeps t =
    // -2 at 2 spans instead of 3. For times after the keys the caller passes t as first and the
    // last key's time as t. The upper limit keeps the conversion to an integer defined.
    const double n = std::ceil((first - t - kEps) / span);
    return n > 0 && n < 9.0e15 ? int64_t(n) : 1;
}

// The share of a span in a longer one. Keys in time order give no empty longer span but where three keys
// share a time, whose span is never evaluated; there the share is 1, as an empty span leaves tangents
// unscaled.
double Share(double part, double whole) { return whole > 0 ? part / whole : 1; }

// The line through both keys, also beyond them: through (0, 0) and (2, 4), t = -1 gives 4 + (-3) *
// 2 = -2.
double Line(const LWSceneKey* a, const LWSceneKey* b, double t) {
    return b->value + (t - b->time) * (a->value - b->value) / (a->time - b->time);
}

// u runs over the span from 0 to 1, so the tangents are changes of value per whole span, not per
// unit of time.
double Hermite(const LWSceneKey* k0, const LWSceneKey* k1, double u) {
    double h[4];
    LWScene::HermiteBasis(u, h);
    return h[0] * k0->value + h[1] * k1->value + h[2] * LWScene::OutgoingTangent(k0, k1) + h[3] * LWScene::IncomingTangent(k0, k1);
}

// Null for an unknown kind, which LWSceneEvaluateMotion uses to refuse the call.
const double* Component(const LWSceneMotionKey* k, int32_t kind) {
    return kind == LW_SCENE_POSITION ? k->position : kind == LW_SCENE_ROTATION ? k->rotation : kind == LW_SCENE_SCALE ? k->scale : nullptr;
}

} // namespace

LWSceneEnvelope* LWSceneEnvelopeNew(int32_t n) {
    LWSceneEnvelope* e = NewWithKeys<LWSceneEnvelope, LWSceneKey>(n);
    // Behaviour 1 holds the end keys' values outside the keys; the 0 left by clearing would make
    // the curve drop to 0 there.
    if (e) e->preBehaviour = e->postBehaviour = 1;
    return e;
}

// Frees the whole chain from this envelope on. Added keys are allocations of their own, so they
// are released through their own list, besides the array.
void LWSceneEnvelopeFree(LWSceneEnvelope* envelope) {
    while (envelope) {
        LWSceneEnvelope* next = envelope->next;
        for (LWSceneAddedKey* a = envelope->addedKeys; a;) {
            LWSceneAddedKey* link = a->link;
            free(a);
            a = link;
        }
        free(envelope->keys);
        free(envelope);
        envelope = next;
    }
}

LWSceneMotion* LWSceneMotionNew(int32_t n) { return NewWithKeys<LWSceneMotion, LWSceneMotionKey>(n); }

void LWSceneOrderKeys(LWSceneEnvelope* envelope) {
    OrderKeys(envelope, [](const LWSceneKey& k) { return k.time; });
}

void LWSceneOrderMotionKeys(LWSceneMotion* motion) {
    OrderKeys(motion, [](const LWSceneMotionKey& k) { return k.Step; });
}

void LWSceneMotionFree(LWSceneMotion* motion) {
    if (!motion) return;
    free(motion->keys);
    free(motion);
}

// The tangent with which the curve leaves k0, chosen by k0's shape and scaled by this span's share
// of the two spans around k0. For shape 3 with times 0, 1, 2 and values 0, 1, 3, leaving the
// middle key: 0.5 * (2 + 1) = 1.5. Without a previous key only the difference ahead counts.
double LWScene::OutgoingTangent(const LWSceneKey* k0, const LWSceneKey* k1) {
    const LWSceneKey* p = k0->previous;
    const double r = p ? Share(k1->time - k0->time, k1->time - p->time) : 1;
    switch (k0->shape) {
    case 0: {
        const double T = k0->Tension, C = k0->Continuity, B = k0->Bias;
        const double c = (1 - T) * (1 - C) * (1 - B) * (k1->value - k0->value);
        return p ? ((k0->value - p->value) * (1 - T) * (1 + C) * (1 + B) + c) * r : c;
    }
    case 1:
    case 2:
        // For these shapes Continuity holds the outgoing tangent itself; the incoming one is in
        // Tension.
        return p ? k0->Continuity * r : k0->Continuity;
    case 3: {
        const double d = k1->value - k0->value;
        return p ? r * (d + k0->value - p->value) : d;
    }
    case 5:
        // For shape 5, Bias and Param0 are the handle's offsets in time and value, so their
        // quotient is the slope: span 2, Bias 0.5, Param0 1 gives 4. For a Bias near 0 a fixed
        // factor replaces the division.
        return std::fabs(k0->Bias) > kHandle ? (k1->time - k0->time) * k0->Param0 / k0->Bias : (k1->time - k0->time) * k0->Param0 * 100000;
    default:
        return 0;
    }
}

// The mirror of OutgoingTangent: k1's shape decides, the next key takes the previous one's place,
// and the bias signs swap. Shape 5 gives 0 here because its spans are evaluated by Bezier2Value,
// which uses k1's handle directly.
double LWScene::IncomingTangent(const LWSceneKey* k0, const LWSceneKey* k1) {
    const LWSceneKey* n = k1->next;
    const double q = n ? Share(k1->time - k0->time, n->time - k0->time) : 1;
    switch (k1->shape) {
    case 0: {
        const double T = k1->Tension, C = k1->Continuity, B = k1->Bias;
        const double e = (1 - T) * (1 - C) * (1 + B) * (k1->value - k0->value);
        return n ? ((n->value - k1->value) * (1 - T) * (1 + C) * (1 - B) + e) * q : e;
    }
    case 1:
    case 2:
        return n ? k1->Tension * q : k1->Tension;
    case 3: {
        const double d = k1->value - k0->value;
        return n ? q * (d + n->value - k1->value) : d;
    }
    default:
        return 0;
    }
}

// Time and value are two Bezier curves over one parameter: the first is solved for s, the second
// evaluated there. The handle before k1 is stored as offsets, Tension in time and Continuity in
// value. A k0 of another shape has no handle, so one is placed at a third of the span and of its
// tangent.
double LWScene::Bezier2Value(const LWSceneKey* k0, const LWSceneKey* k1, double time) {
    const double x1 = k0->shape == 5 ? k0->time + k0->Bias : k0->time + (k1->time - k0->time) / 3;
    const double s = LWScene::BezierParameter(k0->time, x1, k1->time + k1->Tension, k1->time, time, 0.0, 1.0);
    const double y1 = k0->shape == 5 ? k0->value + k0->Param0 : k0->value + LWScene::OutgoingTangent(k0, k1) / 3;
    return LWScene::BezierValue(k0->value, y1, k1->value + k1->Continuity, k1->value, s);
}

void LWScene::HermiteBasis(double u, double h[4]) { LWHermiteBasis(u, h); }

double LWScene::BezierParameter(double x0, double x1, double x2, double x3, double time, double low, double high) {
    return LWBez2Parameter(x0, x1, x2, x3, time, low, high);
}

double LWScene::BezierValue(double a, double b, double c, double d, double s) { return LWBezierValue(a, b, c, d, s); }

// Cuts the curve at s by repeated interpolation. Out[0] to out[3] control the left part and out[3]
// to out[6] the right, sharing the point on the curve. {0, 0, 3, 3} at 0.5 gives {0, 0, 0.75, 1.5,
// 2.25, 3, 3}.
void LWScene::SplitBezier(const double p[4], double s, double out[7]) {
    const double p01 = (1 - s) * p[0] + s * p[1], p12 = (1 - s) * p[1] + s * p[2], p23 = (1 - s) * p[2] + s * p[3];
    const double p012 = (1 - s) * p01 + s * p12, p123 = (1 - s) * p12 + s * p23;
    const double p0123 = (1 - s) * p012 + s * p123;
    const double result[7] = {p[0], p01, p012, p0123, p123, p23, p[3]};
    memcpy(out, result, sizeof result);
}

// A time outside the keys is first settled by the behaviour of that side, which either returns a
// value or brings t inside; then the span around t is evaluated. Without keys the value is 0.
double LWSceneEvaluateEnvelope(LWSceneEnvelope* e, double t) {
    if (!e || e->NumKey <= 0 || !e->lastKey) return 0;
    LWSceneKey* first = FirstKey(e);
    LWSceneKey* last = e->lastKey;
    if (e->NumKey == 1 || first == last) return first->value;
    const double span = last->time - first->time;
    double offset = 0;
    // An infinite time would get no usable span count, and one that is no number would slip
    // through the comparisons below.
    if (!std::isfinite(t)) return first->value;
    if (first->time - t > kEps) {
        switch (e->preBehaviour) {
        case 0: return 0;
        case 2:
        case 3:
        case 4: {
            // A span within the tolerance cannot bring the time in: the first key's value.
            if (!(span > kEps)) return first->value;
            int64_t n = SpansBefore(first->time, t, span);
            // With keys from 0 to 2, t = -3 needs 2 spans and becomes 1.
            t += double(n) * span;
            for (int step = 0; step < 4 && first->time - t > kEps; ++step) t += span, ++n;
            t = std::fmin(std::fmax(t, first->time), last->time);
            // Behaviour 3 runs alternate repetitions backwards: after an odd number of spans, 0.5
            // between keys at 0 and 2 is read at 1.5.
            if (e->preBehaviour == 3 && n % 2 == 1) t = first->time + last->time - t;
            // Behaviour 4 joins the repetitions end to end by shifting the value: 2 spans before
            // keys rising from 0 to 10 give -20.
            if (e->preBehaviour == 4) offset -= double(n) * (last->value - first->value);
            break;
        }
        case 5:
            // Goes on in a straight line: for shape 3 through the first two keys, for other shapes
            // with the stored Param1 as slope.
            return first->shape == 3 ? Line(first, first->next, t) : first->value + (t - first->time) * first->Param1;
        default:  // 1, and codes naming no behaviour
            return first->value;
        }
    } else if (t - last->time > kEps) {
        switch (e->postBehaviour) {
        case 0: return 0;
        case 2:
        case 3:
        case 4: {
            if (!(span > kEps)) return first->value;
            // The distance now runs from the last key to t, hence the exchanged arguments; the
            // offset below is added, not subtracted.
            int64_t n = SpansBefore(t, last->time, span);
            t -= double(n) * span;
            for (int step = 0; step < 4 && t - last->time > kEps; ++step) t -= span, ++n;
            t = std::fmin(std::fmax(t, first->time), last->time);
            if (e->postBehaviour == 3 && n % 2 == 1) t = first->time + last->time - t;
            if (e->postBehaviour == 4) offset += double(n) * (last->value - first->value);
            break;
        }
        case 5:
            return last->shape == 3 ? Line(last, last->previous, t) : last->value + (t - last->time) * last->Param0;
        default:
            return last->value;
        }
    }
    // The cached key saves walking from the start when times rise; it serves only if it is not
    // later than t, because the walk goes forward.
    LWSceneKey* k0 = e->cachedKey && e->cachedKey->time - t <= kEps ? e->cachedKey : first;
    while (k0->next && t - k0->next->time > kEps) k0 = k0->next;
    e->cachedKey = k0;
    const LWSceneKey* k1 = k0->next;
    // Reached when the cached key is itself the last one.
    if (!k1) return k0->value + offset;
    // Keys at one time give the later key.
    if (!(k1->time - k0->time > 0)) return k1->value + offset;
    const double u = (t - k0->time) / (k1->time - k0->time);
    double value;
    // The later key's shape rules the span. Shape 3 from value 10 at time 2 to 20 at time 6 gives
    // 12.5 at time 3; shape 4 holds the earlier value until the next key takes over.
    switch (k1->shape) {
    case 3: value = k0->value + u * (k1->value - k0->value); break;
    case 4: value = k0->value; break;
    case 5: value = LWScene::Bezier2Value(k0, k1, t); break;
    case 0:
    case 1:
    case 2: value = Hermite(k0, k1, u); break;
    default: value = 0; break;
    }
    return value + offset;
}

// x is in frames, as the keys' Step. Out is left untouched when there are no keys or the kind is
// unknown, so the caller must set it beforehand.
void LWSceneEvaluateMotion(LWSceneMotion* m, int32_t kind, double x, double out[3]) {
    if (!m || m->NumKey <= 0 || !m->keys || !Component(&m->keys[0], kind)) return;
    const LWSceneMotionKey* first = &m->keys[0];
    const LWSceneMotionKey* last = m->lastKey ? m->lastKey : &m->keys[m->NumKey - 1];
    // Written as a negated comparison so that an x that is no number also ends here, with the last
    // key's value.
    if (m->NumKey == 1 || !(x < last->Step)) {
        memcpy(out, Component(m->NumKey == 1 ? first : last, kind), 3 * sizeof(double));
        return;
    }
    LWSceneMotionKey* k0 = m->cachedKey && x >= m->cachedKey->Step ? m->cachedKey : &m->keys[0];
    while (k0->next && x > k0->next->Step) k0 = k0->next;
    m->cachedKey = k0;
    const LWSceneMotionKey* k1 = k0->next;
    if (!k1) {
        memcpy(out, Component(k0, kind), 3 * sizeof(double));
        return;
    }
    const double dt = double(k1->Step) - double(k0->Step);
    // Keys at one frame give the later key.
    if (!(dt > 0)) {
        memcpy(out, Component(k1, kind), 3 * sizeof(double));
        return;
    }
    const double u = (x - k0->Step) / dt;
    const double* a0 = Component(k0, kind);
    const double* a1 = Component(k1, kind);
    if (k1->Linear) {
        for (int i = 0; i < 3; ++i) out[i] = a0[i] + u * (a1[i] - a0[i]);
        return;
    }
    // Weights of the differences on either side of a key: a and b for leaving k0, c and e for
    // arriving at k1. With tension, continuity and bias at 0 they are all 1.
    const double a = (1 - k0->Tension) * (1 + k0->Continuity) * (1 + k0->Bias);
    const double b = (1 - k0->Tension) * (1 - k0->Continuity) * (1 - k0->Bias);
    const double c = (1 - k1->Tension) * (1 - k1->Continuity) * (1 + k1->Bias);
    const double e = (1 - k1->Tension) * (1 + k1->Continuity) * (1 - k1->Bias);
    const LWSceneMotionKey* p = k0->previous;
    const LWSceneMotionKey* n = k1 != last ? k1->next : nullptr;
    const double mscale = p ? Share(dt, double(k1->Step) - p->Step) : 0;
    const double lscale = n ? Share(dt, double(n->Step) - k0->Step) : 0;
    double h[4];
    LWScene::HermiteBasis(u, h);
    for (int i = 0; i < 3; ++i) {
        const double d = a1[i] - a0[i];
        // Between two neighbours the weighted differences are scaled by the span's share. At an
        // end key the mean of both weights applies to the one difference there is, as in
        // PrepareTangents.
        const double outgoing = p ? ((a0[i] - Component(p, kind)[i]) * a + d * b) * mscale : d * (a + b) * 0.5;
        const double incoming = n ? (d * c + e * (Component(n, kind)[i] - a1[i])) * lscale : d * (c + e) * 0.5;
        out[i] = h[0] * a0[i] + h[1] * a1[i] + h[2] * outgoing + h[3] * incoming;
    }
}

// Stores the tangent leaving the earlier key in Param1 and the one arriving at the later key in
// Param0, by the later key's shape. The share of the span is not applied; LWSceneKeyAtTime applies
// it on reading. A shape 5 key's Param0 is its handle offset and is not written.
void LWScene::PrepareTangents(LWSceneEnvelope* e) {
    if (!e) return;
    for (LWSceneKey* p = FirstKey(e); p && p->next; p = p->next) {
        LWSceneKey* q = p->next;
        const double d = q->value - p->value;
        if (q->shape == 0) {
            const double a = (1 - p->Tension) * (1 + p->Continuity) * (1 + p->Bias);
            const double b = (1 - p->Tension) * (1 - p->Continuity) * (1 - p->Bias);
            p->Param1 = p->previous ? a * (p->value - p->previous->value) + b * d : (a + b) / 2 * d;
            const double c = (1 - q->Tension) * (1 - q->Continuity) * (1 + q->Bias);
            const double f = (1 - q->Tension) * (1 + q->Continuity) * (1 - q->Bias);
            q->Param0 = q->next ? c * d + f * (q->next->value - q->value) : (c + f) / 2 * d;
        } else if (q->shape == 3 || q->shape == 4) {
            p->Param1 = q->Param0 = d;
            const double gap = q->time - p->time;
            // Multiplied by the inverse of the share, so that applying the share later gives d
            // again: with times 0, 1, 4 and d = 6, 6 * 4 / 3 = 8, and 8 * 3 / 4 = 6.
            if (gap != 0 && p->previous) p->Param1 *= (q->time - p->previous->time) / gap;
            if (gap != 0 && q->next) q->Param0 *= (q->next->time - p->time) / gap;
        }
    }
}

// A rate of 0 makes the quotient infinite or no number, so it fails once there is a key. A motion
// without keys passes, a null one does not.
bool LWSceneMotionTimed(const LWSceneMotion* motion, double framesPerSecond) {
    for (int32_t i = 0; motion && i < motion->NumKey; ++i)
        if (!std::isfinite(motion->keys[i].Step / framesPerSecond)) return false;
    return motion != nullptr;
}

// Returns nine linked envelopes in channel order, three each for position, rotation and scale, to
// be freed by LWSceneEnvelopeFree; null on failure. A motion without keys gives nine empty
// envelopes.
LWSceneEnvelope* LWSceneConvertMotion(const LWSceneMotion* motion, double framesPerSecond) {
    // A key at no finite time has no place on the curve, as in a scene's own envelopes.
    if (!LWSceneMotionTimed(motion, framesPerSecond)) return nullptr;
    LWSceneEnvelope* head = nullptr;
    LWSceneEnvelope** tail = &head;
    for (int32_t channel = 0; channel < 9; ++channel) {
        LWSceneEnvelope* e = LWSceneEnvelopeNew(motion->NumKey);
        if (!e) {
            // The list built so far is complete and linked, so freeing from its head releases it
            // all.
            LWSceneEnvelopeFree(head);
            return nullptr;
        }
        e->channel = channel;
        e->preBehaviour = 1;
        e->postBehaviour = motion->Behaviors;
        for (int32_t i = 0; i < motion->NumKey; ++i) {
            const LWSceneMotionKey& m = motion->keys[i];
            LWSceneKey& k = e->keys[i];
            k.time = m.Step / framesPerSecond;
            // Channel 7, for instance, takes the scale and its component 7 % 3 = 1.
            k.value = Component(&m, channel < 3 ? LW_SCENE_POSITION : channel < 6 ? LW_SCENE_ROTATION : LW_SCENE_SCALE)[channel % 3];
            k.shape = m.Linear ? 3 : 0;
            if (!m.Linear) k.Tension = m.Tension, k.Continuity = m.Continuity, k.Bias = m.Bias;
        }
        // A negative rate turns the frame order around.
        LWSceneOrderKeys(e);
        // Needs the final order, as the tangents depend on the neighbouring keys.
        LWScene::PrepareTangents(e);
        *tail = e;
        tail = &e->next;
    }
    return head;
}

// Returns the key at t, or inserts one by dividing the span there. The envelope owns the key.
// Existing keys do not move, so pointers to them stay good. Null means no envelope, a time that is
// not finite, or no memory.
LWSceneKey* LWSceneKeyAtTime(LWSceneEnvelope* e, double t) {
    if (!e || !std::isfinite(t)) return nullptr;
    LWSceneKey* first = FirstKey(e);
    for (LWSceneKey* k = first; k; k = k->next)
        if (std::fabs(t - k->time) < kEps) return k;
    auto* added = static_cast<LWSceneAddedKey*>(calloc(1, sizeof(LWSceneAddedKey)));
    if (!added) return nullptr;
    // Entered in the ownership list at once, so that each path below leaves the key where
    // LWSceneEnvelopeFree finds it.
    added->link = e->addedKeys;
    e->addedKeys = added;
    LWSceneKey* K = &added->key;
    K->time = t;
    LWSceneKey* last = e->lastKey;
    if (!first || !last) {
        // The first key of an empty envelope.
        e->lastKey = e->cachedKey = K;
        e->NumKey = 1;
        return K;
    }
    if (t > last->time) {
        K->value = last->value;
        K->shape = last->shape;
        // The last key now gets a neighbour after it, so its Param0 will be read times a share.
        // The inverse cancels that: with times 0 and 2 and t = 3, 1.5 * 2 / 3 = 1. For shape 5 the
        // field is a handle offset and stays.
        if (last->shape != 5 && last->previous)
            last->Param0 *= Share(t - last->previous->time, last->time - last->previous->time);
        K->previous = last;
        last->next = K;
        e->lastKey = K;
        ++e->NumKey;
        return K;
    }
    if (t < first->time) {
        K->value = first->value;
        K->shape = first->shape;
        if (first->next) first->Param1 *= Share(first->next->time - t, first->next->time - first->time);
        K->next = first;
        first->previous = K;
        ++e->NumKey;
        return K;
    }
    LWSceneKey* k0 = first;
    while (k0->next && k0->next->time < t) k0 = k0->next;
    // Not null: t lies between the first and last times, and no key matched it.
    LWSceneKey* k1 = k0->next;
    const double u = Share(t - k0->time, k1->time - k0->time);
    K->shape = k1->shape;
    if (k1->shape <= 2) {
        // The stored tangents are brought to this span by their shares, turned into Bezier points
        // a third of the way in, and split. For points 0, 1, 2, 3 at u = 0.5 the new value is 1.5
        // and the tangents on both sides are 1.5 per half span.
        double d = k0->Param1, c = k1->Param0;
        if (k0->previous) d *= Share(k1->time - k0->time, k1->time - k0->previous->time);
        if (k1->next) c *= Share(k1->time - k0->time, k1->next->time - k0->time);
        const double curve[4] = {k0->value, k0->value + d / 3, k1->value - c / 3, k1->value};
        double p[7];
        LWScene::SplitBezier(curve, u, p);
        K->value = p[3];
        k0->Param1 = 3 * (p[1] - p[0]);
        K->Param0 = 3 * (p[3] - p[2]);
        K->Param1 = 3 * (p[4] - p[3]);
        k1->Param0 = 3 * (p[6] - p[5]);
    } else if (k1->shape == 5) {
        const double e0 = k0->shape == 5 ? k0->Bias : (k1->time - k0->time) / 3;
        const double times[4] = {k0->time, k0->time + e0, k1->time + k1->Tension, k1->time};
        const double s = LWScene::BezierParameter(times[0], times[1], times[2], times[3], t, 0.0, 1.0);
        const double f = k0->shape == 5 ? k0->Param0 : LWScene::OutgoingTangent(k0, k1);
        const double values[4] = {k0->value, k0->value + f, k1->value + k1->Continuity, k1->value};
        double pt[7], pv[7];
        LWScene::SplitBezier(times, s, pt);
        LWScene::SplitBezier(values, s, pv);
        K->value = pv[3];
        // Handles are stored as offsets from their own key, so K's time is subtracted; the
        // incoming time offset is thus normally negative.
        K->Tension = pt[2] - pt[3];
        K->Continuity = pv[2] - pv[3];
        K->Bias = pt[4] - pt[3];
        K->Param0 = pv[4] - pv[3];
        k1->Tension = pt[5] - k1->time;
        k1->Continuity = pv[5] - k1->value;
        if (k0->shape == 5) {
            k0->Bias = pt[1] - k0->time;
            k0->Param0 = pv[1] - k0->value;
        }
    } else {
        // K is not linked yet, so this still reads the undivided curve.
        K->value = LWSceneEvaluateEnvelope(e, t);
        K->Param1 = k1->value - K->value;
        K->Param0 = K->value - k0->value;
    }
    if (k0->shape != 5 && k0->previous) {
        // From here on k0's tangents are read with K as its next key, and the factors make up for
        // the changed shares. For Param0 with previous key 0, k0 1, t 2 and k1 3, the factor 2/3
        // times the new share 1/2 is the old share 1/3.
        k0->Param1 *= Share(t - k0->previous->time, t - k0->time);
        k0->Param0 *= Share(t - k0->previous->time, k1->time - k0->previous->time);
    }
    if (k1->shape != 5 && k1->next) {
        k1->Param0 *= Share(k1->next->time - t, k1->time - t);
        k1->Param1 *= Share(k1->next->time - t, k1->next->time - k0->time);
    }
    K->Param0 *= Share(k1->time - k0->time, t - k0->time);
    K->Param1 *= Share(k1->time - k0->time, k1->time - t);
    // Linked last, because the steps above need k0 and k1 as direct neighbours.
    K->previous = k0;
    K->next = k1;
    k0->next = K;
    k1->previous = K;
    ++e->NumKey;
    return K;
}
