#pragma once
// Animation curves over time in sixtieths of a second: F-curves drive one-number values and vector
// components, quaternion curves drive rotations.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTFCurve.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTAnimationFCurve;
class ZTAnimationQuat;

class ZTAnimationBase {
public:
    enum Kind : int32_t { kFCurve = 1, kQuat = 2 };
    // Which part of a value the curve drives: the whole value, or one component of a vector.
    enum Axis : int32_t { kWhole = 0, kX = 1, kY = 2, kZ = 3 };

    ZTAnimationBase() = default;
    virtual ~ZTAnimationBase();
    ZTAnimationBase(const ZTAnimationBase&) = delete;
    ZTAnimationBase& operator=(const ZTAnimationBase&) = delete;

    // False, with value untouched, when the curve cannot answer (no keys, or not a number curve).
    virtual bool Evaluate(double time, double& value) const = 0;
    virtual bool EvaluateWithTag(double time, double& value, ZTString& tag) const = 0;
    virtual bool EvaluateQuat(double time, Imath::Quatd& rotation) const = 0;
    virtual int32_t GetKind() const = 0;
    virtual bool HasKeys() const = 0;
    virtual ZTAnimationFCurve* AsFCurve() { return nullptr; }
    virtual ZTAnimationQuat* AsQuat() { return nullptr; }
    virtual std::shared_ptr<ZTAnimationBase> Clone() const = 0;

    const ZTString& GetName() const noexcept { return m_name; }
    void SetName(const ZTString& name) {
        m_name = name;
        IdentityChanged();
    }
    int32_t GetAxis() const noexcept { return m_axis; }
    void SetAxis(int32_t axis) noexcept {
        m_axis = axis;
        IdentityChanged();
    }
    // Goes up whenever the name or the axis is set, so that an index of curves knows when it went stale.
    uint64_t GetIdentityChanges() const noexcept { return m_identityChanges; }
    // A curve a list has indexed by name and axis: from now on its renames go up the count below.
    void MarkListed() const noexcept { m_listed.store(true, std::memory_order_relaxed); }
    // Goes up whenever a curve marked listed, in any list, is renamed or moved to another axis.
    static uint64_t GetListedIdentityChanges() noexcept;

private:
    void IdentityChanged() noexcept;

    ZTString m_name;
    int32_t m_axis = kWhole;
    uint64_t m_identityChanges = 0;
    mutable std::atomic<bool> m_listed{false};
};

class ZTAnimationFCurve final : public ZTAnimationBase {
public:
    ZTAnimationFCurve() : m_keys(std::make_shared<ZTFCurve>()) {}

    bool Evaluate(double time, double& value) const override;
    bool EvaluateWithTag(double time, double& value, ZTString& tag) const override;
    bool EvaluateQuat(double, Imath::Quatd&) const override { return false; }
    int32_t GetKind() const override { return kFCurve; }
    bool HasKeys() const override { return m_keys && m_keys->KeyCount() > 0; }
    ZTAnimationFCurve* AsFCurve() override { return this; }
    // A new key array with copies of the keys.
    std::shared_ptr<ZTAnimationBase> Clone() const override;

    const std::shared_ptr<ZTFCurve>& GetKeyList() const noexcept { return m_keys; }
    // Shares the array: two curves may hold one until one of them is cloned.
    void SetKeys(const std::shared_ptr<ZTFCurve>& keys) { m_keys = keys; }
    // A new array holding a copy of the keys.
    void SetKeys(const std::vector<ZTFCurveKey>& keys) { m_keys = std::make_shared<ZTFCurve>(keys); }

private:
    std::shared_ptr<ZTFCurve> m_keys;
};

struct ZTQuatKey {
    double time = 0.0;
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
    // Inner control points of the easing curve of the segment that ends at this key.
    double ease1X = 0.157, ease1Y = 0.157;
    double ease2X = 0.8425, ease2Y = 0.8425;
    int32_t hold = 0; // set: the rotation stays at this key's value until the next key

    Imath::Quatd GetRotation() const noexcept { return Imath::Quatd(w, x, y, z); }
    void SetRotation(const Imath::Quatd& q) noexcept {
        w = q.r;
        x = q.v.x;
        y = q.v.y;
        z = q.v.z;
    }
    // The eased progress, in [0, 1], for a progress s through the segment.
    double Ease(double s) const noexcept;
};

class ZTAnimationQuat final : public ZTAnimationBase {
public:
    bool Evaluate(double, double&) const override { return false; }
    bool EvaluateWithTag(double, double&, ZTString&) const override { return false; }
    // Spherical interpolation between the keys, without a shortest-path flip.
    bool EvaluateQuat(double time, Imath::Quatd& rotation) const override;
    int32_t GetKind() const override { return kQuat; }
    bool HasKeys() const override { return !m_keys.empty(); }
    ZTAnimationQuat* AsQuat() override { return this; }
    std::shared_ptr<ZTAnimationBase> Clone() const override;

    const std::vector<ZTQuatKey>& GetKeys() const noexcept { return m_keys; }
    void SetKeys(const std::vector<ZTQuatKey>& keys) { m_keys = keys; }
    // With a tolerance above 0, a key within (time - 0.0001, time - 0.0001 + 2 tolerance) takes the new
    // rotation (its time, easing and hold flag stay) and nothing is inserted. Answers the key's index.
    int32_t InsertKey(const ZTQuatKey& key, double tolerance);
    // A key with the default easing, in time order.
    int32_t AddKey(double time, double w, double x, double y, double z);

private:
    std::vector<ZTQuatKey> m_keys;
};

// Degrees: b - a, brought into [-180, 180] by whole turns when it lies outside.
double WrapAngleDifference(double a, double b);
// The Euler triple (degrees, x, y, z) equivalent to newAngles that lies nearest to reference.
Imath::V3d NearestEulerAngles(const Imath::V3d& reference, const Imath::V3d& newAngles);

} // namespace Zantor
