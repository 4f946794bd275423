#pragma once
// The rig's reflective objects: a named root, the property objects that hold one value of a kind, and the
// base of skeletons and skeleton nodes with its eight transform operations. Property objects are values:
// owners embed and copy them; a caller that only knows StructObj learns the kind through the queries and
// moves the value with the overload of that kind's width (the others leave everything as it was and
// answer false).
#include <cstdint>
#include <span>

#include "framework/foundation/ZTData.h"
#include "n3dcore/N3DString.h"
#include "velkor/core/VKDName.h"
#include "velkor/rig/RyMath.h"

namespace Velkor::RySys {

using N3DCore::N3DString;

class RyObj {
public:
    RyObj() = default;
    RyObj(const RyObj&) = default;
    RyObj& operator=(const RyObj&) = default;
    virtual ~RyObj() = default;

    virtual const N3DString& GetName() const { return m_name; }
    virtual void SetName(const N3DString& name) { m_name = name; }
    virtual const Zantor::ZTData& GetData() const { return m_data; }
    virtual void SetData(const Zantor::ZTData& data) { m_data = data; }
    virtual const N3DString& GetLabel() const { return m_name; }

private:
    N3DString m_name;
    Zantor::ZTData m_data;
};

class StructSingleObj;
class Vector3Obj;
class QuatObj;

class StructObj : public RyObj {
public:
    virtual StructSingleObj* AsStructSingleObj() { return nullptr; }
    virtual Vector3Obj* AsVector3Obj() { return nullptr; }
    virtual QuatObj* AsQuatObj() { return nullptr; }
    virtual bool IsIntegral() const { return false; }

    virtual bool GetValue(bool&) const { return false; }
    virtual bool GetValue(int32_t&) const { return false; }
    virtual bool GetValue(float&) const { return false; }
    virtual bool GetValue(double&) const { return false; }
    virtual bool GetValue(std::span<double, 3>) const { return false; }
    virtual bool GetValue(std::span<double, 4>) const { return false; }
    virtual bool SetValue(bool) { return false; }
    virtual bool SetValue(int32_t) { return false; }
    virtual bool SetValue(float) { return false; }
    virtual bool SetValue(double) { return false; }
    virtual bool SetValue(std::span<const double, 3>) { return false; }
    virtual bool SetValue(std::span<const double, 4>) { return false; }
    virtual bool SetValue(std::span<const double, 9>) { return false; }

protected:
    StructObj() = default;
    StructObj(const StructObj&) = default;
    StructObj& operator=(const StructObj&) = default;

private:
    // Carried by copies; nothing in the rig gives them other values.
    [[maybe_unused]] uint32_t m_word = 0;
    [[maybe_unused]] uint8_t m_byte0 = 0;
    [[maybe_unused]] uint8_t m_byte1 = 0;
    N3DString m_secondText;
};

class StructSingleObj : public StructObj {
public:
    StructSingleObj* AsStructSingleObj() override { return this; }
    virtual float GetFloat() const = 0;
    virtual void SetFloat(float value) = 0;

protected:
    StructSingleObj() = default;
    StructSingleObj(const StructSingleObj&) = default;
    StructSingleObj& operator=(const StructSingleObj&) = default;
};

class BoolObj : public StructSingleObj {
public:
    explicit BoolObj(bool value = false) : m_value(value) {}
    bool Get() const { return m_value; }
    void Set(bool value) { m_value = value; }

    bool IsIntegral() const override { return true; }
    using StructObj::GetValue;
    using StructObj::SetValue;
    bool GetValue(bool& out) const override;
    bool SetValue(bool value) override;
    float GetFloat() const override { return m_value ? 1.0f : 0.0f; }
    // Only 1.0 and above count as true, so 0.5 and NaN are false.
    void SetFloat(float value) override { m_value = value >= 1.0f; }

private:
    bool m_value;
};

class IntObj : public StructSingleObj {
public:
    explicit IntObj(int32_t value = 0) : m_value(value) {}
    int32_t Get() const { return m_value; }
    void Set(int32_t value) { m_value = value; }

    bool IsIntegral() const override { return true; }
    using StructObj::GetValue;
    using StructObj::SetValue;
    bool GetValue(int32_t& out) const override;
    bool SetValue(int32_t value) override;
    float GetFloat() const override { return float(m_value); }
    // Truncates toward zero; values outside the 32-bit range (and NaN) saturate instead of being undefined.
    void SetFloat(float value) override;

private:
    int32_t m_value;
};

class FloatObj : public StructSingleObj {
public:
    explicit FloatObj(float value = 0.0f) : m_value(value) {}
    float Get() const { return m_value; }
    void Set(float value) { m_value = value; }

    using StructObj::GetValue;
    using StructObj::SetValue;
    bool GetValue(float& out) const override;
    bool SetValue(float value) override;
    float GetFloat() const override { return m_value; }
    void SetFloat(float value) override { m_value = value; }

private:
    float m_value;
};

class DoubleObj : public StructSingleObj {
public:
    explicit DoubleObj(double value = 0.0) : m_value(value) {}
    double Get() const { return m_value; }
    void Set(double value) { m_value = value; }

    using StructObj::GetValue;
    using StructObj::SetValue;
    bool GetValue(double& out) const override;
    bool SetValue(double value) override;
    float GetFloat() const override { return float(m_value); }
    void SetFloat(float value) override { m_value = double(value); }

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

class QuatObj : public StructObj {
public:
    QuatObj() = default;
    const Quatd& Get() const { return m_value; }
    void Set(const Quatd& value) { m_value = value; }
    // The bone whose rotation this is; not part of the value.
    const VKDName& GetBone() const { return m_bone; }
    void SetBone(const VKDName& bone) { m_bone = bone; }

    QuatObj* AsQuatObj() override { return this; }
    using StructObj::GetValue;
    using StructObj::SetValue;
    // w, x, y, z.
    bool GetValue(std::span<double, 4> out) const override;
    bool SetValue(std::span<const double, 4> value) override;

private:
    Quatd m_value{1.0, 0.0, 0.0, 0.0};
    VKDName m_bone;
};

// Scale, rotation in degrees and translation, with the matrix composed from them. The matrix is stored
// as given by SetMatrix and recomposed only by UpdateMatrix.
class RyTransformObj : public StructObj {
public:
    RyTransformObj();

    const M44d& GetMatrix() const { return m_matrix; }
    // Decomposes into the three vectors and keeps the matrix itself.
    void SetMatrix(const M44d& matrix);
    // Rebuilds the matrix from the three vectors and answers it.
    M44d UpdateMatrix();

    Vector3Obj& Scale() { return m_scale; }
    Vector3Obj& Rotation() { return m_rotation; }
    Vector3Obj& Translation() { return m_translation; }
    const Vector3Obj& Scale() const { return m_scale; }
    const Vector3Obj& Rotation() const { return m_rotation; }
    const Vector3Obj& Translation() const { return m_translation; }

    // Writes scale, rotation and translation; the matrix is left as it was. There is no reading form.
    using StructObj::GetValue;
    using StructObj::SetValue;
    bool SetValue(std::span<const double, 9> value) override;

private:
    M44d m_matrix;
    // The scaled rotation block of the last recomposition and the vectors it came from: a recomposition
    // with the same scale and rotation only moves the translation.
    M44d m_block;
    V3d m_blockScale{0.0, 0.0, 0.0};
    V3d m_blockRotation{0.0, 0.0, 0.0};
    bool m_blockValid = false;
    Vector3Obj m_scale{1.0, 1.0, 1.0};
    Vector3Obj m_rotation;
    Vector3Obj m_translation;
};

// Base of skeletons and skeleton nodes: the eight transform operations, which do nothing here.
class Ry3DObj : public RyObj {
public:
    virtual V3d GetScale() const { return V3d(1.0, 1.0, 1.0); }
    virtual void SetScale(const V3d&) {}
    // Degrees.
    virtual V3d GetRotation() const { return V3d(0.0, 0.0, 0.0); }
    virtual void SetRotation(const V3d&) {}
    virtual V3d GetTranslation() const { return V3d(0.0, 0.0, 0.0); }
    virtual void SetTranslation(const V3d&) {}
    virtual M44d GetMatrix() const { return M44d(); }
    virtual void SetMatrix(const M44d&) {}
};

} // namespace Velkor::RySys
