#pragma once
// The character item's physics side: its deform item, ground height and scale, the physics switch and the
// separate skirt-deform switch, the skirt manager and the skirt deform filter it installs, and the
// combined rigid-body preset of its body, parts and accessories. No physics world simulates the rigid
// bodies: the combined preset is only built and handed out.
#include <memory>
#include <optional>
#include <vector>

#include "velkor/core/VKDBulletPreset.h"
#include "velkor/core/VKDSkirtPreset.h"
#include "velkor/core/VKIMeshDeformFilter.h"
#include "velkor/mannequin/VKDCharacterPose.h"

namespace Velkor {

class VKIAniconRoot;
class VKIDeformItem;
class VKISkirtManager;

// A part or accessory's preset and the bone and location it is attached with.
struct VKDCharacterAttachment {
    VKDBulletPresetItem preset;
    VKDName bone;
    VKDLocation location;
};

class VKCCharacterItem {
public:
    // Unless the model is already known as humanoid, the bone checker decides (severity 0 or 1); a humanoid
    // model gets its animation-controller rig, kept only when it initialises.
    explicit VKCCharacterItem(const std::shared_ptr<VKIDeformItem>& item, bool humanoid = false);

    bool IsHumanoid() const noexcept { return m_humanoid; }
    // Empty for a model that is no humanoid or whose rig could not be built.
    const std::shared_ptr<VKIAniconRoot>& GetRig() const noexcept { return m_rig; }

    const std::shared_ptr<VKIDeformItem>& GetDeformItem() const noexcept { return m_item; }
    // The rig's pose after its handles are brought up to date; an empty pose without a rig.
    VKDCharacterPose GetPose() const;
    // Poses the rig, runs its update for one 1/60 step and updates the deform item; nothing without both.
    void SetPose(const VKDCharacterPose& pose);
    double GetGroundHeight() const noexcept { return m_groundHeight; }
    void SetGroundHeight(double height);
    double GetScale() const noexcept { return m_scale; }
    void SetScale(double scale);
    bool IsPhysicsEnabled() const noexcept { return m_physics; }
    void SetPhysicsEnabled(bool enabled);
    bool IsSkirtDeformEnabled() const noexcept { return m_skirtDeform; }
    void SetSkirtDeformEnabled(bool enabled);

    // Nothing without a deform item. A preset with face arrays gets a new manager, kept only when its
    // setup succeeds; one without drops the manager. The deform filters are rebuilt either way.
    void SetSkirtPreset(const VKDSkirtPreset& preset);
    const std::shared_ptr<VKISkirtManager>& GetSkirtManager() const noexcept { return m_skirt; }
    // A default net without a manager.
    VKDSkirtPresetNet GetSkirtNetPreset() const;
    void SetSkirtNetPreset(const VKDSkirtPresetNet& net);
    // The caller's time step as given; false without a manager.
    bool StepPhysics(double dt);
    // Each updates the deform item afterwards.
    void ResetPhysics();
    void RelaxSkirt();
    void SettleSkirt();
    // The skirt filter while there is a manager and physics or the skirt switch is on; otherwise empty.
    VKDItemFilterList BuildDeformFilters() const;

    void SetBodyBulletPreset(const VKDBulletPresetItem& preset) { m_body = preset; }
    void SetPartBulletPresets(const std::vector<VKDCharacterAttachment>& parts) { m_parts = parts; }
    void SetAccessoryBulletPresets(const std::vector<VKDCharacterAttachment>& accessories) {
        m_accessories = accessories;
    }
    // The body's preset, then each part's and accessory's: bodies on "head_bb_" moved onto the attachment
    // bone, constraints moved with the attachment.
    VKDBulletPresetItem CombineBulletPresets() const;
    // The combined preset only when it holds a rigid body.
    std::optional<VKDBulletPresetItem> GetPhysicsWorldPreset() const;

private:
    void BuildRig();
    void RebuildDeformFilters();
    void UpdateDeformItem();

    std::shared_ptr<VKIDeformItem> m_item;
    bool m_humanoid = false;
    std::shared_ptr<VKIAniconRoot> m_rig;
    double m_groundHeight = 0.0;
    double m_scale = 1.0;
    bool m_physics = true;
    bool m_skirtDeform = false;
    std::shared_ptr<VKISkirtManager> m_skirt;
    VKDBulletPresetItem m_body;
    std::vector<VKDCharacterAttachment> m_parts;
    std::vector<VKDCharacterAttachment> m_accessories;
};

} // namespace Velkor
