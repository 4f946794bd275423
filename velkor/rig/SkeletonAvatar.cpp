/*
 * Extends the solved body with scaled hand nodes, a head and eyes driven by expression values and
 * an eye target. Evaluate solves the body first, since the hands and head hang from its World
 * matrices, then runs the attachments, the offsets and the free nodes. BuildNodes must run before
 * the head stages do anything, as it records where each head row landed in the node list.
 * SetEyeTarget only sets the goal; the look weight kept between frames fades the eyes toward it or
 * back.
 */
#include "velkor/rig/SkeletonAvatar.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Velkor::RySys {

namespace {

// List positions in the base body, so they hold only while no earlier node is removed.
constexpr int32_t kJawNode = 54;       // j_kao
constexpr int32_t kRightHandNode = 65; // j_te_r
constexpr int32_t kLeftHandNode = 80;  // j_te_l
// Radians, slightly below pi and pi/2; putting in the exact constants would shift the head in
// about the seventh digit.
constexpr double kHeadTurnX = 3.1415922939777374;
constexpr double kHeadTurnZ = 1.5707961469888687;
constexpr double kEyeballLength = double(1.4f);
constexpr double kEyeAngleStep = 5.0;
constexpr double kEyeRestYaw = 90.0;
constexpr double kOuterEyeRestYaw = 16.0;
constexpr double kShapeFactor = double(0.2f);
constexpr double kLidFactor = double(0.1f);
constexpr double kOuterShrink = double(0.02f);
constexpr double kOuterGrowth = double(0.1f);
constexpr float kFramesPerSecond = 60.0f;
constexpr float kLookStepPerFrame = 0.2f;
constexpr float kYawLimit = 30.0f;
constexpr float kYawSpan = 60.0f;
constexpr float kPitchLimit = 17.0f;
constexpr float kPitchSpan = 45.0f;
constexpr float kRightAngle = 90.0f;
constexpr float kDegreesPerRadianF = 57.29578f;

void ScaleRows(M44d& m, int row, double s) {
    for (int c = 0; c < 3; ++c) m[row][c] *= s;
}

// acos of a value at or past +-1 is 0 or pi.
double ClampedAcos(double c) { return c >= 1.0 ? 0.0 : c <= -1.0 ? M_PI : std::acos(c); }

} // namespace

SkeletonAvatar::SkeletonAvatar(int32_t spine, int32_t neck, int32_t upperArm, int32_t forearm, int32_t thigh,
                               int32_t shin)
    : RySkeletonBrush(spine, neck, upperArm, forearm, thigh, shin) {
    // Entry k points at the value with the same index, so a write through the list is what the
    // pose code reads.
    for (size_t k = 0; k < m_expressions.size(); ++k) m_expressionList[k] = &m_expressions[k];
}

SkeletonAvatar::~SkeletonAvatar() = default;

int32_t SkeletonAvatar::GetNodeCount() const { return RySkeletonBrush::GetNodeCount() + kHeadNodeCount; }

void SkeletonAvatar::BuildNodes() {
    RySkeletonBrush::BuildNodes();
    const auto& rows = HeadNodeTable();
    for (size_t k = 0; k < rows.size(); ++k) {
        // Taken before the append, when the size equals the index the new node will get.
        m_headNodes[k] = int32_t(GetNodes().size());
        AppendNode(CreateSkeletonNode(this, rows[k]));
    }
    // Opens the head branches of ApplyChainLengths and Evaluate, so it is set only once every row
    // index is stored.
    m_headBuilt = true;
    LinkParents();
    UpdateBoneLengths();
}

void SkeletonAvatar::ApplyChainLengths() {
    RySkeleton3Sebo::ApplyChainLengths();
    if (!m_headBuilt) return;
    // A bone is as long as the x offset of the end node that follows it; the eyeballs have a fixed
    // length instead.
    if (SkeletonBone* bone = Head(kHeadBone).AsBone()) bone->SetLength(FrameOrigin(Head(kHeadEnd).Local()).x);
    if (SkeletonBone* bone = Head(kEyeBone).AsBone()) bone->SetLength(FrameOrigin(Head(kEyeEnd).Local()).x);
    for (int32_t row : {kLeftEyeBone, kRightEyeBone})
        if (SkeletonBone* bone = Head(row).AsBone()) bone->SetLength(kEyeballLength);
}

// The coordinates are in the space of the kProto node. Turning the target off still moves it, and
// the flag only decides which way the look weight runs.
void SkeletonAvatar::SetEyeTarget(bool on, double x, double y, double z) {
    m_eyeTargetOn = on ? 1 : 0;
    SkeletonNode* target = GetNode(kEyeTarget);
    SkeletonNode* proto = GetNode(kProto);
    if (!target || !proto) return;
    SetFrameRow(target->Local(), 3, V3d(x, y, z));
    target->World() = target->Local() * proto->World();
}

void SkeletonAvatar::Evaluate(float time) {
    Solve(time);
    if (m_headBuilt) {
        const double handScale = double(m_handScale.Get());
        // The scaled node is a copy, so the solved hand keeps its own size.
        Head(kRightHandScale).World() = World(kRightHandNode);
        ScaleRotation(Head(kRightHandScale).World(), handScale);
        Head(kLeftHandScale).World() = World(kLeftHandNode);
        ScaleRotation(Head(kLeftHandScale).World(), handScale);
        PlaceHead(time);
    }
    RunAttachments(time);
    ApplyOffsets();
    UpdateFreeNodes(time);
}

void SkeletonAvatar::PlaceHead(float time) {
    const double k = kDegreesToRadians;
    // Returns a reference to the node's live World, not a copy; a second call for the same row
    // would change what an earlier result refers to.
    auto chain = [this](int32_t row, const M44d& parent) -> M44d& {
        SkeletonNode& n = Head(row);
        n.World() = n.Local() * parent;
        return n.World();
    };
    M44d h;
    EulerToMatrix(h, kHeadTurnX, 0.0, kHeadTurnZ);
    h = h * World(kJawNode);
    chain(kHeadBase, h);
    chain(kHeadBone, Head(kHeadBase).World());
    chain(kHeadEnd, Head(kHeadBone).World());
    const M44d& eyeBase = chain(kEyeBase, Head(kHeadEnd).World());

    // The scale goes into a copy: nodes chained from s grow about the eye base, while the eye base
    // node stays unscaled.
    M44d s = eyeBase;
    ScaleRotation(s, double(m_eyeScale.Get()));
    chain(kEyeBone, s);
    const M44d& eyeEnd = chain(kEyeEnd, Head(kEyeBone).World());

    const double e0 = Expr(0), e1 = Expr(1);
    const double shape = 1.0 - kShapeFactor * e1;
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        SkeletonNode& base = Head(left ? kLeftEyeBase : kRightEyeBase);
        const V3d t = FrameOrigin(base.Local());
        // Mirrored sign, so Expr(24) moves the two eyes in opposite directions along y.
        const double dy = left ? -Expr(24) : Expr(24);
        base.World() = WithOrigin(base.Local(), V3d(t.x + Expr(23), t.y + dy, t.z + Expr(25))) * eyeEnd;
        const double turn = left ? 1.0 : -1.0;
        M44d e;
        // Expr(0) turns the eyes in mirrored directions: at 2 the left stands at 100 degrees and
        // the right at 80.
        EulerToMatrix(e, turn * kEyeAngleStep * Expr(2) * k, -kEyeAngleStep * Expr(3) * k,
                      (kEyeRestYaw + turn * kEyeAngleStep * e0) * k);
        // With e1 and Expr(4) both 1, this axis shrinks to 1 - 0.2 - 0.1 = 0.7; the first axis is
        // never scaled.
        ScaleRows(e, 1, shape - kLidFactor * Expr(4));
        ScaleRows(e, 2, shape - kLidFactor * Expr(5));
        Head(left ? kLeftEyeBone : kRightEyeBone).World() = e * base.World();
    }

    // Scales the head frame about the eye base: at scale 1, s equals eyeBase and b is h again,
    // while at 2 a point 3 away from the eye base ends up 6 away.
    const M44d b = h * InverseOrIdentity(eyeBase) * s;
    chain(kEyeDepthA, b);
    const M44d depth = chain(kEyeDepthB, Head(kEyeDepthA).World());
    // Must come before the outer eye loop, which uses the two rotations it stores.
    LookAtEyeTarget(time, depth);

    const double outerScale = (1.0 - kOuterShrink * e1) * (1.0 + kOuterGrowth * Expr(19));
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        SkeletonNode& outer = Head(left ? kLeftOuterEye : kRightOuterEye);
        M44d m;
        if (left)
            EulerToMatrix(m, kEyeAngleStep * Expr(9) * k,
                          (kEyeAngleStep * e0 + kOuterEyeRestYaw + kEyeAngleStep * Expr(8)) * k, 0.0);
        else
            EulerToMatrix(m, kEyeAngleStep * Expr(7) * k,
                          (kEyeAngleStep * Expr(6) - kEyeAngleStep * e0 - kOuterEyeRestYaw) * k, 0.0);
        ScaleRotation(m, outerScale);
        const V3d t = FrameOrigin(outer.Local());
        // The shifts go into m and leave Local as the rest pose, so they do not add up from frame
        // to frame.
        SetFrameRow(m, 3, V3d(t.x + (left ? Expr(20) : -Expr(20)), t.y + Expr(21), t.z + Expr(22)));
        // The look rotation is the leftmost factor, so the eye turns about its own origin and not
        // about the head.
        outer.World() = (left ? m_leftEyeRotation : m_rightEyeRotation) * m * depth;
    }
    chain(kHat, b);
}

void SkeletonAvatar::LookAtEyeTarget(float time, const M44d& eyeFrame) {
    // At 1/60 second a step is 0.2, so a full fade takes about five calls. Since each call
    // advances the weight, it should run once per frame.
    const float step = time * kFramesPerSecond * kLookStepPerFrame;
    m_eyeLookWeight = m_eyeTargetOn ? std::min(m_eyeLookWeight + step, 1.0f) : std::max(m_eyeLookWeight - step, 0.0f);
    if (m_eyeLookWeight == 0.0f) {
        m_leftEyeRotation = M44d();
        m_rightEyeRotation = M44d();
        return;
    }
    const M44d m = eyeFrame * GetMatrix();
    const V3d target = FrameOrigin(World(kEyeTarget));
    m_leftEyeRotation = EyeRotationToward(m, FrameOrigin(Head(kLeftOuterEye).Local()), target);
    m_rightEyeRotation = EyeRotationToward(m, FrameOrigin(Head(kRightOuterEye).Local()), target);
}

// Both angles are zero when the target is square to the frame's x and y axes, apart from the yaw
// offset. Yaw is halved and stops at 30 degrees: 40 gives 20, and 80 gives 30. Pitch is scaled by
// 17/45 and stops at 17.
M44d SkeletonAvatar::EyeRotationToward(const M44d& frame, const V3d& localOrigin, const V3d& target) const {
    const V3d p = TransformPoint(localOrigin, frame);
    const V3d dir = (target - p).normalized();
    // The frame carries the eye and placement scales, so without unit axes the dot products would
    // not be cosines.
    const V3d x = FrameRow(frame, 0).normalized(), y = FrameRow(frame, 1).normalized();
    const float pitch = float(ClampedAcos(dir.dot(y))) * kDegreesPerRadianF - kRightAngle;
    const float yaw = kRightAngle - float(ClampedAcos(dir.dot(x))) * kDegreesPerRadianF - m_eyeYawOffset;
    // The weight multiplies after the clamp, so a fade starts from the limited angle even for a
    // target far to the side.
    const float yawTurn = std::clamp(yaw * kYawLimit / kYawSpan, -kYawLimit, kYawLimit) * m_eyeLookWeight;
    const float pitchTurn = std::clamp(pitch * kPitchLimit / kPitchSpan, -kPitchLimit, kPitchLimit) * m_eyeLookWeight;
    M44d about;
    MakeRotationX(about, -double(pitchTurn) * kDegreesToRadians);
    return about * RotationAboutY(-double(yawTurn) * kDegreesToRadians);
}

std::unique_ptr<SkeletonAvatar> CreateAvatarSkeleton(bool withReference) {
    // Ten spine, three neck and five nodes per limb segment make 169 + 13 + 40 = 222 nodes ahead
    // of the head rows. Only failure to allocate the solver object gives null; allocations made
    // while building can still throw.
    std::unique_ptr<SkeletonAvatar> solver(new (std::nothrow) SkeletonAvatar(10, 3, 5, 5, 5, 5));
    if (!solver) return nullptr;
    solver->BuildNodes();
    if (withReference) solver->CreateReferenceSkeleton();
    return solver;
}

} // namespace Velkor::RySys
