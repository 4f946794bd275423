#pragma once
// A character's part of a motion: its channel records in the order given, each of the 100 motion channels'
// record, and the extra bones' records by name.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "framework/document/animation/ZTMotionData.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKDAnimationTransform.h"

namespace Velkor {

class VKCCharacterMotion : public Zantor::ZTExtMotionData {
public:
    using Transforms = std::vector<std::shared_ptr<VKDAnimationTransform>>;
    using Extensions = std::map<Zantor::ZTString, std::shared_ptr<VKDAnimationTransform>, Zantor::ZTStringOrder>;

    explicit VKCCharacterMotion(Transforms transforms);
    ~VKCCharacterMotion() override;

    std::shared_ptr<Zantor::ZTExtMotionData> Clone() const override;

    const Transforms& GetTransforms() const noexcept { return m_transforms; }
    // Channel 0 to 99; every channel holds a record (a default one where none was given).
    std::shared_ptr<VKDAnimationTransform> GetSlot(int32_t slot) const;
    Extensions& GetExtensions() noexcept { return m_extensions; }
    const Extensions& GetExtensions() const noexcept { return m_extensions; }
    std::shared_ptr<VKDAnimationTransform> FindExtension(const Zantor::ZTString& name) const;
    bool HasLengthOffsets() const noexcept { return m_hasLengthOffsets != 0; }
    // Every key time of the records' F-curves times the factor, their slopes divided by it; a factor that
    // is not finite and positive changes nothing.
    void ScaleTime(double factor);

private:
    void IndexTransforms();

    Transforms m_transforms;
    Extensions m_extensions;
    std::array<std::shared_ptr<VKDAnimationTransform>, kMotionChannelCount> m_slots;
    int32_t m_hasLengthOffsets = 0;
};

} // namespace Velkor
