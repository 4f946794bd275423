/*
 * Implements copying, comparing and cloning for the typed values, and the map that merges them by
 * name. Each kind recognises its own through the As methods, so a value of another kind is ignored
 * by CopyFrom and unequal in IsEqual. The map builds its merge operations on these: adding puts
 * clones in, copying changes the existing objects in place.
 */
#include "framework/document/animation/ZTNamedValue.h"

#include <cmath>

namespace Zantor {

namespace {

constexpr double kEqualTolerance = 0.0001;

// The tolerance is absolute and NaN is near nothing, not even itself. Nearness does not carry
// over: 0 and 0.00008 are near, 0.00008 and 0.00016 too, but 0 and 0.00016 are not.
bool Near(double a, double b) { return std::fabs(a - b) <= kEqualTolerance; }

} // namespace

ZTNamedValue::~ZTNamedValue() = default;

// Another kind changes neither value nor tag; a double is not converted to an integer here.
void ZTNamedIntValue::CopyFrom(const std::shared_ptr<ZTNamedValue>& source) {
    if (!source) return;
    if (const ZTNamedIntValue* s = source->AsIntValue()) {
        m_value = s->m_value;
        SetTag(s->GetTag());
    }
}

bool ZTNamedIntValue::IsEqual(const std::shared_ptr<ZTNamedValue>& other) const {
    const ZTNamedIntValue* o = other ? other->AsIntValue() : nullptr;
    return o && o->m_value == m_value;
}

std::shared_ptr<ZTNamedValue> ZTNamedIntValue::Clone() const {
    auto c = std::make_shared<ZTNamedIntValue>(GetName(), m_value);
    c->SetTag(GetTag());
    return c;
}

void ZTNamedIntValue::SetFromDouble(double x) {
    // The nudges keep values that came back from curves a hair below an integer on that integer.
    const double nudged = x < 0.0 ? x - 0.99999999 : x + 1e-8;
    // In effect this rounds down with a small slack: -2.3 becomes -3.29999999 and gives -3, while
    // -2.0 becomes -2.99999999 and stays -2.
    const double t = std::trunc(nudged);
    // NaN and values beyond the 32-bit range convert saturating rather than undefined.
    if (!(t >= -2147483648.0)) {
        // The negated comparison lets NaN in as well, because NaN fails any ordering test; without
        // that it would reach the cast below.
        m_value = std::isnan(t) ? 0 : INT32_MIN;
    } else if (t > 2147483647.0) {
        // Since the fraction is already cut off, 2147483647.5 still takes the cast, and 3e9 ends
        // here.
        m_value = INT32_MAX;
    } else {
        m_value = static_cast<int32_t>(t);
    }
}

void ZTNamedBoolValue::CopyFrom(const std::shared_ptr<ZTNamedValue>& source) {
    if (!source) return;
    if (const ZTNamedBoolValue* s = source->AsBoolValue()) {
        m_flag = s->m_flag;
        SetTag(s->GetTag());
    }
}

bool ZTNamedBoolValue::IsEqual(const std::shared_ptr<ZTNamedValue>& other) const {
    const ZTNamedBoolValue* o = other ? other->AsBoolValue() : nullptr;
    // Compares truth, not the stored word: flags 1 and 2 are equal, though CopyFrom and Clone keep
    // the exact word.
    return o && (o->m_flag != 0) == (m_flag != 0);
}

std::shared_ptr<ZTNamedValue> ZTNamedBoolValue::Clone() const {
    auto c = std::make_shared<ZTNamedBoolValue>(GetName(), m_flag);
    c->SetTag(GetTag());
    return c;
}

void ZTNamedDoubleValue::CopyFrom(const std::shared_ptr<ZTNamedValue>& source) {
    if (!source) return;
    if (const ZTNamedDoubleValue* s = source->AsDoubleValue()) {
        m_value = s->m_value;
        SetTag(s->GetTag());
    }
}

bool ZTNamedDoubleValue::IsEqual(const std::shared_ptr<ZTNamedValue>& other) const {
    const ZTNamedDoubleValue* o = other ? other->AsDoubleValue() : nullptr;
    return o && Near(o->m_value, m_value);
}

std::shared_ptr<ZTNamedValue> ZTNamedDoubleValue::Clone() const {
    auto c = std::make_shared<ZTNamedDoubleValue>(GetName(), m_value);
    c->SetTag(GetTag());
    return c;
}

void ZTNamedVector2Value::CopyFrom(const std::shared_ptr<ZTNamedValue>& source) {
    if (!source) return;
    if (const ZTNamedVector2Value* s = source->AsVector2Value()) {
        m_x = s->m_x;
        m_y = s->m_y;
        SetTag(s->GetTag());
    }
}

bool ZTNamedVector2Value::IsEqual(const std::shared_ptr<ZTNamedValue>& other) const {
    const ZTNamedVector2Value* o = other ? other->AsVector2Value() : nullptr;
    return o && Near(o->m_x, m_x) && Near(o->m_y, m_y);
}

std::shared_ptr<ZTNamedValue> ZTNamedVector2Value::Clone() const {
    auto c = std::make_shared<ZTNamedVector2Value>(GetName(), m_x, m_y);
    c->SetTag(GetTag());
    return c;
}

void ZTNamedVector3Value::CopyFrom(const std::shared_ptr<ZTNamedValue>& source) {
    if (!source) return;
    if (const ZTNamedVector3Value* s = source->AsVector3Value()) {
        m_x = s->m_x;
        m_y = s->m_y;
        m_z = s->m_z;
        SetTag(s->GetTag());
    }
}

bool ZTNamedVector3Value::IsEqual(const std::shared_ptr<ZTNamedValue>& other) const {
    const ZTNamedVector3Value* o = other ? other->AsVector3Value() : nullptr;
    return o && Near(o->m_x, m_x) && Near(o->m_y, m_y) && Near(o->m_z, m_z);
}

std::shared_ptr<ZTNamedValue> ZTNamedVector3Value::Clone() const {
    auto c = std::make_shared<ZTNamedVector3Value>(GetName(), m_x, m_y, m_z);
    c->SetTag(GetTag());
    return c;
}

void ZTNamedQuatValue::CopyFrom(const std::shared_ptr<ZTNamedValue>& source) {
    if (!source) return;
    if (const ZTNamedQuatValue* s = source->AsQuatValue()) {
        m_quat = s->m_quat;
        SetTag(s->GetTag());
    }
}

bool ZTNamedQuatValue::IsEqual(const std::shared_ptr<ZTNamedValue>& other) const {
    const ZTNamedQuatValue* o = other ? other->AsQuatValue() : nullptr;
    return o && Near(o->m_quat.r, m_quat.r) && Near(o->m_quat.v.x, m_quat.v.x) && Near(o->m_quat.v.y, m_quat.v.y) &&
           Near(o->m_quat.v.z, m_quat.v.z);
}

std::shared_ptr<ZTNamedValue> ZTNamedQuatValue::Clone() const {
    // The constructor takes the real part first, then x, y and z.
    auto c = std::make_shared<ZTNamedQuatValue>(GetName(), m_quat.r, m_quat.v.x, m_quat.v.y, m_quat.v.z);
    c->SetTag(GetTag());
    return c;
}

std::shared_ptr<ZTNamedValue> ZTNamedValueMap::Find(const ZTString& name) const {
    auto it = m_values.find(name);
    // Null can also mean a name that is present with an empty entry, which operator[] creates when
    // asked for an unknown name.
    return it == m_values.end() ? nullptr : it->second;
}

bool ZTNamedValueMap::Add(const std::shared_ptr<ZTNamedValue>& value) {
    if (!value) return false;
    // The result is false when the name is taken, even by an empty entry, and nothing is
    // overwritten.
    return m_values.emplace(value->GetName(), value).second;
}

bool ZTNamedValueMap::AddInt(const ZTString& name, int32_t value, const ZTString& tag) {
    auto v = std::make_shared<ZTNamedIntValue>(name, value);
    v->SetTag(tag);
    // If the name exists, the new object is dropped and the existing value and tag stay.
    return Add(v);
}

void ZTNamedValueMap::AddClonesFrom(const std::shared_ptr<ZTNamedValueMap>& other) {
    if (!other) return;
    // Cloning gives this map its own objects, so later changes to the other map's values do not
    // show here.
    for (const auto& [name, value] : other->m_values)
        if (value) Add(value->Clone());
}

void ZTNamedValueMap::AddMissingFrom(const std::shared_ptr<ZTNamedValueMap>& other) {
    if (!other || other.get() == this) return;
    // The name is looked up first so that no clone is made just to be thrown away.
    for (const auto& [name, value] : other->m_values)
        if (value && m_values.find(name) == m_values.end()) Add(value->Clone());
}

void ZTNamedValueMap::CopyValuesFrom(const std::shared_ptr<ZTNamedValueMap>& other) {
    if (!other || other.get() == this) return;
    for (const auto& [name, value] : other->m_values) {
        auto it = m_values.find(name);
        // The object itself is changed, not the entry, so others who share it see the new value.
        // Names found only in the other map are skipped, and an empty source value changes
        // nothing.
        if (it != m_values.end() && it->second) it->second->CopyFrom(value);
    }
}

} // namespace Zantor
