/*
 * Builds envelope bodies in memory, lets the evaluator read them through a context, and checks the
 * values it gives for chosen times. The early tests use short keyframe lists whose answers can be
 * worked out by hand: behaviours outside the keys, values at the keys, zero periods and the
 * remembered interval. The last two collect random cases, evaluate them here first, and then send
 * them as text lines to a Python script whose answers must agree in the same order. Each test goes
 * through the Envelope helper, so an evaluation envelope is created and freed with its own
 * context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWTestContext.h"
#include "testkit/PythonOracle.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// One KEY of the body and the SPAN that follows it. The span describes the curve that arrives at
// this key, so the shape on a first key has no interval of its own, though it can still shape the
// tangent leaving that key.
struct Key {
    float time, value;
    const char* shape;  // span id, or null for none
    // Written as floats after the span id, in order. They are left out together with the span when
    // shape is null.
    std::vector<float> parameters;
};

// An evaluation envelope built from an ENVL body, as the surface code builds it.
class Envelope {
public:
    // A negative pre or post leaves that sub-chunk out, which is how the test for missing
    // behaviours gets its body. The order written is PRE, then each key with its span, then POST.
    Envelope(const std::vector<Key>& keys, int pre, int post) {
        Body body;
        if (pre >= 0) body.Sub("PRE ", Body().U2(uint16_t(pre)));
        for (const auto& k : keys) {
            body.Sub("KEY ", Body().F4(k.time).F4(k.value));
            // The SPAN has to come straight after its own KEY, since nothing in it names the key
            // it belongs to.
            if (k.shape) {
                Body span;
                span.Id(k.shape);
                for (float p : k.parameters) span.F4(p);
                body.Sub("SPAN", span);
            }
        }
        if (post >= 0) body.Sub("POST", Body().U2(uint16_t(post)));
        // EnvelopeAdd takes the envelope's number, here 1, and answers its position. The data call
        // and the evaluator are both given the position, not the number.
        const int32_t position = c_.ops().EnvelopeAdd(c_.get(), 1);
        c_.ops().EnvelopeSetData(c_.get(), position, body.Size(), body.Data());
        e_ = LWEvalEnvelopeCreate(c_.get(), position);
    }
    // The body of a destructor runs before the members are destroyed, so the context is still
    // alive when the envelope is handed back to it.
    ~Envelope() { LWEvalEnvelopeFree(c_.get(), &e_); }
    float operator()(float time) { return LWEvalEnvelopeValue(e_, time); }
    // Gives the tests a look at internal state, such as the key the last evaluation stopped at.
    LWEvalEnvelope* get() { return e_; }

private:
    // Holds the body the envelope was created from and is passed to both create and free, so it
    // has to live as long as e_.
    Context c_;
    LWEvalEnvelope* e_ = nullptr;
};

// Between the keys the value is ten times the time, so an expected value shows directly which time
// inside the keys was used. The period is 1 and the rise over one period is 10.
const std::vector<Key> kLine = {{0, 0, "LINE", {}}, {1, 10, "LINE", {}}};

// Works through the codes 0 to 5 at times outside the keys. For time 1.25, code 2 goes back one
// period to 0.25 and gives 2.5; code 4 adds the rise of 10 and gives 12.5; code 3 mirrors 0.25 to
// 0.75 and gives 7.5. At 2.25 code 3 has gone back two periods, an even number, so there is no
// mirroring and the answer is 2.5. Code 5 carries the slope on, code 1 holds the end value and
// code 0 gives 0.
TEST(LWEvalEnvelope, BehavioursOfTheLineExample) {
    struct Case {
        int pre, post;
        float time, expected;
    } cases[] = {
        {1, 1, 0.25f, 2.5f},  {1, 2, 1.25f, 2.5f},  {1, 4, 1.25f, 12.5f}, {1, 1, 1.25f, 10.0f},
        {1, 0, 1.25f, 0.0f},  {5, 1, -1.0f, -10.0f}, {2, 1, -0.75f, 2.5f}, {4, 1, -0.75f, -7.5f},
        {3, 1, -0.25f, 2.5f}, {1, 3, 1.25f, 7.5f},  {1, 3, 2.25f, 2.5f},  {0, 1, -0.5f, 0.0f},
        {1, 5, 2.0f, 20.0f},  {1, 1, 0.0f, 0.0f},   {1, 1, 1.0f, 10.0f},
    };
    // The behaviours are part of the body, so each case needs a new envelope.
    for (const auto& k : cases) {
        Envelope e(kLine, k.pre, k.post);
        EXPECT_NEAR(e(k.time), k.expected, 1e-5) << k.pre << "/" << k.post << " at " << k.time;
    }
}

TEST(LWEvalEnvelope, KeyTimesGiveKeyValues) {
    for (const char* shape : {"TCB ", "HERM", "BEZI", "LINE", "BEZ2"}) {
        // BEZ2 control points inside each interval (left of the key, right of the one before).
        const std::vector<float> p = {-0.2f, 0.2f, 0.3f, 0.4f};
        // The same four parameters serve every shape. For BEZ2 the first is a time offset left of
        // its key and the third one to the right: in the shortest interval, 2 to 3, the control
        // points lie at 2.3 and 2.8, in order and inside it.
        Envelope e({{0, 1, shape, p}, {2, 5, shape, p}, {3, -2, shape, p}}, 1, 1);
        // The two-dimensional Bezier finds its parameter to within 1e-4 in time.
        const double tolerance = std::string(shape) == "BEZ2" ? 5e-3 : 1e-4;
        EXPECT_NEAR(e(0), 1, tolerance) << shape;
        EXPECT_NEAR(e(2), 5, tolerance) << shape;
        EXPECT_NEAR(e(3), -2, tolerance) << shape;
    }
    // A step holds the earlier value up to and including its own time.
    Envelope step({{0, 1, "STEP", {}}, {1, 4, "STEP", {}}, {2, 9, "STEP", {}}}, 1, 1);
    // Exact comparison works for steps because the key's value is handed over without arithmetic.
    EXPECT_EQ(step(0.5f), 1);
    EXPECT_EQ(step(1.0f), 1);
    EXPECT_EQ(step(1.5f), 4);
}

// With a single key there is no period and no slope, so even code 0, which gives 0 outside a
// longer curve, must answer the key's value. The loop covers each code on both sides of the key
// and at it.
TEST(LWEvalEnvelope, OneKeyOrNoneIgnoresTheBehaviours) {
    for (int b = 0; b <= 5; ++b) {
        Envelope one({{2, 7, "TCB ", {}}}, b, b);
        for (float t : {-100.0f, 2.0f, 1e30f}) EXPECT_EQ(one(t), 7.0f);
    }
    // Without keys the answer is 0, although both behaviours ask for a repeat.
    Envelope none({}, 2, 2);
    EXPECT_EQ(none(3), 0.0f);
}

// Repeating behaviours end at once whatever the time, also for a period of 0.
TEST(LWEvalEnvelope, RepeatsEndForAnyTime) {
    for (int b : {2, 3, 4}) {
        // The period is 3, from time 1 to 4, and the values lie between 1 and 5. Codes 2 and 3
        // only move the time back among the keys, so their answers must stay in that range.
        Envelope e({{1, 3, "LINE", {}}, {2, 5, "LINE", {}}, {4, 1, "LINE", {}}}, b, b);
        // For 1e30 the number of periods is far beyond any integer type, and for the infinities it
        // has no finite value. Stepping period by period would not finish either.
        for (float t : {1e30f, -1e30f, 1e7f + 0.5f, INFINITY, -INFINITY}) {
            const float v = e(t);
            // Code 4 adds the change of one period, here 1 - 3 = -2, for each period passed. Its
            // result has no bound at such times, so for it the test only requires that the call
            // returns.
            if (b != 4) {
                EXPECT_TRUE(std::isfinite(v)) << b << " " << t;
                EXPECT_GE(v, 1.0f);
                EXPECT_LE(v, 5.0f);
            }
        }
        // Both keys lie at time 1, so the period is 0 and cannot be divided by. Times on either
        // side of it give the first key's value.
        Envelope flat({{1, 3, "LINE", {}}, {1, 5, "LINE", {}}}, b, b);
        EXPECT_EQ(flat(0), 3.0f);
        EXPECT_EQ(flat(7), 3.0f);
        EXPECT_EQ(flat(1), 5.0f);  // keys at one time: the later key's value
    }
}

// Missing behaviours and codes above 5 act as constant.
TEST(LWEvalEnvelope, MissingOrUnknownBehavioursAreConstant) {
    // The value -1 makes the helper write neither PRE nor POST.
    Envelope missing(kLine, -1, -1);
    EXPECT_EQ(missing(-3), 0.0f);
    EXPECT_EQ(missing(3), 10.0f);
    Envelope unknown(kLine, 9, 77);
    EXPECT_EQ(unknown(-3), 0.0f);
    EXPECT_EQ(unknown(3), 10.0f);
}

// Oscillation mirrors inside the keys also when the first key is not at 0.
TEST(LWEvalEnvelope, OscillationStaysInsideTheKeys) {
    // The period is 2 and the value rises by 10 per unit of time. 12.5 goes back to 10.5 and
    // mirrors to 10 + 12 - 10.5 = 11.5, which gives 15. 14.5 goes back two periods to 10.5,
    // unmirrored, and gives 5. 9.5 goes forward to 11.5 and mirrors to 10.5, again 5. Mirroring
    // about 0 instead of the key range would fail here.
    Envelope e({{10, 0, "LINE", {}}, {12, 20, "LINE", {}}}, 3, 3);
    EXPECT_NEAR(e(12.5f), 15, 1e-4);  // one period back, mirrored
    EXPECT_NEAR(e(14.5f), 5, 1e-4);
    EXPECT_NEAR(e(9.5f), 5, 1e-4);
}

// Evaluating forward keeps the last interval; going back starts over.
TEST(LWEvalEnvelope, TheLastUsedKeyFollowsTheTime) {
    std::vector<Key> keys;
    // Squares give every interval its own slope, so a value taken from the wrong one shows up. At
    // 50.5 the line gives (2500 + 2601) / 2 = 2550.5.
    for (int i = 0; i < 100; ++i) keys.push_back({float(i), float(i * i), "LINE", {}});
    Envelope e(keys, 1, 1);
    EXPECT_NEAR(e(50.5f), 2550.5f, 1e-2);
    // lastUsed is the key that starts the interval holding the time. It must move back as well,
    // which the query at 10.5 checks after the one at 50.5.
    EXPECT_EQ(e.get()->lastUsed->time, 50.0f);
    EXPECT_NEAR(e(10.5f), 110.5f, 1e-3);
    EXPECT_EQ(e.get()->lastUsed->time, 10.0f);
}

// Nine significant digits are enough to carry a float through text and back unchanged. The blank
// after the last number does no harm, because the scripts split on white space.
std::string Join(const std::vector<float>& v) {
    std::ostringstream s;
    s.precision(9);
    for (float x : v) s << x << " ";
    return s.str();
}

// Random curves of every shape against an oracle in Python: the Part's tangent rules written again,
// scipy's CubicHermiteSpline per interval, and numpy's Bernstein form with its polynomial roots for BEZ2.
TEST(LWEvalEnvelope, CurvesAgreeWithScipyAndNumpy) {
    // A fixed seed gives the same curves in each run with one standard library, so a failure can
    // be repeated.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1, 1);
    // BEZ2 has to stay last: the mixed rounds draw from the first five entries only, and BEZ2 gets
    // rounds of its own.
    const char* shapes[] = {"TCB ", "HERM", "BEZI", "LINE", "STEP", "BEZ2"};
    std::vector<std::string> lines;
    std::vector<float> ours;
    for (int round = 0; round < 60; ++round) {
        const int n = 2 + int(rng() % 6);
        std::vector<Key> keys;
        float t = u(rng);
        const bool bez2Only = round % 3 == 2;
        for (int i = 0; i < n; ++i) {
            // Each gap is at least 0.25, which keeps the key times ascending and the interval
            // lengths that the script divides by above zero.
            t += 0.25f + std::fabs(u(rng)) * 2;
            const char* shape = bez2Only ? "BEZ2" : shapes[rng() % 5];
            std::vector<float> p = {u(rng) * 0.5f, u(rng) * 0.5f, u(rng) * 0.5f, u(rng)};
            // The first parameter is a negative time offset and the third a positive one, so the
            // control points lie left of their key and right of it. The third is at least 0.1,
            // which keeps the script's division by it in the ordinary branch.
            if (bez2Only) p = {-0.2f - std::fabs(u(rng)) * 0.1f, u(rng), 0.1f + std::fabs(u(rng)) * 0.1f, u(rng)};
            keys.push_back({t, u(rng) * 10, shape, p});
        }
        Envelope e(keys, 1, 1);
        std::vector<float> times;
        // Twelve times run from the first key to 0.999 of the way to the last. They stay within
        // the keys, so the behaviours play no part.
        for (int k = 0; k < 12; ++k)
            times.push_back(keys.front().time + (keys.back().time - keys.front().time) * float(k) / 11.0f * 0.999f);
        std::ostringstream line;
        line.precision(9);
        // One curve becomes one line: time, value, shape id and parameters for each key, a
        // semicolon after each, then a bar and the times.
        for (const auto& k : keys) line << k.time << " " << k.value << " " << k.shape[0] << k.shape[1] << k.shape[2] << k.shape[3]
                                        << " " << Join(k.parameters) << ";";
        line << "|" << Join(times);
        lines.push_back(line.str());
        for (float time : times) ours.push_back(e(time));
    }
    // keyset parses the keys, build fills in the tangents that depend on neighbouring keys, and
    // value picks the interval and takes its shape from the key at its end. outgoing and incoming
    // scale tangents by the share this interval has in the span across both neighbours. They are
    // divided by dt at the end because scipy expects slopes per unit of time. For BEZ2 the script
    // solves x(s) = t for s and puts that s into the value polynomial.
    const char* script = R"PY(
import sys, numpy as np
from scipy.interpolate import CubicHermiteSpline
def keyset(text):
    keys = []
    for k in text.split(';'):
        f = k.split()
        if not f: continue
        keys.append(dict(time=float(f[0]), value=float(f[1]), shape=f[2].replace('_', ' '), p=[float(x) for x in f[3:]]))
    return keys
def build(keys):
    n = len(keys)
    for i, k in enumerate(keys):
        k['T'] = k['C'] = k['B'] = k['inc'] = k['out'] = 0.0
        s, p = k['shape'], k['p']
        if s in ('TCB', 'TCB '): k['T'], k['C'], k['B'] = p[0], p[1], p[2]
        elif s in ('HERM', 'LINE'):
            k['inc'], k['out'] = p[0], p[1]
        elif s == 'BEZI': k['inc'], k['out'] = p[0], p[1]
        elif s == 'BEZ2': k['T'], k['C'], k['B'], k['inc'] = p[0], p[1], p[2], p[3]
    for i in range(n - 1):
        k, m = keys[i], keys[i + 1]
        dt, d = m['time'] - k['time'], m['value'] - k['value']
        if m['shape'].startswith('TCB'):
            T, C, B = (k['T'], k['C'], k['B']) if k['shape'].startswith('TCB') else (0, 0, 0)
            A, Bp = (1-T)*(1+C)*(1+B), (1-T)*(1-C)*(1-B)
            k['out'] = A*(k['value'] - keys[i-1]['value']) + d*Bp if i > 0 else d*(A+Bp)/2
            T, C, B = m['T'], m['C'], m['B']
            D, E = (1-T)*(1+C)*(1-B), (1-T)*(1-C)*(1+B)
            m['inc'] = d*E + D*(keys[i+2]['value'] - m['value']) if i + 2 < n else d*(E+D)/2
        elif m['shape'] in ('LINE', 'STEP'):
            k['out'] = d; m['inc'] = d
            if i > 0: k['out'] *= (m['time'] - keys[i-1]['time']) / dt
            if i + 2 < n: m['inc'] *= (keys[i+2]['time'] - k['time']) / dt
def outgoing(keys, i):
    k0, k1 = keys[i], keys[i+1]
    d = k1['value'] - k0['value']
    p = keys[i-1] if i > 0 else None
    r = (k1['time'] - k0['time']) / (k1['time'] - p['time']) if p else 1.0
    s = k0['shape']
    if s.startswith('TCB'):
        T, C, B = k0['T'], k0['C'], k0['B']
        A, Bp = (1-T)*(1+C)*(1+B), (1-T)*(1-C)*(1-B)
        return r*(A*(k0['value'] - p['value']) + Bp*d) if p else Bp*d
    if s in ('HERM', 'BEZI'): return k0['out'] * r
    if s == 'LINE': return r*(d + k0['value'] - p['value']) if p else d
    if s == 'BEZ2':
        dt = k1['time'] - k0['time']
        return dt*k0['inc']/k0['B'] if abs(k0['B']) > 1e-5 else dt*k0['inc']*100000
    return 0.0
def incoming(keys, i):
    k0, k1 = keys[i], keys[i+1]
    d = k1['value'] - k0['value']
    q = keys[i+2] if i + 2 < len(keys) else None
    r = (k1['time'] - k0['time']) / (q['time'] - k0['time']) if q else 1.0
    s = k1['shape']
    if s.startswith('TCB'):
        T, C, B = k1['T'], k1['C'], k1['B']
        A, Bp = (1-T)*(1-C)*(1+B), (1-T)*(1+C)*(1-B)
        return r*(Bp*(q['value'] - k1['value']) + A*d) if q else A*d
    if s in ('HERM', 'BEZI'): return k1['inc'] * r
    return 0.0
def bernstein(c, s):
    return sum(c[j] * [(1-s)**3, 3*s*(1-s)**2, 3*s*s*(1-s), s**3][j] for j in range(4))
def value(keys, t):
    i = 0
    while i + 2 < len(keys) and t > keys[i+1]['time']: i += 1
    k0, k1 = keys[i], keys[i+1]
    dt = k1['time'] - k0['time']
    u = (t - k0['time']) / dt
    s = k1['shape']
    if s == 'LINE': return k0['value'] + (k1['value'] - k0['value']) * u
    if s == 'STEP': return k0['value']
    if s == 'BEZ2':
        x1 = k0['time'] + k0['B'] if k0['shape'] == 'BEZ2' else k0['time'] + dt/3
        xs = [k0['time'], x1, k1['time'] + k1['T'], k1['time']]
        y1 = k0['value'] + k0['inc'] if k0['shape'] == 'BEZ2' else k0['value'] + outgoing(keys, i)/3
        ys = [k0['value'], y1, k1['value'] + k1['C'], k1['value']]
        # x(s) - t as a power series, its root in [0, 1]
        a0, a1, a2, a3 = xs
        poly = [-a0 + 3*a1 - 3*a2 + a3, 3*a0 - 6*a1 + 3*a2, -3*a0 + 3*a1, a0 - t]
        roots = [r.real for r in np.roots(poly) if abs(r.imag) < 1e-9 and -1e-6 <= r.real <= 1 + 1e-6]
        sr = min(roots, key=lambda r: abs(r - 0.5)) if roots else 0.5
        return bernstein(ys, sr)
    spline = CubicHermiteSpline([k0['time'], k1['time']], [k0['value'], k1['value']],
                                [outgoing(keys, i) / dt, incoming(keys, i) / dt])
    return float(spline(t))
for line in sys.stdin:
    ks, ts = line.rstrip('\n').split('|')
    keys = keyset(ks)
    build(keys)
    print(' '.join(repr(value(keys, float(t))) for t in ts.split()))
)PY";
    // The fourth character of "TCB " is a blank, which split() in the script would drop. It
    // travels as an underscore, and keyset turns that back into a blank. Writing i + 3 < size
    // avoids an unsigned subtraction that would wrap on a very short line.
    for (auto& l : lines)
        for (size_t i = 0; i + 3 < l.size(); ++i)
            if (l.compare(i, 4, "TCB ") == 0) l[i + 3] = '_';
    auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), lines.size());
    // Runs on across the curves, because ours is one flat list filled in the order of the lines.
    // With twelve values a curve, at % 12 is the index within the curve.
    size_t at = 0;
    for (size_t r = 0; r < answers.size(); ++r) {
        std::istringstream s(answers[r]);
        for (double expected; s >> expected; ++at) {
            ASSERT_LT(at, ours.size());
            // The tolerance grows with the value: 0.002 near 0 and 0.02 for an expected value of
            // 9.
            EXPECT_NEAR(ours[at], expected, 2e-3 * (1 + std::fabs(expected))) << lines[r] << " value " << at % 12;
        }
    }
    // A line with too few readable numbers ends the inner loop early without a failure of its own.
    // This count catches it.
    EXPECT_EQ(at, ours.size());
}

// Times outside the keys against a floor model of the repeating behaviours (Python).
TEST(LWEvalEnvelope, RepeatsAgreeWithAFloorModel) {
    // The script below holds the same three keys as its own lists, so a change here has to be made
    // there too. The period is 4, and one period raises the value by 6 - 2 = 4.
    const std::vector<Key> keys = {{-1.5f, 2, "LINE", {}}, {0.5f, -4, "LINE", {}}, {2.5f, 6, "LINE", {}}};
    std::mt19937 rng(2);
    // Reaches up to 15 periods away on either side, so odd and even period counts both occur,
    // which matters for the mirroring of code 3.
    std::uniform_real_distribution<float> u(-60, 60);
    std::vector<std::string> lines;
    std::vector<float> ours;
    for (int b : {2, 3, 4}) {
        Envelope e(keys, b, b);
        for (int i = 0; i < 40; ++i) {
            const float t = u(rng);
            ours.push_back(e(t));
            char line[64];
            snprintf(line, sizeof line, "%d %.9g", b, double(t));
            lines.push_back(line);
        }
    }
    // Counts periods with ceil, so a time exactly one period past the last key lands on the last
    // key and not on the first. For time 5, n = ceil(2.5 / 4) = 1 and the time becomes 1, where
    // the curve has -1.5. Code 2 answers that, code 4 adds 4 and gives 2.5, and code 3 mirrors 1
    // to 0 and gives -2.5.
    const char* script = R"PY(
import sys, math
ts, vs = [-1.5, 0.5, 2.5], [2.0, -4.0, 6.0]
first, last = ts[0], ts[-1]
period = last - first
def inside(t):
    for i in range(2):
        if t <= ts[i+1]:
            return vs[i] + (vs[i+1] - vs[i]) * (t - ts[i]) / (ts[i+1] - ts[i])
    return vs[-1]
for line in sys.stdin:
    b, t = line.split(); b = int(b); t = float(t)
    offset = 0.0
    if t < first or t > last:
        if t < first:
            n = math.ceil((first - t) / period)  # periods added
            m, k = t + n * period, n
        else:
            n = math.ceil((t - last) / period)   # periods taken off
            m, k = t - n * period, -n
        if b == 3 and abs(k) % 2 == 1: m = first + last - m
        if b == 4: offset = -k * (vs[-1] - vs[0])
        t = m
    print(repr(inside(t) + offset))
)PY";
    auto answers = testkit::RunPython(script, lines);
    // Has to stop the test on a mismatch, because the loop below indexes answers by the length of
    // ours.
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], std::stod(answers[i]), 2e-3 * (1 + std::fabs(std::stod(answers[i])))) << lines[i];
}

} // namespace
