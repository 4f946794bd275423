/*
 * Keeps a list of motion clips and writes their blended values for a given time into a target map.
 * Evaluate picks the clip for the time, derives from the transitions how far its neighbours take
 * part, and applies the clips in turn to the same target, each mixing with what the last one left.
 * Neighbours are found by list position, so the list has to be sorted by start before it is
 * evaluated. Applying a clip also writes the unmixed values back into that clip's own map, so
 * evaluation changes the clips too.
 */
#include "framework/document/animation/ZTActionMixer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Zantor {

namespace {

// A transition no longer than this gets weight 0, which also keeps the divisions below away from a
// zero length.
constexpr double kMinimumBlendLength = 0.00001;
// One-number curves are read a hair after the time, so that a key exactly on it has begun.
constexpr double kSingleValueOffset = 0.001;

// NaN fails the first comparison, so a weight that is NaN, infinite, zero or negative drops the
// partner clip.
bool Usable(double weight) { return weight > 0.0 && std::isfinite(weight); }

} // namespace

// Stores plain pointers without ownership, so a state can be used only while something else keeps
// the clips alive.
void SMotionBlendState::Set(ZTMotionClip* previous, ZTMotionClip* current, ZTMotionClip* next, double previousAt,
                            double currentAt, double nextAt, double previousW, double nextW) noexcept {
    previousClip = previous;
    currentClip = current;
    nextClip = next;
    previousTime = previousAt;
    currentTime = currentAt;
    nextTime = nextAt;
    previousWeight = previousW;
    nextWeight = nextW;
}

void SMotionBlendState::ClearTimesAndWeights() noexcept {
    previousTime = currentTime = nextTime = 0.0;
    previousWeight = nextWeight = 0.0;
}

ZTActionMixer::~ZTActionMixer() = default;

std::shared_ptr<ZTMotionClip> ZTActionMixer::AddClip(const ZTString& name, const STimeRange& range,
                                                     const std::shared_ptr<ZTNamedValueMap>& values) {
    auto clip = std::make_shared<ZTMotionClip>(name);
    clip->GetMotionData()->SetValues(values);
    clip->SetTimelineRange(range);
    STimeRange source;
    // The clip's own time starts at 0 and has the timeline's length: a clip placed at 5 to 8 plays
    // its source from 0 to 3.
    source.Set(0.0, range.GetLength());
    clip->SetSourceRange(source);
    m_clips.push_back(clip);
    // While sorting is deferred the new clip stays at the end, and SortClips has to run before the
    // next Evaluate.
    if (m_sortDeferrals == 0) SortClips();
    return clip;
}

// Does not sort, whatever the deferral count: after appending out of order, call SortClips before
// Evaluate or GetEndTime.
void ZTActionMixer::AppendClip(const std::shared_ptr<ZTMotionClip>& clip) { m_clips.push_back(clip); }

void ZTActionMixer::RemoveClip(const std::shared_ptr<ZTMotionClip>& clip) {
    auto it = std::find(m_clips.begin(), m_clips.end(), clip);
    if (it != m_clips.end()) m_clips.erase(it);
}

void ZTActionMixer::RemoveClips(const Clips& clips) {
    std::unordered_set<const ZTMotionClip*> left;
    for (const auto& clip : clips) left.insert(clip.get());
    // Erasing from the set both tests and uses up the entry, so a clip that stands in the mixer
    // twice loses one place per call, however often it is listed in the argument.
    m_clips.erase(std::remove_if(m_clips.begin(), m_clips.end(),
                                 [&](const std::shared_ptr<ZTMotionClip>& c) { return left.erase(c.get()) != 0; }),
                  m_clips.end());
}

void ZTActionMixer::SortClips() {
    // An empty entry sorts as if it started at 0. The sort is not stable, so clips with equal
    // starts may change places.
    auto start = [](const std::shared_ptr<ZTMotionClip>& c) { return c ? c->GetTimelineRange().start : 0.0; };
    std::sort(m_clips.begin(), m_clips.end(), [&](const auto& a, const auto& b) {
        // NaN starts from a document sort first, so that the order stays strict.
        const double sa = start(a), sb = start(b);
        if (std::isnan(sa) || std::isnan(sb)) return std::isnan(sa) && !std::isnan(sb);
        return sa < sb;
    });
}

double ZTActionMixer::GetEndTime() const noexcept {
    // Reads the last entry only, so this is the end of the clip that starts last and depends on
    // the sorted order.
    if (m_clips.empty() || !m_clips.back()) return 0.0;
    return m_clips.back()->GetTimelineRange().end;
}

void ZTActionMixer::CopyFrom(const std::shared_ptr<ZTActionMixer>& other) {
    // Copying from itself would empty the mixer before reading it.
    if (!other || other.get() == this) return;
    m_clips.clear();
    for (const auto& c : other->m_clips)
        if (c) m_clips.push_back(c->Clone());
}

// The clips are cloned, so evaluating the copy does not write into this mixer's clips. Empty
// entries are dropped, and the deferral count is not carried over.
std::shared_ptr<ZTActionMixer> ZTActionMixer::Clone() const {
    auto m = std::make_shared<ZTActionMixer>();
    for (const auto& c : m_clips)
        if (c) m->m_clips.push_back(c->Clone());
    return m;
}

SMotionBlendState ZTActionMixer::Evaluate(const std::shared_ptr<ZTNamedValueMap>& target, double time) {
    SMotionBlendState state;
    const auto n = static_cast<int64_t>(m_clips.size());
    if (n == 0) return state;
    int64_t current = -1;
    for (int64_t i = 0; i < n; ++i) {
        // The first match wins, so where clips overlap the earlier one in the list is current.
        if (m_clips[size_t(i)] && m_clips[size_t(i)]->GetTimelineRange().Contains(time)) {
            current = i;
            break;
        }
    }
    // In a gap the last clip that has ended is held, and before the first clip the first is used.
    // With clips at 0 to 2 and 5 to 8, time 3 takes the first, time 9 the second and time -1 the
    // first.
    if (current < 0) {
        if (m_clips[0] && time < m_clips[0]->GetTimelineRange().start) {
            current = 0;
        } else {
            for (int64_t i = n - 1; i >= 0; --i) {
                if (m_clips[size_t(i)] && m_clips[size_t(i)]->GetTimelineRange().end <= time) {
                    current = i;
                    break;
                }
            }
        }
    }
    if (current < 0) return state;
    ZTMotionClip& clip = *m_clips[size_t(current)];
    const double currentTime = clip.MapTime(time);

    ZTMotionClip* previous = nullptr;
    double previousTime = 0.0, previousWeight = 0.0;
    // A transition belongs to the later clip of a pair, and its range is relative to the boundary
    // between them. With a boundary at 10 and a range of -1 to 1, time 10 gives the previous clip
    // 0.5 and time 10.5 gives it 1 - (0.5 + 1) / 2 = 0.25.
    if (current > 0 && m_clips[size_t(current) - 1] && clip.GetTransition()) {
        const STimeRange& r = clip.GetTransition()->GetRange();
        ZTMotionClip& p = *m_clips[size_t(current) - 1];
        const double length = r.GetLength();
        const double w =
            length > kMinimumBlendLength ? 1.0 - ((time - p.GetTimelineRange().end) - r.start) / length : 0.0;
        if (Usable(w)) {
            previous = &p;
            // The previous clip is past its end here, so it contributes its last source moment,
            // held still.
            previousTime = p.GetSourceEnd();
            // A window read from a document may lie off the boundary: a partner never takes more than the whole.
            previousWeight = std::min(w, 1.0);
        }
    }
    ZTMotionClip* next = nullptr;
    double nextTime = 0.0, nextWeight = 0.0;
    // The mirror case, before the boundary: the transition is the next clip's, and its weight
    // rises. With a boundary at 10 and a range of -1 to 1, time 9.5 gives (-0.5 + 1) / 2 = 0.25,
    // taken from the next clip's first source moment.
    if (current + 1 < n && m_clips[size_t(current) + 1] && m_clips[size_t(current) + 1]->GetTransition()) {
        ZTMotionClip& c = *m_clips[size_t(current) + 1];
        const STimeRange& r = c.GetTransition()->GetRange();
        const double length = r.GetLength();
        const double w = length > kMinimumBlendLength ? ((time - c.GetTimelineRange().start) - r.start) / length : 0.0;
        if (Usable(w)) {
            next = &c;
            nextTime = c.GetSourceStart();
            nextWeight = std::min(w, 1.0);
        }
    }

    // The order matters, as each call mixes with what the target already holds. The previous clip
    // is laid down in full and the current one over it, so a previousWeight of 0.25 leaves a
    // quarter of the previous clip in values both clips hold. The next clip is mixed in last.
    if (previous) {
        ApplyClip(*previous, previousTime, 1.0, target, false);
        ApplyClip(clip, currentTime, 1.0 - previousWeight, target, true);
    } else {
        ApplyClip(clip, currentTime, 1.0, target, true);
    }
    if (next) ApplyClip(*next, nextTime, nextWeight, target, false);
    state.Set(previous, &clip, next, previousTime, currentTime, nextTime, previousWeight, nextWeight);
    return state;
}

// Applies one clip at full weight, without looking at transitions or the mixer's list.
SMotionBlendState ZTActionMixer::ApplySingleClip(const std::shared_ptr<ZTMotionClip>& clip,
                                                 const std::shared_ptr<ZTNamedValueMap>& target, double time) {
    SMotionBlendState state;
    if (!clip) return state;
    const double at = clip->MapTime(time);
    ApplyClip(*clip, at, 1.0, target, true);
    state.currentClip = clip.get();
    state.currentTime = at;
    return state;
}

// Touches only names that both the target and the clip hold with a value. The weight says how far
// the target moves from its present value towards the clip's, and primary marks the clip that
// decides discrete values and curve tags.
void ZTActionMixer::ApplyClip(ZTMotionClip& clip, double sourceTime, double weight,
                              const std::shared_ptr<ZTNamedValueMap>& target, bool primary) {
    if (!target) return;
    const ZTMotionData& motion = *clip.GetMotionData();
    const ZTNamedValueMap& own = *motion.GetNamedValues();
    const bool partial = weight < 1.0;
    // The target, the clip's values and its curves all come in name order: one walk over each finds what
    // looking every name up would.
    ZTAnimationCursor curves(*motion.GetAnimationList());
    auto cursor = own.begin();
    const ZTStringOrder before;
    for (const auto& [name, targetValue] : *target) {
        if (!targetValue) continue;
        while (cursor != own.end() && before(cursor->first, name)) ++cursor;
        // The clip has no names left, and the target's later names sort after this one, so none of
        // them can match.
        if (cursor == own.end()) break;
        if (before(name, cursor->first) || !cursor->second) continue;
        ZTNamedValue& c = *cursor->second;
        ZTNamedValue& v = *targetValue;

        if (ZTNamedSingleValue* vs = v.AsSingleValue()) {
            ZTNamedSingleValue* cs = c.AsSingleValue();
            // Starting from the target's own value means that a clip value of another kind,
            // without a curve, leaves the number as it was.
            double x = vs->GetAsDouble();
            ZTString tag = v.GetTag();
            if (cs) {
                x = cs->GetAsDouble();
                // A partial weight keeps the target's tag; only a clip applied in full brings its
                // own.
                if (!partial) tag = cs->GetTag();
            }
            ZTAnimationBase* curve = curves.Find(name, ZTAnimationBase::kWhole);
            if (curve && curve->HasKeys()) {
                if (primary) {
                    curve->EvaluateWithTag(sourceTime + kSingleValueOffset, x, tag);
                } else {
                    curve->Evaluate(sourceTime + kSingleValueOffset, x);
                }
            }
            // The clip keeps the evaluated value before mixing, so the weight does not leak into
            // its own data.
            if (cs) {
                cs->SetFromDouble(x);
                cs->SetTag(tag);
            }
            // A discrete value cannot be mixed: it is taken whole from the primary clip, whatever
            // the weight, and the partner clips leave it alone.
            if (vs->IsDiscrete()) {
                if (primary) vs->SetFromDouble(x);
            } else {
                // A target of 10 and a clip value of 20 at weight 0.25 give 7.5 + 5 = 12.5.
                vs->SetFromDouble(vs->GetAsDouble() * (1.0 - weight) + weight * x);
            }
            v.SetTag(tag);
        } else if (ZTNamedVector2Value* v2 = v.AsVector2Value()) {
            ZTNamedVector2Value* c2 = c.AsVector2Value();
            double vx, vy;
            v2->Get(vx, vy);
            double x = vx, y = vy;
            ZTString tag = v.GetTag();
            if (c2) {
                c2->Get(x, y);
                if (!partial) tag = c2->GetTag();
            }
            // Each component has its own curve, read at the exact time without the offset used for
            // single values. A component without a curve keeps the value loaded above.
            if (ZTAnimationBase* a = curves.Find(name, ZTAnimationBase::kX)) a->Evaluate(sourceTime, x);
            if (ZTAnimationBase* a = curves.Find(name, ZTAnimationBase::kY)) a->Evaluate(sourceTime, y);
            if (c2) {
                c2->Set(x, y);
                c2->SetTag(tag);
            }
            // Mixes with the vx and vy read at the start, which are still the target's values from
            // before this clip.
            v2->Set(weight * x + (1.0 - weight) * vx, weight * y + (1.0 - weight) * vy);
            v.SetTag(tag);
        } else if (ZTNamedVector3Value* v3 = v.AsVector3Value()) {
            ZTNamedVector3Value* c3 = c.AsVector3Value();
            double vx, vy, vz;
            v3->Get(vx, vy, vz);
            double x = vx, y = vy, z = vz;
            ZTString tag = v.GetTag();
            if (c3) {
                c3->Get(x, y, z);
                if (!partial) tag = c3->GetTag();
            }
            if (ZTAnimationBase* a = curves.Find(name, ZTAnimationBase::kX)) a->Evaluate(sourceTime, x);
            if (ZTAnimationBase* a = curves.Find(name, ZTAnimationBase::kY)) a->Evaluate(sourceTime, y);
            if (ZTAnimationBase* a = curves.Find(name, ZTAnimationBase::kZ)) a->Evaluate(sourceTime, z);
            if (c3) {
                c3->Set(x, y, z);
                c3->SetTag(tag);
            }
            v3->Set(weight * x + (1.0 - weight) * vx, weight * y + (1.0 - weight) * vy,
                    weight * z + (1.0 - weight) * vz);
            v.SetTag(tag);
        } else if (ZTNamedQuatValue* vq = v.AsQuatValue()) {
            ZTNamedQuatValue* cq = c.AsQuatValue();
            Imath::Quatd q = vq->GetQuat();
            ZTString tag = v.GetTag();
            if (cq) {
                q = cq->GetQuat();
                if (!partial) tag = cq->GetTag();
            }
            if (ZTAnimationBase* a = curves.Find(name, ZTAnimationBase::kWhole)) a->EvaluateQuat(sourceTime, q);
            if (cq) {
                cq->SetQuat(q);
                cq->SetTag(tag);
            }
            const Imath::Quatd o = vq->GetQuat();
            // A quaternion and its negative are the same rotation. Flipping q when the dot product
            // is negative makes slerp take the shorter way round; the clip has already stored q
            // unflipped.
            if ((o ^ q) < 0.0) q = -q;
            vq->SetQuat(Imath::slerp(o, q, weight));
            v.SetTag(tag);
        }
    }
}

} // namespace Zantor
