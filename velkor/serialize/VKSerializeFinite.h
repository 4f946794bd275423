#pragma once
// The refusal of stored values that are no finite numbers. A preset row that places, turns or sizes by
// NaN or an infinity is refused whole with code 1 (kBadPreset). The model's own geometry (locations,
// the shared vector and weight arrays, shape deforms, bind matrices) is refused as damage, code 100
// (kDamagedGeometry), the object asked for left as it was; the writers refuse the same values, so that a
// save never makes a file its reader refuses.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <vector>

#include <Imath/ImathVec.h>

#include "framework/foundation/ZTException.h"
#include "velkor/core/VKDLocation.h"
#include "velkor/file/VKIExportStream.h"

namespace Velkor::serialize {

constexpr int kBadPreset = 1;
constexpr int kDamagedGeometry = 100;

inline void RequireFinite(std::initializer_list<double> values, int code = kBadPreset) {
    for (const double v : values)
        if (!std::isfinite(v)) throw Zantor::ZTException(code, __FILE__, __LINE__, "a stored value that is no finite number");
}

inline void RequireFinite(const V3d& v, int code = kBadPreset) { RequireFinite({v.x, v.y, v.z}, code); }

inline void RequireFinite(const Imath::V3f& v, int code = kBadPreset) { RequireFinite({v.x, v.y, v.z}, code); }

inline void RequireFinite(const Quatd& q, int code = kBadPreset) { RequireFinite({q.r, q.v.x, q.v.y, q.v.z}, code); }

inline void RequireFinite(const VKDLocation& location, int code = kBadPreset) {
    RequireFinite(location.GetPosition(), code);
    RequireFinite(location.GetRotation(), code);
}

inline void RequireFinite(const M44d& m, int code = kBadPreset) {
    for (int i = 0; i < 4; ++i) RequireFinite({m[i][0], m[i][1], m[i][2], m[i][3]}, code);
}

// A place whose distance from the origin is no finite number (1e300 and beyond) turns every bone length
// and world location made of it into an infinity.
inline void RequireFinitePlace(const V3d& position) {
    RequireFinite(position, kDamagedGeometry);
    if (!std::isfinite(position.length2()))
        throw Zantor::ZTException(kDamagedGeometry, __FILE__, __LINE__, "a place farther than any distance holds");
}

// The rotation of unit length that q points at; a zero quaternion is the identity. Scaled by its largest
// component first, so that a finite quaternion of huge components does not square into an infinity and
// normalise to zero.
inline Quatd NormalisedRotation(const Quatd& q) {
    RequireFinite(q, kDamagedGeometry);
    const double largest = std::max({std::fabs(q.r), std::fabs(q.v.x), std::fabs(q.v.y), std::fabs(q.v.z)});
    if (largest == 0) return Quatd(1, 0, 0, 0);
    Quatd scaled(q.r / largest, q.v / largest);
    scaled.normalize();
    return scaled;
}

// Cells of the model's places and frames read and written through these are refused as damage when they
// are no finite numbers: a read fails with the table, a save before anything is written.
template <class Value>
Value FiniteGeometry(const Value& v) {
    RequireFinite(v, kDamagedGeometry);
    return v;
}

inline V3d ReadFiniteVector3d(VKIImportStream& stream) { return FiniteGeometry(stream.ReadVector3d()); }
inline M44d ReadFiniteMatrix44d(VKIImportStream& stream) { return FiniteGeometry(stream.ReadMatrix44d()); }
inline void WriteFiniteVector3d(VKIExportStream& stream, const V3d& v) { stream.WriteVector3d(FiniteGeometry(v)); }
inline void WriteFiniteMatrix44d(VKIExportStream& stream, const M44d& m) { stream.WriteMatrix44d(FiniteGeometry(m)); }

inline void RequireFiniteElements(const std::vector<uint32_t>&) {}

inline void RequireFiniteElements(const std::vector<Imath::V3f>& values) {
    for (const Imath::V3f& v : values) RequireFinite(v, kDamagedGeometry);
}

inline void RequireFiniteElements(const std::vector<Imath::V2f>& values) {
    for (const Imath::V2f& v : values) RequireFinite({v.x, v.y}, kDamagedGeometry);
}

inline void RequireFiniteElements(const std::map<uint32_t, double>& weights) {
    for (const auto& entry : weights) RequireFinite({entry.second}, kDamagedGeometry);
}

} // namespace Velkor::serialize
