// Attributed text against a reference model written per unit: for each kind every unit's value, the
// joinable flag of the run holding it and whether a run starts there, plus the empty runs at the gaps
// between units. Random sequences of sets, clears, inserts, deletes, replaces and rich insertions run
// on both, and after every step the run lists must keep their invariants and equal what the model
// predicts, unit by unit. The paragraph kinds (3, 8, 15), whose runs are widened to whole paragraphs, are
// checked for their invariants, and, without rich insertions, for one value per paragraph.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RichTestKit.h"
#include "framework/ui/text/ZTRichString.h"

using namespace Zantor;
using namespace richtest;

namespace {

constexpr int kKinds = ZTRichString::kKindCount;

bool IsParagraph(int kind) { return kind == 3 || kind == 8 || kind == 15; }

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void PutDouble(std::vector<uint8_t>& b, size_t at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(bits >> (8 * i));
}

// The payload a model value v (1 to 3) stands for in each kind, laid out by hand.
std::vector<uint8_t> Payload(int kind, int v) {
    std::vector<uint8_t> b;
    switch (kind) {
    case 1: case 13:  // flags v, face name of one unit
        b.assign(28, 0);
        Put16(b, 0, uint16_t(v));
        Put16(b, 24, 1);
        Put16(b, 26, uint16_t(u'F' + v));
        break;
    case 2: b.assign(16, 0), PutDouble(b, 0, 90 + v), PutDouble(b, 8, 100 + v); break;
    case 4: b.assign(4, 0), Put16(b, 0, 1), Put16(b, 2, uint16_t(u'a' + v)); break;
    case 5: b.assign(40, 0), b[0] = uint8_t(v); break;
    case 7: b.assign(22, 0), b[0] = uint8_t(v), Put16(b, 18, 1), Put16(b, 20, u'u'); break;
    case 8: b.assign(36, 0), PutDouble(b, 12, v); break;
    case 9: b.assign(20, 0), Put16(b, 0, uint16_t(v % 2)), b[2] = uint8_t(v), Put16(b, 16, 1), Put16(b, 18, u'r'); break;
    case 10: b.assign(14 + 2 * size_t(v), 0), Put16(b, 2, 50), Put16(b, 10, uint16_t(v)); break;
    case 15: b.assign(18, 0), Put16(b, 0, 1), PutDouble(b, 10, 100.0 * v); break;
    case 16: case 17: b.assign(8, 0), PutDouble(b, 0, v); break;
    default: b.assign(2, 0), Put16(b, 0, uint16_t(v)); break;  // 3, 6, 11, 12, 14, 18
    }
    return b;
}

bool SetterJoins(int kind, int v) {
    if (kind == 4 || kind == 5 || kind == 7) return false;
    if (kind == 9) return v % 2 == 1;
    return true;
}
bool GrowsAtEnd(int kind) {
    return kind == 1 || kind == 2 || kind == 6 || kind == 11 || kind == 12 || kind == 13 || kind == 14 ||
           kind == 16 || kind == 17;
}

struct Item {
    int start, length, value, joinable;
    friend bool operator==(const Item&, const Item&) = default;
};

std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << "{" << i.start << "," << i.length << ",v" << i.value << ",j" << i.joinable << "}";
}

struct Empty {
    int value, joinable;
};

// One kind of the model.
struct KindModel {
    std::vector<int> value;     // per unit, 0 for none
    std::vector<int> joinable;  // per unit: the flag of its run
    std::vector<bool> starts;   // per unit: a run starts here
    std::vector<std::optional<Empty>> empty;  // per gap 0..n

    int Size() const { return int(value.size()); }

    void Reset(int n) {
        value.assign(size_t(n), 0);
        joinable.assign(size_t(n), 0);
        starts.assign(size_t(n), false);
        empty.assign(size_t(n) + 1, std::nullopt);
    }

    bool RunStartsAt(int i) const { return value[i] && (i == 0 || starts[i] || !value[i - 1]); }
    int RunEnd(int i) const {
        int e = i + 1;
        while (e < Size() && value[e] && !starts[e]) ++e;
        return e;
    }
    int RunStart(int i) const {
        int s = i;
        while (s > 0 && !starts[s] && value[s - 1]) --s;
        return s;
    }

    // The runs in list order: at each gap its empty run first, then the run that starts at the unit.
    std::vector<Item> Items() const {
        std::vector<Item> items;
        for (int p = 0; p <= Size(); ++p) {
            if (empty[p]) items.push_back(Item{p, 0, empty[p]->value, empty[p]->joinable});
            if (p < Size() && RunStartsAt(p)) items.push_back(Item{p, RunEnd(p) - p, value[p], joinable[p]});
        }
        return items;
    }

    void FromItems(const std::vector<Item>& items) {
        Reset(Size());
        for (const Item& it : items) {
            if (it.length == 0) {
                empty[it.start] = Empty{it.value, it.joinable};
                continue;
            }
            for (int i = it.start; i < it.start + it.length; ++i) {
                value[i] = it.value;
                joinable[i] = it.joinable;
                starts[i] = i == it.start;
            }
        }
    }

    // Joining neighbours: touching runs with equal values, both joinable unless not strict.
    void Join(bool strict) {
        std::vector<Item> items = Items(), out;
        for (const Item& n : items) {
            if (!out.empty()) {
                Item& c = out.back();
                if ((!strict || (c.joinable && n.joinable)) && c.start + c.length == n.start && c.value == n.value) {
                    c.length = n.start + n.length - c.start;
                    c.joinable = 1;
                    continue;
                }
            }
            out.push_back(n);
        }
        FromItems(out);
    }

    // The range [a, b) loses its values. With collapse its units go; a run of exactly those units stays as
    // an empty run when keepEmpty is asked and no empty run stands at a already.
    void Remove(int a, int b, bool collapse, bool keepEmpty) {
        const int n = Size();
        if (a == b) {
            if (a < n && a > 0 && value[a] && value[a - 1] && !starts[a]) starts[a] = true;
            empty[a].reset();
            return;
        }
        const bool contained = a > 0 && value[a] && !starts[a] && value[a - 1] && RunEnd(a) > b;
        std::optional<Empty> kept;
        if (collapse && keepEmpty && !empty[a] && RunStartsAt(a) && RunEnd(a) == b) kept = Empty{value[a], joinable[a]};
        if (contained && collapse) {
            Erase(a, b);
            return;
        }
        if (b < n && value[b] && !contained) starts[b] = true;
        if (contained) starts[b] = true;
        for (int p = a; p <= b; ++p) empty[p].reset();
        if (collapse) {
            Erase(a, b);
            empty[a] = kept;
        } else {
            for (int i = a; i < b; ++i) value[i] = 0, joinable[i] = 0, starts[i] = false;
        }
    }

    void Erase(int a, int b) {
        value.erase(value.begin() + a, value.begin() + b);
        joinable.erase(joinable.begin() + a, joinable.begin() + b);
        starts.erase(starts.begin() + a, starts.begin() + b);
        empty.erase(empty.begin() + a + 1, empty.begin() + b + 1);
    }

    // A run stored over [a, b), or an empty run at a.
    void Put(int a, int b, int v, int j) {
        Remove(a, b, false, false);
        if (a == b) {
            empty[a] = Empty{v, j};
            return;
        }
        for (int i = a; i < b; ++i) value[i] = v, joinable[i] = j, starts[i] = i == a;
        if (b < Size() && value[b]) starts[b] = true;
    }

    // count units inserted at p: which run, if any, takes them.
    void Grow(int p, int count, bool growAtEnd) {
        if (count == 0) return;
        const int n = Size();
        const bool crossing = p > 0 && p < n && value[p - 1] && value[p] && !starts[p];
        int takeValue = 0, takeJoinable = 0;
        bool emptyTakes = false;
        if (crossing) {
            takeValue = value[p - 1], takeJoinable = joinable[p - 1];
        } else {
            const bool endingRun = p > 0 && value[p - 1];
            // B: the empty run at p, else the run starting at p; A: the run ending at p, else B.
            const bool bIsEmpty = empty[p].has_value();
            const bool bIsRun = !bIsEmpty && p < n && value[p];
            const int bJoinable = bIsEmpty ? empty[p]->joinable : bIsRun ? joinable[p] : 1;
            const bool chooseB = endingRun && (bIsEmpty || bIsRun) && !bJoinable;
            if (!chooseB && endingRun) {
                if (growAtEnd) takeValue = value[p - 1], takeJoinable = joinable[p - 1];
            } else if (bIsEmpty) {
                emptyTakes = true;
                takeValue = empty[p]->value, takeJoinable = empty[p]->joinable;
            }
        }
        std::optional<Empty> movedEmpty = emptyTakes ? std::nullopt : empty[p];
        value.insert(value.begin() + p, size_t(count), takeValue);
        joinable.insert(joinable.begin() + p, size_t(count), takeValue ? takeJoinable : 0);
        starts.insert(starts.begin() + p, size_t(count), false);
        empty.insert(empty.begin() + p + 1, size_t(count), std::nullopt);
        empty[p].reset();
        empty[p + count] = movedEmpty;
        if (emptyTakes) starts[p] = true;
        const int after = p + count;
        if (after < Size() && value[after]) starts[after] = !crossing;
    }
};

struct Model {
    std::u16string text;
    KindModel kinds[kKinds + 1];

    void SetText(const std::u16string& t) {
        text = t;
        for (auto& k : kinds) k.Reset(int(t.size()));
    }
};

// The paragraph kinds are not modelled; the model carries them along unchanged.
void ModelSet(Model& m, int kind, int a, int b, int mode, int v) {
    if (IsParagraph(kind)) return;
    const int j = mode == 0 ? 0 : mode == 1 ? 1 : (b > a ? 1 : 0);
    m.kinds[kind].Put(a, b, v, j);
    if (SetterJoins(kind, v)) m.kinds[kind].Join(true);
}

void ModelClear(Model& m, int kind, int a, int b) {
    if (!IsParagraph(kind)) m.kinds[kind].Remove(a, b, false, false);
}

void ModelJoinByTable(Model& m, int kind) {
    if (kind == 5 || IsParagraph(kind)) return;
    m.kinds[kind].Join(kind == 10 || kind == 18);
}

void ModelInsert(Model& m, int p, const std::u16string& units) {
    m.text.insert(size_t(p), units);
    for (int kind = 1; kind <= kKinds; ++kind)
        if (!IsParagraph(kind)) m.kinds[kind].Grow(p, int(units.size()), GrowsAtEnd(kind));
}

void ModelDelete(Model& m, int a, int b, bool keepEmpty) {
    m.text.erase(size_t(a), size_t(b - a));
    for (int kind = 1; kind <= kKinds; ++kind) {
        if (IsParagraph(kind)) continue;
        m.kinds[kind].Remove(a, b, true, keepEmpty && kind != 10 && kind != 18);
        ModelJoinByTable(m, kind);
    }
}

void ModelRichInsert(Model& m, int p, const Model& s) {
    const int count = int(s.text.size());
    if (count == 0) return;  // inserting nothing leaves every run list as it is
    m.text.insert(size_t(p), s.text);
    for (int kind = 1; kind <= kKinds; ++kind) {
        if (IsParagraph(kind)) continue;
        KindModel& k = m.kinds[kind];
        k.Grow(p, count, false);
        if (count > 0) k.Remove(p, p + count, false, false);
        for (const Item& it : s.kinds[kind].Items()) k.Put(p + it.start, p + it.start + it.length, it.value, it.joinable);
        if (kind != 5) k.Join(kind == 10 || kind == 18);
    }
}

// Checks of one step.

std::string Describe(const std::vector<Item>& items) {
    std::ostringstream os;
    for (const Item& i : items) os << i;
    return os.str();
}

void CheckInvariants(const ZTRichString& r, int kind, const std::string& step) {
    const ZTData& list = r.GetRunList(kind);
    EXPECT_TRUE(ZTRichString::CheckRunList(list, kind, r.GetLength())) << "kind " << kind << " after " << step;
    const auto runs = Runs(list);
    for (size_t i = 1; i < runs.size(); ++i) {
        // An empty run precedes a non-empty run with the same start.
        if (runs[i].start == runs[i - 1].start) {
            EXPECT_TRUE(runs[i - 1].length == 0) << "kind " << kind << " after " << step;
        }
    }
}

std::vector<Item> CodeItems(const ZTRichString& r, int kind, bool& payloadsKnown) {
    std::vector<Item> items;
    payloadsKnown = true;
    const ZTData& list = r.GetRunList(kind);
    for (int32_t i = 0, n = ZTRichString::RunCount(list); i < n; ++i) {
        std::vector<uint8_t> run(2048);
        ZTRichString::RunAt(list, i, run.data(), int32_t(run.size()));
        RunView h;
        std::memcpy(&h, run.data(), 16);
        int value = 0;
        for (int v = 1; v <= 3 && !value; ++v) {
            const auto p = Payload(kind, v);
            if (int32_t(p.size()) == h.size && std::equal(p.begin(), p.end(), run.begin() + 16)) value = v;
        }
        if (!value) payloadsKnown = false;
        items.push_back(Item{h.start, h.length, value, h.joinable});
    }
    return items;
}

void CheckAgainstModel(const ZTRichString& r, const Model& m, const std::string& step) {
    ASSERT_EQ(r.GetText().GetView(), std::u16string_view(m.text)) << step;
    for (int kind = 1; kind <= kKinds; ++kind) {
        CheckInvariants(r, kind, step);
        if (IsParagraph(kind)) {
            continue;
        }
        bool known;
        const auto code = CodeItems(r, kind, known);
        const auto model = m.kinds[kind].Items();
        EXPECT_TRUE(known) << "kind " << kind << " holds a payload no step stored, after " << step;
        EXPECT_EQ(code, model) << "kind " << kind << " after " << step << "\n code  " << Describe(code)
                               << "\n model " << Describe(model);
        if (code != model) return;
        // Every unit's value and run through the getter.
        const KindModel& k = m.kinds[kind];
        for (int i = 0; i < k.Size(); ++i) {
            uint8_t out[1100];
            SRange range{};
            const int32_t size = r.GetKindRun(kind, i, out, sizeof out, &range, false);
            if (!k.value[i]) {
                EXPECT_EQ(size, 0) << "kind " << kind << " unit " << i << " after " << step;
                continue;
            }
            const auto p = Payload(kind, k.value[i]);
            ASSERT_EQ(size, int32_t(p.size())) << "kind " << kind << " unit " << i << " after " << step;
            EXPECT_TRUE(std::equal(p.begin(), p.end(), out)) << "kind " << kind << " unit " << i;
            const int s = k.RunStart(i);
            EXPECT_EQ(range, (SRange{s, k.RunEnd(i) - s})) << "kind " << kind << " unit " << i << " after " << step;
        }
    }
}

class Driver {
public:
    explicit Driver(uint32_t seed) : m_random(seed) {}

    bool richInsertions = true;

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    std::u16string Units(int n) {
        static const char16_t alphabet[] = u"abcd\n";
        std::u16string s;
        for (int i = 0; i < n; ++i) s += alphabet[Pick(0, 4)];
        return s;
    }

    void RandomSet(ZTRichString& r, Model& m, std::string& step) {
        const int n = r.GetLength();
        const int kind = Pick(1, kKinds), a = Pick(0, n), b = Pick(0, 3) == 0 ? a : Pick(a, n);
        const int mode = Pick(0, 2), v = Pick(1, 3);
        const auto p = Payload(kind, v);
        r.SetKindRun(kind, SRange{a, b - a}, mode, p.data(), int32_t(p.size()));
        ModelSet(m, kind, a, b, mode, v);
        step = "set kind " + std::to_string(kind) + " [" + std::to_string(a) + "," + std::to_string(b) +
               ") mode " + std::to_string(mode) + " v" + std::to_string(v);
    }

    void Step(ZTRichString& r, Model& m, std::string& step) {
        const int n = r.GetLength();
        switch (Pick(0, richInsertions ? 9 : 7)) {
        case 0: case 1: case 2: RandomSet(r, m, step); break;
        case 3: {
            const int kind = Pick(1, kKinds), a = Pick(0, n), b = Pick(a, n);
            r.ClearKindRuns(kind, SRange{a, b - a});
            ModelClear(m, kind, a, b);
            step = "clear kind " + std::to_string(kind) + " [" + std::to_string(a) + "," + std::to_string(b) + ")";
            break;
        }
        case 4: case 5: {
            const int p = Pick(0, n);
            const std::u16string u = Units(Pick(1, 3));
            r.InsertText(p, u.data(), int32_t(u.size()));
            ModelInsert(m, p, u);
            step = "insert " + std::to_string(u.size()) + " at " + std::to_string(p);
            break;
        }
        case 6: {
            const int a = Pick(0, n), b = Pick(a, n);
            r.DeleteText(SRange{a, b - a});
            if (b > a) ModelDelete(m, a, b, true);
            step = "delete [" + std::to_string(a) + "," + std::to_string(b) + ")";
            break;
        }
        case 7: {
            const int a = Pick(0, n), b = Pick(a, n);
            const std::u16string u = Units(Pick(0, 3));
            r.ReplaceText(SRange{a, b - a}, u.data(), int32_t(u.size()));
            if (b > a) {
                ModelInsert(m, b, u);
                ModelDelete(m, a, b, false);
            }
            step = "replace [" + std::to_string(a) + "," + std::to_string(b) + ") by " + std::to_string(u.size());
            break;
        }
        default: {
            ZTRichString s;
            Model sm;
            const std::u16string u = Units(Pick(0, 4));
            s.SetText(ZTString(u));
            sm.SetText(u);
            std::string ignored;
            for (int i = Pick(0, 4); i > 0; --i) RandomSet(s, sm, ignored);
            const int p = Pick(0, n);
            r.InsertRichString(p, s);
            ModelRichInsert(m, p, sm);
            step = "rich insert of " + std::to_string(u.size()) + " at " + std::to_string(p);
            break;
        }
        }
    }

private:
    std::mt19937 m_random;
};

} // namespace

namespace {

// Runs 300 random sequences of 60 steps on both, checking after every step.
template <class Check>
void RunRandomSequences(bool richInsertions, Check check) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Driver d(seed);
        d.richInsertions = richInsertions;
        ZTRichString r;
        Model m;
        const std::u16string start = d.Units(d.Pick(0, 12));
        r.SetText(ZTString(start));
        m.SetText(start);
        std::string history;
        for (int i = 0; i < 60; ++i) {
            std::string step;
            d.Step(r, m, step);
            history += step + "; ";
            check(r, m, "seed " + std::to_string(seed) + ": " + history);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

} // namespace

TEST(RichStringModel, RandomEditsKeepEveryUnitsValue) {
    RunRandomSequences(true, [](const ZTRichString& r, const Model& m, const std::string& step) {
        CheckAgainstModel(r, m, step);
    });
}

namespace {

// Whether every unit of each paragraph has the same paragraph-kind value (or none).
std::string ParagraphFault(const ZTRichString& r) {
    for (int kind : {3, 8, 15}) {
        for (int32_t i = 1; i < r.GetLength(); ++i) {
            if (r.GetAt(i - 1) == u'\n') continue;
            uint8_t a[1024], b[1024];
            const int32_t na = r.GetKindRun(kind, i - 1, a, sizeof a, nullptr, true);
            const int32_t nb = r.GetKindRun(kind, i, b, sizeof b, nullptr, true);
            if (na != nb || std::memcmp(a, b, size_t(std::min(na, nb))) != 0)
                return "kind " + std::to_string(kind) + " changes inside a paragraph at " + std::to_string(i) + ": " +
                       ::testing::PrintToString(Runs(r.GetRunList(kind)));
        }
    }
    return {};
}

} // namespace

// Sets and clears widen to whole paragraphs and edits widen the run at the edit: without rich insertions
// (whose inserted runs are widened only at one end) a paragraph never carries two values.
TEST(RichStringModel, EditsKeepOneParagraphValuePerParagraph) {
    RunRandomSequences(false, [](const ZTRichString& r, const Model&, const std::string& step) {
        const std::string fault = ParagraphFault(r);
        EXPECT_TRUE(fault.empty()) << fault << " of " << ::testing::PrintToString(std::u16string(r.GetText().GetView()))
                                   << " after " << step;
    });
}

namespace {

// Runs of values 1 and 2 in the destination, 3 and 1 in the source, of every kind, in the code and the model.
void SetSample(ZTRichString& r, Model& m, const std::u16string& text, bool source) {
    r.SetText(ZTString(text));
    m.SetText(text);
    const int spans[2][3] = {{1, 4, source ? 3 : 1}, {5, 9, source ? 1 : 2}};
    for (int kind = 1; kind <= kKinds; ++kind)
        for (const auto& s : spans) {
            const auto p = Payload(kind, s[2]);
            r.SetKindRun(kind, SRange{s[0], s[1] - s[0]}, 2, p.data(), int32_t(p.size()));
            ModelSet(m, kind, s[0], s[1], 2, s[2]);
        }
}

// The part of a range on a text of n units, as the kind setter takes ranges: none for a negative length,
// an empty range only inside the text or at its end, else the units in both.
bool ModelOnText(SRange range, int n, int64_t& a, int64_t& b) {
    a = std::max<int64_t>(range.start, 0), b = std::min<int64_t>(int64_t(range.start) + range.length, n);
    if (range.length < 0) return false;
    if (range.length == 0) return a == range.start && range.start <= n;
    return a < b;
}

// Items placed at offset, cut to [a, b]: an empty one where it falls inside, the others to their units in it.
std::vector<Item> ModelCut(const std::vector<Item>& items, int64_t offset, int64_t a, int64_t b) {
    std::vector<Item> out;
    for (const Item& it : items) {
        const int64_t s = offset + it.start, e = s + it.length;
        if (it.length == 0) {
            if (s >= a && s <= b) out.push_back(Item{int(s), 0, it.value, it.joinable});
        } else if (std::max(s, a) < std::min(e, b)) {
            out.push_back(Item{int(std::max(s, a)), int(std::min(e, b) - std::max(s, a)), it.value, it.joinable});
        }
    }
    return out;
}

// The runs of one kind copied over a range of a source, relative to the range's start.
std::vector<Item> ModelCopyKindRuns(const Model& source, int kind, SRange range) {
    int64_t a = 0, b = 0;
    if (!ModelOnText(range, int(source.text.size()), a, b)) return {};
    std::vector<Item> out = ModelCut(source.kinds[kind].Items(), 0, a, b);
    for (Item& it : out) it.start -= range.start;
    return out;
}

// Runs put back over a range: only the part of the range on the text takes them, each cut to it; the rest
// of the text keeps its runs.
void ModelInsertKindRuns(Model& m, int kind, SRange range, const std::vector<Item>& runs) {
    int64_t a = 0, b = 0;
    if (IsParagraph(kind) || !ModelOnText(range, int(m.text.size()), a, b)) return;
    KindModel& k = m.kinds[kind];
    if (b > a) k.Remove(int(a), int(b), false, false);
    for (const Item& it : ModelCut(runs, range.start, a, b)) k.Put(it.start, it.start + it.length, it.value, it.joinable);
    ModelJoinByTable(m, kind);
}

// The kinds an undo record copies and puts back together.
int Partner(int kind) {
    constexpr std::pair<int, int> kPairs[] = {{1, 13}, {3, 8}, {4, 7}};
    for (const auto& [a, b] : kPairs) {
        if (kind == a) return b;
        if (kind == b) return a;
    }
    return 0;
}

const SRange kRanges[] = {{2, 3}, {-3, 5}, {8, 5}, {-4, 20}, {12, 3}, {10, 4}, {-5, 3}, {-5, 5}, {4, -2}, {4, 0},
                          {10, 0}, {11, 0}, {-1, 0}, {2147483600, 100}, {5, 2147483647}};

std::string RangeText(SRange r) { return "{" + std::to_string(r.start) + "," + std::to_string(r.length) + "}"; }

} // namespace

// Runs put back over a range that reaches outside the text (negative, past the end, empty, huge) land only
// on units of the text, as the kind setter's ranges do: every unit's value matches the model and every
// kind's list keeps its invariants, the paragraph kinds' widening included.
TEST(RichStringModel, KindRunsPutBackOverRangesOutsideTheTextStayOnTheText) {
    const std::u16string text = u"ab\ncdefgh\nij";
    const std::u16string sourceText = u"0123456789";
    const SRange whole{0, int32_t(sourceText.size())};
    for (const SRange range : kRanges) {
        // One kind (with its partner) copied over the whole source or over the range, then put back over it.
        for (const SRange copied : {whole, range}) {
            for (int kind = 1; kind <= kKinds; ++kind) {
                ZTRichString r, source;
                Model m, sm;
                SetSample(r, m, text, false);
                SetSample(source, sm, sourceText, true);
                ZTRichString saved;
                saved.CopyKindRuns(kind, source, copied);
                r.InsertKindRuns(kind, range, saved);
                for (const int k : {kind, Partner(kind)})
                    if (k) ModelInsertKindRuns(m, k, range, ModelCopyKindRuns(sm, k, copied));
                CheckAgainstModel(r, m, "kind " + std::to_string(kind) + " copied over " + RangeText(copied) +
                                            ", put back over " + RangeText(range));
            }
        }
        // Every kind at once.
        ZTRichString r, source;
        Model m, sm;
        SetSample(r, m, text, false);
        SetSample(source, sm, sourceText, true);
        ZTRichString saved;
        saved.SetSubString(source, whole);
        r.InsertAllRuns(range, saved);
        for (int kind = 1; kind <= kKinds; ++kind) ModelInsertKindRuns(m, kind, range, sm.kinds[kind].Items());
        CheckAgainstModel(r, m, "every kind put back over " + RangeText(range));
        if (::testing::Test::HasFailure()) return;
    }
}
