#pragma once
// Named animation values: a name, a free tag text and a typed value, and the ordered map of the values of
// one owner. Consumers tell the kinds apart through the kind tests, never through run-time type information.
#include <cstdint>
#include <map>
#include <memory>

#include <Imath/ImathQuat.h>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTNamedSingleValue;
class ZTNamedBoolValue;
class ZTNamedIntValue;
class ZTNamedDoubleValue;
class ZTNamedVector2Value;
class ZTNamedVector3Value;
class ZTNamedQuatValue;

// The string type's own order (code units, a prefix first).
struct ZTStringOrder {
    bool operator()(const ZTString& a, const ZTString& b) const noexcept { return a.GetView() < b.GetView(); }
};

class ZTNamedValue {
public:
    explicit ZTNamedValue(const ZTString& name) : m_name(name) {}
    virtual ~ZTNamedValue();
    ZTNamedValue(const ZTNamedValue&) = delete;
    ZTNamedValue& operator=(const ZTNamedValue&) = delete;

    // Copies value and tag from a source of the same kind; the name stays.
    virtual void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) = 0;
    // Same kind and equal value; names and tags are not compared.
    virtual bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const = 0;
    virtual ZTNamedSingleValue* AsSingleValue() { return nullptr; }
    virtual ZTNamedBoolValue* AsBoolValue() { return nullptr; }
    virtual ZTNamedIntValue* AsIntValue() { return nullptr; }
    virtual ZTNamedDoubleValue* AsDoubleValue() { return nullptr; }
    virtual ZTNamedVector2Value* AsVector2Value() { return nullptr; }
    virtual ZTNamedVector3Value* AsVector3Value() { return nullptr; }
    virtual ZTNamedQuatValue* AsQuatValue() { return nullptr; }
    virtual bool IsDiscrete() const { return false; }
    virtual std::shared_ptr<ZTNamedValue> Clone() const = 0;

    ZTString GetName() const { return m_name; }
    const ZTString& GetTag() const noexcept { return m_tag; }
    void SetTag(const ZTString& tag) { m_tag = tag; }

private:
    const ZTString m_name;
    ZTString m_tag;
};

// The one-number kinds: integer, flag and double.
class ZTNamedSingleValue : public ZTNamedValue {
public:
    using ZTNamedValue::ZTNamedValue;
    ZTNamedSingleValue* AsSingleValue() override { return this; }
    virtual double GetAsDouble() const = 0;
    virtual void SetFromDouble(double x) = 0;
};

class ZTNamedIntValue final : public ZTNamedSingleValue {
public:
    ZTNamedIntValue(const ZTString& name, int32_t value) : ZTNamedSingleValue(name), m_value(value) {}
    void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) override;
    bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const override;
    ZTNamedIntValue* AsIntValue() override { return this; }
    bool IsDiscrete() const override { return true; }
    std::shared_ptr<ZTNamedValue> Clone() const override;
    double GetAsDouble() const override { return m_value; }
    // Rounds toward the nearer integer only within 1e-8 of it: 2.999999995 gives 3, 2.5 gives 2, -0.5 gives -1.
    void SetFromDouble(double x) override;

    int32_t GetValue() const noexcept { return m_value; }
    void SetValue(int32_t value) noexcept { m_value = value; }

private:
    int32_t m_value;
};

class ZTNamedBoolValue final : public ZTNamedSingleValue {
public:
    // The flag word is kept as given: 0 is false, any other value true.
    ZTNamedBoolValue(const ZTString& name, int32_t flag) : ZTNamedSingleValue(name), m_flag(flag) {}
    void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) override;
    bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const override;
    ZTNamedBoolValue* AsBoolValue() override { return this; }
    bool IsDiscrete() const override { return true; }
    std::shared_ptr<ZTNamedValue> Clone() const override;
    double GetAsDouble() const override { return m_flag != 0 ? 1.0 : 0.0; }
    // True from 1.0 on; NaN is false.
    void SetFromDouble(double x) override { m_flag = x >= 1.0 ? 1 : 0; }

    int32_t GetValue() const noexcept { return m_flag; }
    void SetValue(int32_t flag) noexcept { m_flag = flag; }

private:
    int32_t m_flag;
};

class ZTNamedDoubleValue final : public ZTNamedSingleValue {
public:
    ZTNamedDoubleValue(const ZTString& name, double value) : ZTNamedSingleValue(name), m_value(value) {}
    void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) override;
    // Within 0.0001.
    bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const override;
    ZTNamedDoubleValue* AsDoubleValue() override { return this; }
    std::shared_ptr<ZTNamedValue> Clone() const override;
    double GetAsDouble() const override { return m_value; }
    void SetFromDouble(double x) override { m_value = x; }

    double GetValue() const noexcept { return m_value; }
    void SetValue(double value) noexcept { m_value = value; }

private:
    double m_value;
};

class ZTNamedVector2Value final : public ZTNamedValue {
public:
    ZTNamedVector2Value(const ZTString& name, double x, double y) : ZTNamedValue(name), m_x(x), m_y(y) {}
    void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) override;
    // Each component within 0.0001.
    bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const override;
    ZTNamedVector2Value* AsVector2Value() override { return this; }
    std::shared_ptr<ZTNamedValue> Clone() const override;

    void Get(double& x, double& y) const noexcept {
        x = m_x;
        y = m_y;
    }
    void Set(double x, double y) noexcept {
        m_x = x;
        m_y = y;
    }

private:
    double m_x, m_y;
};

class ZTNamedVector3Value final : public ZTNamedValue {
public:
    ZTNamedVector3Value(const ZTString& name, double x, double y, double z)
        : ZTNamedValue(name), m_x(x), m_y(y), m_z(z) {}
    void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) override;
    // Each component within 0.0001.
    bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const override;
    ZTNamedVector3Value* AsVector3Value() override { return this; }
    std::shared_ptr<ZTNamedValue> Clone() const override;

    void Get(double& x, double& y, double& z) const noexcept {
        x = m_x;
        y = m_y;
        z = m_z;
    }
    void Set(double x, double y, double z) noexcept {
        m_x = x;
        m_y = y;
        m_z = z;
    }

private:
    double m_x, m_y, m_z;
};

// A rotation, w (the real part) first.
class ZTNamedQuatValue final : public ZTNamedValue {
public:
    ZTNamedQuatValue(const ZTString& name, double w, double x, double y, double z)
        : ZTNamedValue(name), m_quat(w, x, y, z) {}
    void CopyFrom(const std::shared_ptr<ZTNamedValue>& source) override;
    // Each component within 0.0001: a rotation and its negation differ.
    bool IsEqual(const std::shared_ptr<ZTNamedValue>& other) const override;
    ZTNamedQuatValue* AsQuatValue() override { return this; }
    std::shared_ptr<ZTNamedValue> Clone() const override;

    const Imath::Quatd& GetQuat() const noexcept { return m_quat; }
    void SetQuat(const Imath::Quatd& quat) noexcept { m_quat = quat; }
    void SetQuat(double w, double x, double y, double z) noexcept { m_quat = Imath::Quatd(w, x, y, z); }

private:
    Imath::Quatd m_quat;
};

// The values of one owner by name. Entries are shared with whoever else holds the value.
class ZTNamedValueMap {
public:
    using Map = std::map<ZTString, std::shared_ptr<ZTNamedValue>, ZTStringOrder>;
    using const_iterator = Map::const_iterator;

    std::shared_ptr<ZTNamedValue> Find(const ZTString& name) const;
    // Inserts under the value's name unless that name is present (then the existing entry stays).
    bool Add(const std::shared_ptr<ZTNamedValue>& value);
    bool AddInt(const ZTString& name, int32_t value, const ZTString& tag);
    void AddClonesFrom(const std::shared_ptr<ZTNamedValueMap>& other);
    void AddMissingFrom(const std::shared_ptr<ZTNamedValueMap>& other);
    // Only values of the same kind change.
    void CopyValuesFrom(const std::shared_ptr<ZTNamedValueMap>& other);

    // Storing under a name replaces what was stored there.
    std::shared_ptr<ZTNamedValue>& operator[](const ZTString& name) { return m_values[name]; }

    const_iterator begin() const noexcept { return m_values.begin(); }
    const_iterator end() const noexcept { return m_values.end(); }
    size_t GetCount() const noexcept { return m_values.size(); }
    bool IsEmpty() const noexcept { return m_values.empty(); }

private:
    Map m_values;
};

} // namespace Zantor
