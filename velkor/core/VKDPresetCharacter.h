#pragma once
// The parts a character starts with: one body, face and hair part and a set of accessories, each named by
// the identifier of a catalog item of that kind (values, never looked up here).
#include <set>

#include "velkor/core/VKDUuid.h"

namespace Velkor {

using VKDUuidSet = std::set<VKDUuid>;

class VKDPresetCharacter {
public:
    VKDUuid GetBodyID() const { return m_body; }
    VKDUuid GetFaceID() const { return m_face; }
    VKDUuid GetHairID() const { return m_hair; }
    void SetBodyID(const VKDUuid& id) { m_body = id; }
    void SetFaceID(const VKDUuid& id) { m_face = id; }
    void SetHairID(const VKDUuid& id) { m_hair = id; }
    // In ascending identifier order, each once.
    const VKDUuidSet& GetAccessoryIDs() const noexcept { return m_accessories; }
    void SetAccessoryIDs(const VKDUuidSet& ids) {
        if (&ids != &m_accessories) m_accessories = ids;
    }

private:
    VKDUuid m_body, m_face, m_hair;
    VKDUuidSet m_accessories;
};

} // namespace Velkor
