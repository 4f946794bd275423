/*
 * Keeps a list of animation curves with two ways to look them up, and turns named values into keys
 * on those curves. FindAnimation goes through a hash index while that is current and scans the
 * array otherwise; the cursor walks a sorted cache instead. Both lookups rest on counters of name
 * and axis changes held by the curves, so a rename is noticed later, without the list being told.
 * The Record functions at the end find or create the curve of a name and axis and insert one key,
 * and EvaluateVector3 reads such curves back over a stored default.
 */
#include "framework/document/animation/ZTMotionData.h"

#include <algorithm>

namespace Zantor {

size_t ZTAnimationList::SCurveKeyHash::operator()(const SCurveKey& key) const noexcept {
    return std::hash<std::u16string>()(key.name) * 31u + std::hash<int32_t>()(key.axis);
}

// The count is shared by the listed curves of all lists, so a rename in another list makes this
// index stale too. That costs a search or a rebuild but never gives a wrong curve.
bool ZTAnimationList::IsIndexCurrent() const noexcept {
    return m_indexValid && m_indexRenames == ZTAnimationBase::GetListedIdentityChanges();
}

void ZTAnimationList::RebuildIndex() {
    // Taken before the names are read: a rename during the loop then leaves the index stale
    // instead of wrongly current.
    m_indexRenames = ZTAnimationBase::GetListedIdentityChanges();
    m_index.clear();
    for (size_t i = 0; i < m_animations.size(); ++i)
        if (const auto& a = m_animations[i]) {
            a->MarkListed();
            // The first of a name and axis stays.
            m_index.emplace(SCurveKey{std::u16string(a->GetName().GetView()), a->GetAxis()}, i);
        }
    m_indexValid = true;
}

std::shared_ptr<ZTAnimationBase> ZTAnimationList::FindAnimation(const ZTString& name, int32_t axis) const {
    // Only read here, so that threads may look up curves of one list at once.
    if (IsIndexCurrent()) {
        const auto found = m_index.find(SCurveKey{std::u16string(name.GetView()), axis});
        return found == m_index.end() ? nullptr : m_animations[found->second];
    }
    // Gives the same curve as the index, since both settle on the lowest array position for a name
    // and axis.
    const std::u16string_view wanted = name.GetView();
    for (const auto& a : m_animations)
        if (a && a->GetAxis() == axis && a->GetName().GetView() == wanted) return a;
    return nullptr;
}

void ZTAnimationList::AddAnimation(const std::shared_ptr<ZTAnimationBase>& animation) {
    if (!animation) return;
    // A stale index could miss a curve of this name or point to one since renamed, and the wrong
    // curve would be erased below.
    if (!IsIndexCurrent()) RebuildIndex();
    SCurveKey key{std::u16string(animation->GetName().GetView()), animation->GetAxis()};
    const auto old = m_index.find(key);
    if (old != m_index.end()) {
        // The curves after it move up, and a second of its name and axis may come first now.
        m_animations.erase(m_animations.begin() + std::ptrdiff_t(old->second));
        // With A, B, C in the list, a new B erases position 1, C moves from 2 to 1 and the new B
        // lands at 2. Positions stored for later curves are then wrong, hence the full rebuild.
        m_animations.push_back(animation);
        RebuildIndex();
    } else {
        m_animations.push_back(animation);
        animation->MarkListed();
        // An append moves no other curve, so one new entry keeps the index current.
        m_index.emplace(std::move(key), m_animations.size() - 1);
    }
    // The cache has to be dropped explicitly: after a replacement the number of curves is the same
    // and the new curve's change count may equal the old one's, so the comparison in
    // GetAnimationsByName could pass with a pointer to the erased curve.
    m_byNameValid = false;
}

namespace {

// Negative, 0 or positive as (a's name, a's axis) sorts before, with or after (name, axis).
int CompareCurve(const ZTAnimationBase& a, const ZTString& name, int32_t axis) {
    const int byName = a.GetName().GetView().compare(name.GetView());
    if (byName != 0) return byName;
    return a.GetAxis() < axis ? -1 : (a.GetAxis() > axis ? 1 : 0);
}

} // namespace

// Although const, this may rewrite the cache, and the returned reference is to that cache, so a
// later call can change what an earlier caller still holds.
const std::vector<ZTAnimationBase*>& ZTAnimationList::GetAnimationsByName() const {
    const size_t n = m_animations.size();
    bool valid = m_byNameValid && m_byNameIdentities.size() == n;
    for (size_t i = 0; valid && i < n; ++i)
        valid = m_animations[i] && m_animations[i]->GetIdentityChanges() == m_byNameIdentities[i];
    if (valid) return m_byName;
    m_byName.clear();
    m_byNameIdentities.clear();
    for (const auto& a : m_animations) {
        // One count is stored per array position, 0 for an empty one, so that both arrays can be
        // compared index by index.
        m_byNameIdentities.push_back(a ? a->GetIdentityChanges() : 0);
        if (a) m_byName.push_back(a.get());
    }
    // The stable sort leaves curves of one name and axis in array order, so the cursor meets first
    // the one FindAnimation returns.
    std::stable_sort(m_byName.begin(), m_byName.end(), [](const ZTAnimationBase* a, const ZTAnimationBase* b) {
        return CompareCurve(*a, b->GetName(), b->GetAxis()) < 0;
    });
    m_byNameValid = true;
    return m_byName;
}

// Only a reference to the list's cache is kept: the list must outlive the cursor and should not
// change during the walk.
ZTAnimationCursor::ZTAnimationCursor(const ZTAnimationList& list) : m_curves(list.GetAnimationsByName()) {}

ZTAnimationBase* ZTAnimationCursor::Find(const ZTString& name, int32_t axis) {
    while (m_at < m_curves.size() && CompareCurve(*m_curves[m_at], name, axis) < 0) ++m_at;
    // The position stays on a match and never goes back. With curves (A,1), (A,2), (C,0), asking
    // (A,2) stops at 1, (B,0) moves to 2 and gives null, (C,0) is found there, and (A,1) asked
    // after that gives null.
    return m_at < m_curves.size() && CompareCurve(*m_curves[m_at], name, axis) == 0 ? m_curves[m_at] : nullptr;
}

std::shared_ptr<ZTAnimationList> ZTAnimationList::Clone() const {
    auto c = std::make_shared<ZTAnimationList>(m_name);
    c->m_animations.reserve(m_animations.size());
    for (const auto& a : m_animations)
        if (a) c->m_animations.push_back(a->Clone());
    // The curves were pushed directly, which keeps their order and any duplicates that
    // AddAnimation would replace, so the index has to be built here.
    c->RebuildIndex();
    c->m_children.reserve(m_children.size());
    for (const auto& child : m_children)
        if (child) c->m_children.push_back(child->Clone());
    return c;
}

ZTExtMotionData::~ZTExtMotionData() = default;

// List and value map exist from the start, so the other methods use them without a null test; only
// the extension may be empty.
ZTMotionData::ZTMotionData()
    : m_animations(std::make_shared<ZTAnimationList>(ZTString("Root"))), m_values(std::make_shared<ZTNamedValueMap>()) {}

ZTMotionData::~ZTMotionData() = default;

// Missing names come in as clones, so the two maps share no new value objects. Own values a=1, b=2
// with incoming b=5, c=7 become a=1, b=5, c=7.
void ZTMotionData::SetValues(const std::shared_ptr<ZTNamedValueMap>& values) {
    m_values->AddMissingFrom(values);
    m_values->CopyValuesFrom(values);
}

std::shared_ptr<ZTMotionData> ZTMotionData::Clone() const {
    auto c = std::make_shared<ZTMotionData>();
    c->m_animations = m_animations->Clone();
    if (m_extension) c->m_extension = m_extension->Clone();
    c->m_values->AddClonesFrom(m_values);
    return c;
}

Imath::V3d ZTMotionData::EvaluateVector3(const ZTString& name, double time) const {
    Imath::V3d result(0.0, 0.0, 0.0);
    const auto value = FindValue(name);
    ZTNamedVector3Value* v = value ? value->AsVector3Value() : nullptr;
    if (!v) return result;
    v->Get(result.x, result.y, result.z);
    for (int32_t axis = ZTAnimationBase::kX; axis <= ZTAnimationBase::kZ; ++axis) {
        const auto curve = m_animations->FindAnimation(name, axis);
        // Axes 1 to 3 map to components 0 to 2. A stored (1, 2, 3) with keys only on axis 2,
        // evaluating to 5, gives (1, 5, 3).
        if (curve && curve->HasKeys()) curve->Evaluate(time, result[axis - 1]);
    }
    return result;
}

namespace {

// The curve of that name and axis, made and added when absent.
template <class Curve>
std::shared_ptr<ZTAnimationBase> FindOrAddCurve(ZTAnimationList& list, const ZTString& name, int32_t axis) {
    auto curve = list.FindAnimation(name, axis);
    if (!curve) {
        curve = std::make_shared<Curve>();
        curve->SetName(name);
        curve->SetAxis(axis);
        // Name and axis must be set before this call, because the list builds its index key from
        // them.
        list.AddAnimation(curve);
    }
    return curve;
}

} // namespace

void RecordFCurveKey(const std::shared_ptr<ZTAnimationList>& list, const ZTString& name, int32_t axis, double time,
                     double value, const ZTString& tag, int32_t interpolation, double tolerance) {
    if (!list) return;
    const auto curve = FindOrAddCurve<ZTAnimationFCurve>(*list, name, axis);
    ZTAnimationFCurve* f = curve->AsFCurve();
    // A curve of another kind already holding this name and axis is left alone, and no key is
    // recorded.
    if (!f) return;
    ZTFCurveKey key;
    key.interpolation = interpolation;
    key.time = time;
    key.value = value;
    key.tag = tag;
    f->GetKeyList()->InsertKey(key, tolerance);
}

void RecordQuatKey(const std::shared_ptr<ZTAnimationList>& list, const ZTString& name, double time,
                   const Imath::Quatd& rotation, bool hold, double tolerance) {
    if (!list) return;
    // Rotations share the whole-value axis with one-number values, so a number curve of the same
    // name makes the test below return without a key.
    const auto curve = FindOrAddCurve<ZTAnimationQuat>(*list, name, ZTAnimationBase::kWhole);
    ZTAnimationQuat* q = curve->AsQuat();
    if (!q) return;
    ZTQuatKey key;
    key.time = time;
    key.SetRotation(rotation);
    key.hold = hold ? 1 : 0;
    q->InsertKey(key, tolerance);
}

void RecordValue(const std::shared_ptr<ZTNamedValue>& value, const std::shared_ptr<ZTAnimationList>& list,
                 double time, double tolerance, int32_t interpolation) {
    if (!value || !list) return;
    const ZTString name = value->GetName();
    const ZTString& tag = value->GetTag();
    if (ZTNamedSingleValue* s = value->AsSingleValue()) {
        // Integers and flags ignore the caller's interpolation.
        const int32_t code = s->IsDiscrete() ? int32_t(ZTFCurveKey::kHold) : interpolation;
        RecordFCurveKey(list, name, ZTAnimationBase::kWhole, time, s->GetAsDouble(), tag, code, tolerance);
    } else if (ZTNamedVector2Value* v2 = value->AsVector2Value()) {
        double x, y;
        v2->Get(x, y);
        RecordFCurveKey(list, name, ZTAnimationBase::kX, time, x, tag, interpolation, tolerance);
        RecordFCurveKey(list, name, ZTAnimationBase::kY, time, y, tag, interpolation, tolerance);
    } else if (ZTNamedVector3Value* v3 = value->AsVector3Value()) {
        double x, y, z;
        v3->Get(x, y, z);
        RecordFCurveKey(list, name, ZTAnimationBase::kX, time, x, tag, interpolation, tolerance);
        RecordFCurveKey(list, name, ZTAnimationBase::kY, time, y, tag, interpolation, tolerance);
        RecordFCurveKey(list, name, ZTAnimationBase::kZ, time, z, tag, interpolation, tolerance);
    } else if (ZTNamedQuatValue* q = value->AsQuatValue()) {
        RecordQuatKey(list, name, time, q->GetQuat(), interpolation == ZTFCurveKey::kHold, tolerance);
    }
}

} // namespace Zantor
