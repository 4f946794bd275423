#pragma once
// The cloth solver's own named objects and transform. They follow the rig's property objects but are
// separate, smaller classes: the cloth converts angles with exact pi/180, the rig with single-precision
// factors, and poses of either must not change when the other does.
#include <span>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "framework/foundation/ZTString.h"

namespace Velkor::RyCloth {

using V3d = Imath::V3d;
using M44d = Imath::M44d;

class RyObj {
public:
    RyObj() = default;
    RyObj(const RyObj&) = default;
    RyObj& operator=(const RyObj&) = default;
    virtual ~RyObj() = default;
    virtual const Zantor::ZTString& GetName() const { return m_name; }
    virtual void SetName(const Zantor::ZTString& name) { m_name = name; }
    virtual const Zantor::ZTString& GetLabel() const { return m_name; }

private:
    Zantor::ZTString m_name;
};

class StructSingleObj;
class Vector3Obj;

class StructObj : public RyObj {
public:
    virtual StructSingleObj* AsStructSingleObj() { return nullptr; }
    virtual Vector3Obj* AsVector3Obj() { return nullptr; }
    virtual void* AsQuatObj() { return nullptr; }
    virtual bool IsIntegral() const { return false; }
    // Typed moves: the overload of the kind's width answers true; the others change nothing.
    virtual bool GetValue(double&) const { return false; }
    virtual bool GetValue(std::span<double, 3>) const { return false; }
    virtual bool SetValue(double) { return false; }
    virtual bool SetValue(std::span<const double, 3>) { return false; }
    virtual bool SetValue(std::span<const double, 9>) { return false; }

protected:
    StructObj() = default;
    StructObj(const StructObj&) = default;
    StructObj& operator=(const StructObj&) = default;

private:
    [[maybe_unused]] uint8_t m_byte0 = 0;
    [[maybe_unused]] uint8_t m_byte1 = 0;
    Zantor::ZTString m_secondText;
};

class StructSingleObj : public StructObj {
protected:
    StructSingleObj() = default;
};

class DoubleObj : public StructSingleObj {
public:
    explicit DoubleObj(double value = 0.0) : m_value(value) {}
    StructSingleObj* AsStructSingleObj() override { return this; }
    using StructObj::GetValue;
    using StructObj::SetValue;
    bool GetValue(double& out) const override {
        out = m_value;
        return true;
    }
    bool SetValue(double value) override {
        m_value = value;
        return true;
    }
    virtual double GetDouble() const { return m_value; }
    virtual void SetDouble(double value) { m_value = value; }
    double& Ref() { return m_value; }

private:
    double m_value;
};

class Vector3Obj : public StructObj {
public:
    Vector3Obj() = default;
    Vector3Obj(double x, double y, double z) : m_value(x, y, z) {}
    const V3d& Get() const { return m_value; }
    void Set(const V3d& value) { m_value = value; }
    Vector3Obj* AsVector3Obj() override { return this; }
    using StructObj::GetValue;
    using StructObj::SetValue;
    bool GetValue(std::span<double, 3> out) const override;
    bool SetValue(std::span<const double, 3> value) override;

private:
    V3d m_value{0.0, 0.0, 0.0};
};

// Scale, rotation in degrees and translation; the matrix is recomposed only by ComposeMatrix.
class RyTransformObj : public StructObj {
public:
    RyTransformObj() = default;
    M44d ComposeMatrix();
    // Splits the matrix into the three vectors and keeps the matrix itself.
    void SetMatrix(const M44d& matrix);
    const M44d& GetMatrix() const { return m_matrix; }
    Vector3Obj& Scale() { return m_scale; }
    Vector3Obj& Rotation() { return m_rotation; }
    Vector3Obj& Translation() { return m_translation; }
    const Vector3Obj& Scale() const { return m_scale; }
    const Vector3Obj& Rotation() const { return m_rotation; }
    const Vector3Obj& Translation() const { return m_translation; }
    using StructObj::GetValue;
    using StructObj::SetValue;
    // Scale, rotation (degrees), translation; the matrix is left as it was.
    bool SetValue(std::span<const double, 9> value) override;

private:
    M44d m_matrix;
    Vector3Obj m_scale{1.0, 1.0, 1.0};
    Vector3Obj m_rotation;
    Vector3Obj m_translation;
};

// The rotation matrix of angles in radians (Imath's setEulerAngles), upper block only.
M44d RotationFromAngles(const V3d& radians);
// Angles in radians from three axes (normalised first; gimbal and snapping tolerance 0.0001).
V3d AnglesFromAxes(const V3d& x, const V3d& y, const V3d& z);
// AnglesFromAxes of rows 0 to 2, in degrees.
V3d AnglesFromMatrix(M44d matrix);
// Scale (x negative for a mirroring matrix), angles in degrees (tolerance 1e-6), translation.
void DecomposeMatrix(const M44d& matrix, V3d& scale, V3d& degrees, V3d& translation);

} // namespace Velkor::RyCloth
