#pragma once
// One motion: the curves in a tree of animation lists, the named values they drive, and an optional
// extension of the 3D character library. Recording turns a value's current state into keys.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

struct STimeRange {
    double start = 0.0;
    double end = 0.0;

    void Clear() noexcept { start = end = 0.0; }
    void Set(double s, double e) noexcept {
        start = s;
        end = e;
    }
    double GetStart() const noexcept { return start; }
    double GetEnd() const noexcept { return end; }
    double GetLength() const noexcept { return end - start; }
    bool Contains(double t) const noexcept { return start <= t && t < end; }
};

class ZTAnimationList {
public:
    using Animations = std::vector<std::shared_ptr<ZTAnimationBase>>;
    using Children = std::vector<std::shared_ptr<ZTAnimationList>>;

    explicit ZTAnimationList(const ZTString& name = ZTString()) : m_name(name) {}

    const ZTString& GetName() const noexcept { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    // In insertion order.
    const Animations& GetAnimations() const noexcept { return m_animations; }
    // Sub-lists: copied by Clone, not searched by FindAnimation.
    Children& GetChildren() noexcept { return m_children; }
    const Children& GetChildren() const noexcept { return m_children; }

    // The first curve of that exact (case-sensitive) name and axis.
    std::shared_ptr<ZTAnimationBase> FindAnimation(const ZTString& name, int32_t axis) const;
    // Replaces a curve of the same name and axis; the new one goes last.
    void AddAnimation(const std::shared_ptr<ZTAnimationBase>& animation);
    std::shared_ptr<ZTAnimationList> Clone() const;

    // The curves ordered by name (the string order) and axis, those of one name and axis in array order,
    // so that a walk in name order finds what FindAnimation finds without searching.
    const std::vector<ZTAnimationBase*>& GetAnimationsByName() const;

private:
    ZTString m_name;
    Animations m_animations;
    Children m_children;
    // GetAnimationsByName's order, kept while no curve was added, removed, renamed or moved to another axis.
    mutable std::vector<ZTAnimationBase*> m_byName;
    mutable std::vector<uint64_t> m_byNameIdentities;
    mutable bool m_byNameValid = false;
    // Where FindAnimation's curve of each name and axis stands in the array: kept by AddAnimation and
    // Clone while no listed curve anywhere is renamed; until they build it again, FindAnimation searches.
    struct SCurveKey {
        std::u16string name;
        int32_t axis;
        bool operator==(const SCurveKey&) const = default;
    };
    struct SCurveKeyHash {
        size_t operator()(const SCurveKey& key) const noexcept;
    };
    bool IsIndexCurrent() const noexcept;
    void RebuildIndex();
    std::unordered_map<SCurveKey, size_t, SCurveKeyHash> m_index;
    bool m_indexValid = false;
    uint64_t m_indexRenames = 0;
};

// Walks a list's curves in name order beside a walk over names in that order.
class ZTAnimationCursor {
public:
    explicit ZTAnimationCursor(const ZTAnimationList& list);
    // The curve FindAnimation (name, axis) gives, for names asked in the string order and, within one name,
    // axes asked in ascending order.
    ZTAnimationBase* Find(const ZTString& name, int32_t axis);

private:
    const std::vector<ZTAnimationBase*>& m_curves;
    size_t m_at = 0;
};

// The 3D character library's part of a motion.
class ZTExtMotionData {
public:
    ZTExtMotionData() = default;
    virtual ~ZTExtMotionData();
    ZTExtMotionData(const ZTExtMotionData&) = delete;
    ZTExtMotionData& operator=(const ZTExtMotionData&) = delete;
    virtual std::shared_ptr<ZTExtMotionData> Clone() const = 0;
};

class ZTMotionData {
public:
    static constexpr double kFrameRate = 60.0;

    ZTMotionData();
    virtual ~ZTMotionData();
    ZTMotionData(const ZTMotionData&) = delete;
    ZTMotionData& operator=(const ZTMotionData&) = delete;

    const std::shared_ptr<ZTAnimationList>& GetAnimationList() const noexcept { return m_animations; }
    const std::shared_ptr<ZTExtMotionData>& GetExtension() const noexcept { return m_extension; }
    void SetExtension(const std::shared_ptr<ZTExtMotionData>& extension) { m_extension = extension; }
    // The motion's own values: the defaults the curves start from, and the last evaluated state.
    const std::shared_ptr<ZTNamedValueMap>& GetNamedValues() const noexcept { return m_values; }
    std::shared_ptr<ZTNamedValue> FindValue(const ZTString& name) const { return m_values->Find(name); }
    // Every name of values afterwards has its value and tag where the kinds agree; own names stay.
    void SetValues(const std::shared_ptr<ZTNamedValueMap>& values);
    // Curve times count sixtieths of a second.
    double GetFrameRate() const noexcept { return kFrameRate; }

    std::shared_ptr<ZTMotionData> Clone() const;
    // (0, 0, 0) unless a 3-vector value of that name exists; its curves on axes 1 to 3 replace components.
    Imath::V3d EvaluateVector3(const ZTString& name, double time) const;

private:
    std::shared_ptr<ZTAnimationList> m_animations;
    std::shared_ptr<ZTExtMotionData> m_extension;
    std::shared_ptr<ZTNamedValueMap> m_values;
};

// Keys for the value's current state at the time: one-number values on axis 0 (discrete ones as hold
// keys), vector components on axes 1 to 3, rotations as quaternion keys (hold when interpolation is 1).
void RecordValue(const std::shared_ptr<ZTNamedValue>& value, const std::shared_ptr<ZTAnimationList>& list,
                 double time, double tolerance, int32_t interpolation);
void RecordFCurveKey(const std::shared_ptr<ZTAnimationList>& list, const ZTString& name, int32_t axis, double time,
                     double value, const ZTString& tag, int32_t interpolation, double tolerance);
void RecordQuatKey(const std::shared_ptr<ZTAnimationList>& list, const ZTString& name, double time,
                   const Imath::Quatd& rotation, bool hold, double tolerance);

} // namespace Zantor
