#pragma once
// Decides whether a model's bone tree is a usable humanoid skeleton before it gets a rig: which humanoid
// bones are present or doubled, whether the sides match, whether each hangs under the right parent, has a
// length and points along its parent's x axis. The answer is a severity: bit 0 warnings, bit 1 errors.
#include <array>
#include <cstdint>
#include <memory>

#include "velkor/core/VKINode.h"

namespace Velkor {

struct VKDCheckAngle {
    int32_t first = 0;
    int32_t second = 0;
    double radians = 0.0;
};

class VKICharacterBoneChecker {
public:
    virtual ~VKICharacterBoneChecker() = default;
    virtual int32_t GetRequiredLevel() const = 0;
    virtual int32_t GetSymmetryCheck() const = 0;
    virtual int32_t GetLengthCheck() const = 0;
    virtual int32_t GetDirectionCheck() const = 0;
    virtual double GetMinimumLength() const = 0;
    virtual VKDCheckAngle GetWarningAngle() const = 0;
    virtual VKDCheckAngle GetErrorAngle() const = 0;
    virtual void SetRequiredLevel(int32_t level) = 0;
    virtual void SetSymmetryCheck(int32_t on) = 0;
    virtual void SetLengthCheck(int32_t on) = 0;
    virtual void SetDirectionCheck(int32_t on) = 0;
    // Taken only when above 0.
    virtual void SetMinimumLength(double length) = 0;
    virtual void SetWarningAngle(const VKDCheckAngle& angle) = 0;
    virtual void SetErrorAngle(const VKDCheckAngle& angle) = 0;
    virtual int32_t Check() = 0;
};

inline constexpr size_t kCheckedBoneCount = 66;

class VKCCharacterBoneChecker : public VKICharacterBoneChecker {
public:
    explicit VKCCharacterBoneChecker(std::shared_ptr<VKINode> root) : m_root(std::move(root)) {}

    int32_t GetRequiredLevel() const override { return m_requiredLevel; }
    int32_t GetSymmetryCheck() const override { return m_symmetry; }
    int32_t GetLengthCheck() const override { return m_length; }
    int32_t GetDirectionCheck() const override { return m_direction; }
    double GetMinimumLength() const override { return m_minimumLength; }
    VKDCheckAngle GetWarningAngle() const override { return m_warning; }
    VKDCheckAngle GetErrorAngle() const override { return m_error; }
    void SetRequiredLevel(int32_t level) override { m_requiredLevel = level; }
    void SetSymmetryCheck(int32_t on) override { m_symmetry = on; }
    void SetLengthCheck(int32_t on) override { m_length = on; }
    void SetDirectionCheck(int32_t on) override { m_direction = on; }
    void SetMinimumLength(double length) override {
        if (length > 0.0) m_minimumLength = length;
    }
    void SetWarningAngle(const VKDCheckAngle& angle) override {
        if (angle.radians > 0.0) m_warning = angle;
    }
    void SetErrorAngle(const VKDCheckAngle& angle) override {
        if (angle.radians > 0.0) m_error = angle;
    }
    int32_t Check() override;

    // How many nodes carried each table bone at the last check.
    const std::array<int32_t, kCheckedBoneCount>& GetCounts() const { return m_counts; }

private:
    int32_t CheckParent(const VKINode& node) const;
    int32_t CheckLength(const VKINode& node) const;
    int32_t CheckDirection(const VKINode& node) const;
    int32_t FindPresentAncestor(int32_t entry) const;

    std::shared_ptr<VKINode> m_root;
    int32_t m_requiredLevel = 1;
    int32_t m_symmetry = 0;
    int32_t m_length = 1;
    int32_t m_direction = 1;
    double m_minimumLength = 0.01;
    VKDCheckAngle m_warning{0, 0, 0.001};
    VKDCheckAngle m_error{0, 0, 0.01};
    std::array<int32_t, kCheckedBoneCount> m_counts{};
};

// Empty for an empty root.
std::shared_ptr<VKICharacterBoneChecker> CreateCharacterBoneChecker(const std::shared_ptr<VKINode>& root);

} // namespace Velkor
