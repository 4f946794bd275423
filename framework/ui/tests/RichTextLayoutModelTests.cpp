// The attributed-text layout against a Python model of line breaking, line extents and frames written from
// the rules alone, over random texts on the fixed-advance test face (every measure whole).
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/text/RichRunWalk.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace richinput;

const std::string kLayoutModel = std::string("import sys, json, math\n") + texttest::kBreakRulesPython + R"PY(
MASK = 0xFFFFFF
BIT24 = 0x1000000
INT_MAX = 2**31 - 1

def control(u): return ctrl(u)
def upright_ok(u):
    return (0x21 <= u <= 0x27 or 0x2A <= u <= 0x3B or 0x3F <= u <= 0x5A or u == 0x5C or 0x5E <= u <= 0x7A
            or u == 0x7C or u in (0xFF61, 0xFF64) or 0xFF66 <= u <= 0xFF9F)
def narrow(u): return u < 0x100 or 0xFF61 <= u <= 0xFF9F

# The test face: narrow units 2/3 of the size in pixels, the rest 4/3; the letter a is 4/3 thick.
def advance(u, size): return size * 2 / 3 if narrow(u) else size * 4 / 3
def thickness(size): return int(round(size * 4 / 3))

def find(runs, i, empty_matches):
    for r in runs:
        s, l = r[0], r[1]
        if s <= i < s + l + (1 if (l == 0 and empty_matches) else 0): return r
        if s > i: return None
    return None

def upright_run(t, n, i, limit):
    if limit <= 0 or i >= n or not upright_ok(t[i]): return None
    s, e = i, i + 1
    while s > 0 and upright_ok(t[s - 1]): s -= 1
    while e < n and upright_ok(t[e]): e += 1
    return (s, e - s) if e - s <= limit else None

def trunc_tol(x):
    return int(x + 1e-8) if x >= 0 else int(x - 0.99999999)

def layout(c):
    t = c['text']; n = len(t); vertical = c['vertical']; base = 15.0
    g0 = c['gap']; pitch = thickness(base) + g0
    frame = c['frame']
    if frame:
        fw, fh, lm, tm, rm, bm = frame
        W = (fh - tm - bm) if vertical else (fw - lm - rm)
        inner = (fw - lm - rm, fh - tm - bm)
    else:
        W = int(c['area'][1 if vertical else 0] / c['scale'])
    limit = c['upright'] if vertical else 0
    chars, paras, rubies, objects = c['chars'], c['paras'], c['rubies'], c['objects']

    starts = [0]; ext = []
    st = dict(A=0.0, L=pitch, R=0, noted=0.0, s=0, total=0, longest=0)
    D = pitch; g = g0

    def end_line(nxt, ff, wrapped):
        if wrapped:
            e = st['L']
        else:
            e = max(st['L'], st['R'])
            if st['noted'] > 0: e += int(st['noted'] * st['L'])
        e = min(max(e, 0), MASK)
        ext.append(e | (BIT24 if ff else 0))
        st['total'] = min(st['total'] + e, INT_MAX)
        st['longest'] = max(st['longest'], math.ceil(st['A'] - 1e-9))
        starts.append(nxt); st['s'] = nxt; st['A'] = 0.0
        if not wrapped:
            st['R'] = 0; st['noted'] = 0.0
        st['L'] = D

    def wrap_at(i):
        s = st['s']
        b = i - wrap(t, n, i, s)
        if b <= s: b = i
        end_line(b, False, True)
        return b

    i = 0
    while i < n:
        p = find(paras, i, True)
        newg = trunc_tol(p[2]) if (p and p[2] != 0) else g0
        D += newg - g; g = newg
        ch = find(chars, i, False)
        size = ch[2] if ch else base
        D = (thickness(size) + g) if size != base else (pitch + g - g0)
        rb = find(rubies, i, False)
        unsized = rb is not None and rb[2] == 0
        ob = find(objects, i, False)
        if ob and ob[0] == i:
            oend = min(ob[0] + max(ob[1], 1), n)
            if ob[4] and frame:
                if i > st['s']:
                    end_line(i, False, False)
                    continue
                along = (inner[1] if vertical else inner[0]) - 2
                across = inner[0] if vertical else inner[1]
                st['A'] += along
                st['L'] = max(st['L'], across)
                if len(ext) >= 1: ext[-1] |= BIT24
                i = oend
                if oend + 1 < n and not hard(t[oend + 1]): end_line(i, False, False)
                continue
            along = max(ob[3] if vertical else ob[2], 0)
            across = max(ob[2] if vertical else ob[3], 0)
            if math.ceil(st['A'] + along - 1e-9) > W and i > st['s']:
                i = wrap_at(i)
                continue
            st['A'] += along
            st['L'] = max(st['L'], across)
            i = oend
            continue
        u = t[i]
        if u == 0x09: u = 0x20
        if hard(u):
            st['L'] = max(st['L'], D)
            ln = 2 if (u == 0x0D and i + 1 < n and t[i + 1] == 0x0A) else 1
            end_line(i + ln, u == 0x0C, False)
            i += ln
            continue
        if control(u):
            st['L'] = max(st['L'], D)
            i += 1
            continue
        run = upright_run(t, n, i, limit)
        upright = 0
        if run and run[0] == i:
            count = run[1]
            adv = advance(0x4E9C, size)
            upright = math.ceil(sum(advance(x, size) for x in t[i:i + count]) - 1e-9)
        else:
            count = 1
            adv = advance(u, size)
        if math.ceil(st['A'] + adv - 1e-9) > W and i > st['s']:
            i = wrap_at(i)
            continue
        st['A'] += adv
        st['L'] = max(st['L'], D)
        st['R'] = max(st['R'], upright)
        if unsized: st['noted'] = max(st['noted'], c['rubyScale'])
        i += count
    e = max(st['L'], st['R'])
    if st['noted'] > 0: e += int(st['noted'] * st['L'])
    e = min(max(e, 0), MASK)
    ext.append(e)
    st['total'] = min(st['total'] + e, INT_MAX)
    st['longest'] = max(st['longest'], math.ceil(st['A'] - 1e-9))

    if frame:
        cap = (fw - lm - rm) if vertical else (fh - tm - bm)
        if g0 > 0: cap += min((g0 + 1) // 2, lm if vertical else bm)
        fs = [0]; total = 0
        for k, x in enumerate(ext):
            e = x & MASK
            if total + e > cap and total > 0:
                fs.append(k); total = 0
            total += e
            if (x & BIT24) and k + 1 < len(ext):
                fs.append(k + 1); total = 0
        nf = len(fs)
        T = nf * (fw if vertical else fh) + (nf - 1) * c['gapFrames']
        size = [T, fh] if vertical else [fw, T]
        s = c['scale']
        aw = math.floor(c['area'][0] * (1.0 / s) + 0.5) if s != 1.0 else c['area'][0]
        ah = math.floor(c['area'][1] * (1.0 / s) + 0.5) if s != 1.0 else c['area'][1]
        ox, oy = 20, 20
        # Integer division of the engine: toward zero.
        def half(v): return int(v / 2)
        if vertical: oy = max(20, half(ah - size[1]))
        else: ox = max(20, half(aw - size[0]))
        size = [size[0] + 2 * ox, size[1] + 2 * oy]
    else:
        fs = []
        tot, lon = st['total'], st['longest']
        size = [tot, lon] if vertical else [lon, tot]
    return 'lines %s ext %s frames %s size %d %d' % (
        ','.join(map(str, starts)), ','.join(map(str, ext)), ','.join(map(str, fs)), size[0], size[1])

for line in sys.stdin:
    print(layout(json.loads(line)))
    sys.stdout.flush()
)PY";

struct Case {
    std::string json;
    std::string answer;
};

std::string Join(const std::vector<int64_t>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

// The runs of one list as JSON arrays: [start, length, values...].
template <class Values>
std::string RunsJson(const ZTData& list, Values values) {
    std::string s = "[";
    bool first = true;
    for (rich::RunWalk w(list); w.Valid(); w.Advance()) {
        s += std::string(first ? "" : ",") + "[" + std::to_string(w.Run().start) + "," + std::to_string(w.Run().length) +
             values(w.Payload(), w.Run().size) + "]";
        first = false;
    }
    return s + "]";
}

std::string Num(double v) {
    std::ostringstream o;
    o.precision(17);
    o << v;
    return o.str();
}

class RichLayoutModel : public RichFixture {};

TEST_F(RichLayoutModel, RelayoutAndFramesAgreeWithTheModel) {
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const char16_t alphabet[] = {u'a', u'a', u'a', u'1', u'1', u' ', u' ', 0x4E9C, 0x3042, 0x3002, u'(', u'!'};
    std::vector<std::string> lines;
    std::vector<std::string> answers;
    // What the random cases reached, so that a change of the generator cannot quietly test less.
    int clamped = 0, frameBreaks = 0, multiFrame = 0, wrapped = 0;
    for (int c = 0; c < 160; ++c) {
        const bool vertical = pick(2) == 1;
        const int gap = std::vector<int>{3, 0, 6}[size_t(pick(3))];
        // The pitch takes the spacing when the font is set.
        input->SetLineSpacing(gap);
        Vertical(vertical);
        input->SetTateChuYoko(pick(5));
        const double scales[] = {1.0, 1.0, 0.5, 1.25, 2.0};
        const double scale = scales[pick(5)];
        input->SetDisplayScale(scale);
        const bool framed = pick(2) == 1;
        SRichTextFrame frame;
        if (framed) {
            frame.width = 80 + pick(200);
            frame.height = 80 + pick(200);
            frame.leftMargin = pick(3) * 5;
            frame.topMargin = pick(3) * 5;
            frame.rightMargin = pick(3) * 5;
            frame.bottomMargin = pick(3) * 5;
        }
        input->SetTextFrame(framed ? 1 : 0, frame);
        std::u16string text;
        const int length = pick(110);
        for (int i = 0; i < length; ++i) {
            const int r = pick(40);
            if (r == 0) text += u"\n";
            else if (r == 1) text += u"\r\n";
            else if (r == 2) text += u"\f";
            else text += alphabet[pick(int(std::size(alphabet)))];
        }
        Set(text);
        const int32_t n = int32_t(text.size());
        ZTRichString& rich = *input->GetRichString();
        if (n > 0) {
            const double sizes[] = {7.5, 15.0, 30.0};
            for (int k = pick(4); k > 0; --k) {
                const int32_t s = pick(n), l = 1 + pick(n - s);
                rich.SetCharacterAttributesRun(SRange{s, l}, 2, SizeRecord(sizes[pick(3)]));
            }
            for (int k = pick(3); k > 0; --k) {
                const int32_t s = pick(n);
                const double spaces[] = {0.0, 10.0, 17.6, -2.5};
                rich.SetLineSpaceRun(SRange{s, 1}, 2, LineSpaceRecord(spaces[pick(4)]));
            }
            for (int k = pick(3); k > 0; --k) {
                const int32_t s = pick(n), l = 1 + pick(std::min(6, n - s));
                rich.SetRubyRun(SRange{s, l}, 2, RubyRecord(0, pick(2) * 120, u"\u3042\u3042"));
            }
            for (int k = pick(3); k > 0; --k) {
                const int32_t s = pick(n);
                if (text[size_t(s)] != u' ') continue;
                const int32_t big = pick(8) == 0 ? (1 << 24) + 7 : 5 + pick(60);
                const auto record = ObjectRecord(5 + pick(60), big, pick(3) == 0 ? 1 : 0);
                rich.SetInlineObject(SRange{s, 1}, 2, record.data(), int32_t(record.size()));
            }
        }
        input->Relayout();

        std::string json = "{\"vertical\":" + std::string(vertical ? "true" : "false") +
                           ",\"gap\":" + std::to_string(gap) + ",\"upright\":" + std::to_string(input->GetTateChuYoko()) +
                           ",\"scale\":" + Num(scale) + ",\"area\":[400,300],\"rubyScale\":0.5,\"gapFrames\":30";
        json += ",\"frame\":" + (framed ? "[" + std::to_string(frame.width) + "," + std::to_string(frame.height) + "," +
                                              std::to_string(frame.leftMargin) + "," + std::to_string(frame.topMargin) +
                                              "," + std::to_string(frame.rightMargin) + "," +
                                              std::to_string(frame.bottomMargin) + "]"
                                        : std::string("null"));
        json += ",\"text\":[";
        for (size_t i = 0; i < text.size(); ++i) json += (i ? "," : "") + std::to_string(unsigned(text[i]));
        json += "]";
        json += ",\"chars\":" + RunsJson(rich.GetCharacterAttributesRuns(), [](const uint8_t* p, int32_t size) {
                    SRichCharacterAttributes r;
                    r.Read(p, size);
                    return "," + Num(r.size);
                });
        json += ",\"paras\":" + RunsJson(rich.GetLineSpaceRuns(), [](const uint8_t* p, int32_t size) {
                    SRichParagraphSettings r;
                    r.Read(p, size);
                    return "," + Num(r.lineSpace);
                });
        json += ",\"rubies\":" + RunsJson(rich.GetRubyRuns(), [](const uint8_t* p, int32_t) {
                    return "," + std::to_string(rich::Get16(p + 4));
                });
        json += ",\"objects\":" + RunsJson(rich.GetInlineObjectRuns(), [](const uint8_t* p, int32_t) {
                    return "," + std::to_string(rich::Get32(p)) + "," + std::to_string(rich::Get32(p + 4)) + "," +
                           std::to_string(rich::Get32(p + 24) != 0 ? 1 : 0);
                });
        json += "}";
        lines.push_back(json);

        std::vector<int64_t> starts, extents, frames;
        for (int32_t i = 0; i < input->m_lineCount; ++i) starts.push_back(input->LineStartAt(i));
        for (int32_t line = 1; line <= input->m_lineCount; ++line) extents.push_back(uint32_t(input->GetLineExtentEntry(line)));
        if (framed)
            for (int32_t f = 0; f < input->GetFrameCount(); ++f) frames.push_back(input->GetFrameStart(f));
        for (int64_t e : extents) {
            clamped += (e & 0xFFFFFF) == 0xFFFFFF;
            frameBreaks += (e & 0x1000000) != 0;
        }
        multiFrame += frames.size() > 1;
        for (int32_t line = 2; line <= input->m_lineCount; ++line) {
            const int32_t at = input->LineStartAt(line - 1);
            wrapped += at > 0 && text[size_t(at - 1)] != u'\n' && text[size_t(at - 1)] != u'\f';
        }
        answers.push_back("lines " + Join(starts) + " ext " + Join(extents) + " frames " + Join(frames) + " size " +
                          std::to_string(input->m_contentSize.width) + " " + std::to_string(input->m_contentSize.height));
    }
    EXPECT_GT(clamped, 0);
    EXPECT_GT(frameBreaks, 10);
    EXPECT_GT(multiFrame, 10);
    EXPECT_GT(wrapped, 50);
    const auto model = testkit::RunPython(kLayoutModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    int failures = 0;
    for (size_t i = 0; i < lines.size() && failures < 5; ++i) {
        if (model[i] == answers[i]) continue;
        ++failures;
        ADD_FAILURE() << "case " << i << "\n  input  " << lines[i] << "\n  model  " << model[i] << "\n  engine "
                      << answers[i];
    }
}

} // namespace
