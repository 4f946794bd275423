#pragma once
// The skeleton solver the rig uses: the brush solver with the head and face of the avatar (a head frame,
// an eye frame, two eyeballs, two outer eyes, a hat node) and two hand-scale joints the fingers hang
// from. 26 expression values shape the eyes every frame, and an eye look turns both outer eyes toward
// the eye target, fading on and off over five frames.
#include <array>
#include <cstdint>

#include "velkor/rig/RySkeletonBrush.h"

namespace Velkor::RySys {

class SkeletonAvatar : public RySkeletonBrush {
public:
    static constexpr int32_t kExpressionCount = 26;
    // Rows of the head table the evaluation addresses.
    enum HeadRow : int32_t {
        kHeadBase = 0,
        kHeadBone,
        kHeadEnd,
        kEyeBase,
        kEyeBone,
        kEyeEnd,
        kLeftEyeBase,
        kLeftEyeBone,
        kRightEyeBase,
        kRightEyeBone,
        kEyeDepthA,
        kEyeDepthB,
        kLeftOuterEye,
        kRightOuterEye,
        kHat,
        kLeftHandScale,
        kRightHandScale,
    };

    SkeletonAvatar(int32_t spine, int32_t neck, int32_t upperArm, int32_t forearm, int32_t thigh, int32_t shin);
    ~SkeletonAvatar() override;

    // The brush solver's count and the 17 head nodes.
    int32_t GetNodeCount() const override;
    void BuildNodes() override;
    SkeletonAvatar* AsSkeletonAvatar() override { return this; }
    // The pose pass, the hand-scale joints, the head and eyes, the eye look, then the attachments, the
    // offsets and the free nodes.
    void Evaluate(float time) override;
    // The three-spine lengths, the head and eye bones from their end nodes, both eyeballs 1.4.
    void ApplyChainLengths() override;
    void SetEyeTarget(bool on, double x, double y, double z) override;

    // The node index of a head table row; valid once the nodes are built.
    int32_t GetHeadNodeIndex(int32_t row) const { return m_headNodes[size_t(row)]; }
    bool GetEyeTargetOn() const { return m_eyeTargetOn != 0; }
    float GetEyeLookWeight() const { return m_eyeLookWeight; }
    float GetEyeYawOffset() const { return m_eyeYawOffset; }
    void SetEyeYawOffset(float degrees) { m_eyeYawOffset = degrees; }
    const M44d& GetLeftEyeRotation() const { return m_leftEyeRotation; }
    const M44d& GetRightEyeRotation() const { return m_rightEyeRotation; }
    FloatObj& Expression(int32_t index) { return *m_expressionList[size_t(index)]; }
    const std::array<FloatObj*, kExpressionCount>& ExpressionList() const { return m_expressionList; }
    FloatObj& EyeScale() { return m_eyeScale; }
    FloatObj& HandScale() { return m_handScale; }

private:
    SkeletonNode& Head(int32_t row) const { return Node(m_headNodes[size_t(row)]); }
    void PlaceHead(float time);
    // Moves the weight toward the switch and turns both outer eyes toward the eye target.
    void LookAtEyeTarget(float time, const M44d& eyeFrame);
    M44d EyeRotationToward(const M44d& frame, const V3d& localOrigin, const V3d& target) const;
    double Expr(int32_t index) const { return double(m_expressions[size_t(index)].Get()); }

    std::array<int32_t, kHeadNodeCount> m_headNodes{};
    uint8_t m_eyeTargetOn = 0;
    float m_eyeLookWeight = 0.0f;
    float m_eyeYawOffset = 0.0f;
    M44d m_leftEyeRotation;
    M44d m_rightEyeRotation;
    std::array<FloatObj, kExpressionCount> m_expressions;
    std::array<FloatObj*, kExpressionCount> m_expressionList{};
    FloatObj m_eyeScale{1.0f};
    FloatObj m_handScale{1.0f};
    bool m_headBuilt = false;
};

// The rig's solver: counts 10, 3, 5, 5, 5, 5, nodes built, and a three-spine reference when asked.
std::unique_ptr<SkeletonAvatar> CreateAvatarSkeleton(bool withReference);

} // namespace Velkor::RySys
