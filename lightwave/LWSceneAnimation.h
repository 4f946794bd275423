#pragma once
// The animation of a LightWave scene: channel envelopes of seconds and version-1 motions of frames, their
// evaluation, the conversion of a motion into nine channel envelopes, and the insertion of keys.
#include <cstdint>

struct LWScenePlugin;

// Curve shapes: 0 TCB, 1 Hermite, 2 Bezier, 3 linear, 4 stepped, 5 two-dimensional Bezier.
struct LWSceneKey {
    double value;
    double time;  // seconds
    int32_t shape;
    // TCB: the first three; Hermite, Bezier: incoming and outgoing tangents in the first two; shape 5: the
    // incoming handle's time and value offsets, then the outgoing one's. TCB, linear and stepped keys
    // keep their stored tangents in Param0 (incoming) and Param1 (outgoing).
    double Tension, Continuity, Bias, Param0, Param1, Param2;
    LWSceneKey* next;
    LWSceneKey* previous;
};

// Behaviours: 0 reset, 1 constant, 2 repeat, 3 oscillate, 4 offset repeat, 5 linear.
struct LWSceneEnvelope {
    int32_t channel;
    LWSceneKey* cachedKey;
    LWSceneKey* lastKey;
    LWSceneKey* keys;  // owned array of the keys as read
    int32_t NumKey;
    int32_t preBehaviour;
    int32_t postBehaviour;
    LWScenePlugin* channelHandlers;
    LWSceneEnvelope* next;
    // Keys inserted later, each allocated on its own so that no key moves: owned, linked through this
    // list in insertion order.
    struct LWSceneAddedKey* addedKeys;
};

struct LWSceneAddedKey {
    LWSceneKey key;
    LWSceneAddedKey* link;
};

struct LWSceneMotionKey {
    int32_t Step;  // frame
    double position[3];
    double rotation[3];  // heading, pitch, bank, radians
    double scale[3];
    double Tension, Bias, Continuity;
    int32_t Linear;
    LWSceneMotionKey* next;
    LWSceneMotionKey* previous;
};

struct LWSceneMotion {
    LWSceneMotionKey* cachedKey;
    LWSceneMotionKey* lastKey;
    LWSceneMotionKey* keys;  // owned array
    int32_t NumKey;
    int32_t Behaviors;
};

// Vector kinds.
enum : int32_t {
    LW_SCENE_POSITION = 1,
    LW_SCENE_ROTATION = 5,
    LW_SCENE_SCALE = 6,
    LW_SCENE_PIVOT_POSITION = 7,
    LW_SCENE_PIVOT_ROTATION = 12,
};

// An envelope over a fresh array of n zero-filled keys linked both ways, behaviours constant; null when
// memory runs out.
LWSceneEnvelope* LWSceneEnvelopeNew(int32_t n);
// Frees a chain of envelopes (through next) with their keys; channel handlers are the caller's.
void LWSceneEnvelopeFree(LWSceneEnvelope* envelope);
// A motion over a fresh array of n zero-filled keys linked both ways.
LWSceneMotion* LWSceneMotionNew(int32_t n);
void LWSceneMotionFree(LWSceneMotion* motion);
// Puts the keys of a freshly read array in time (frame) order, keys of one time in the order given, and
// links them again.
void LWSceneOrderKeys(LWSceneEnvelope* envelope);
void LWSceneOrderMotionKeys(LWSceneMotion* motion);

double LWSceneEvaluateEnvelope(LWSceneEnvelope* envelope, double time);
// kind 1 position, 5 rotation, 6 scale; other kinds leave out untouched.
void LWSceneEvaluateMotion(LWSceneMotion* motion, int32_t kind, double frame, double out[3]);
// Whether every key's frame over the rate is a finite time.
bool LWSceneMotionTimed(const LWSceneMotion* motion, double framesPerSecond);
// Nine envelopes, channels 0 to 8, chained through next, their keys in time order; null when memory runs
// out or when the rate does not time every key (LWSceneMotionTimed).
LWSceneEnvelope* LWSceneConvertMotion(const LWSceneMotion* motion, double framesPerSecond);
LWSceneKey* LWSceneKeyAtTime(LWSceneEnvelope* envelope, double time);

// The curve routines of the scene half; a namespace of their own, as their bare names would clash with
// the object half's envelope routines.
namespace LWScene {

// The stored tangents of TCB, linear and stepped keys, pairwise over the envelope's keys.
void PrepareTangents(LWSceneEnvelope* envelope);

// h1 .. h4 of u: weights of the two values, the outgoing and the incoming tangent.
void HermiteBasis(double u, double h[4]);
double OutgoingTangent(const LWSceneKey* k0, const LWSceneKey* k1);
double IncomingTangent(const LWSceneKey* k0, const LWSceneKey* k1);
double Bezier2Value(const LWSceneKey* k0, const LWSceneKey* k1, double time);
// The parameter at which the Bezier of the four control times reaches time, halving [low, high].
double BezierParameter(double x0, double x1, double x2, double x3, double time, double low, double high);
// The cubic Bezier of the four control values at s.
double BezierValue(double a, double b, double c, double d, double s);
// De Casteljau at s: P0, P01, P012, P0123, P123, P23, P3.
void SplitBezier(const double p[4], double s, double out[7]);

} // namespace LWScene
