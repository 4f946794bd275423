#pragma once
// A rig handle: its name, the rig node it drives, the humanoid bone it stands for, the further nodes of
// a rotation handle, and its location. The location is kept in the character's unscaled units, measured
// from the origin of the owner item's parent frame; the position it answers is scaled back.
#include <memory>

#include "n3dcore/N3DString.h"
#include "velkor/rig/VKCAniconItem.h"
#include "velkor/rig/VKIAnicon.h"

namespace Velkor {

class VKCAnicon final : public VKIAnicon {
public:
    VKCAnicon() = default;
    ~VKCAnicon() override;

    // A position handle: both node names empty, kind 0, the identity location.
    void Init(const char* name, const char* targetName, const VKDName& targetBone);
    // A rotation handle of the kind, with its further nodes.
    void InitWithNodes(const char* name, const char* targetName, const VKDName& targetBone, const char* firstNodeName,
                       const char* secondNodeName, int32_t kind);
    // Shared: the item lives as long as a handle holds it.
    void SetOwner(const std::shared_ptr<VKCAniconItem>& owner) { m_owner = owner; }
    const std::shared_ptr<VKCAniconItem>& GetOwner() const noexcept { return m_owner; }

    V3d GetPosition() const override;
    V3d GetRotation() const override;
    bool SetPosition(const V3d& position) override;
    bool SetRotation(const V3d& angles) override;
    int32_t GetKind() const override { return m_kind; }

    const N3DCore::N3DString& GetName() const noexcept { return m_name; }
    const N3DCore::N3DString& GetTargetName() const noexcept { return m_targetName; }
    const VKDName& GetTargetBone() const noexcept { return m_targetBone; }
    const N3DCore::N3DString& GetFirstNodeName() const noexcept { return m_firstNodeName; }
    const N3DCore::N3DString& GetSecondNodeName() const noexcept { return m_secondNodeName; }
    const VKDLocation& GetLocation() const noexcept { return m_location; }
    // Rotation in rows 0 to 2, position in row 3. A matrix that is no finite number is refused (false):
    // a solve that failed leaves the handle where it was.
    M44d GetMatrix() const { return m_location.ToMatrix(); }
    bool SetMatrix(const M44d& matrix);

private:
    // The owner's scale and the origin positions are measured from; false where positions pass unchanged.
    bool Conversion(double& scale, V3d& origin) const;

    N3DCore::N3DString m_name;
    N3DCore::N3DString m_targetName;
    VKDName m_targetBone;
    N3DCore::N3DString m_firstNodeName;
    N3DCore::N3DString m_secondNodeName;
    VKDLocation m_location;
    int32_t m_kind = 0;
    float m_reserved[3] = {0.0f, 0.0f, 0.0f};
    std::shared_ptr<VKCAniconItem> m_owner;
};

} // namespace Velkor
