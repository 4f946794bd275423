#pragma once
// What a layer copy hands to every parameter factory: the new and the source layer, and what the caller of
// the copy supplies (a reference of its own, the new UUIDs of bank items moved to another canvas, the update
// option).
#include <cstdint>
#include <map>
#include <memory>

#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTLayer;

// Old bank item UUID to new.
using ZTUuidMap = std::map<ZTUuid, ZTUuid>;

class ZTLayerCopyParameterInfo {
public:
    ZTLayerCopyParameterInfo(const std::shared_ptr<ZTLayer>& newLayer, const std::shared_ptr<ZTLayer>& sourceLayer)
        : m_newLayer(newLayer), m_sourceLayer(sourceLayer) {}
    virtual ~ZTLayerCopyParameterInfo() = default;

    const std::shared_ptr<ZTLayer>& GetNewLayer() const { return m_newLayer; }
    const std::shared_ptr<ZTLayer>& GetSourceLayer() const { return m_sourceLayer; }
    // Nonzero: a factory's copy removes from the new layer what the source lacks.
    uint32_t GetRemoveAbsent() const { return m_removeAbsent; }
    void SetRemoveAbsent(uint32_t value) { m_removeAbsent = value; }

    void SetFirstReference(const std::shared_ptr<void>& first) {
        m_hasFirst = 1;
        m_first = first;
    }
    void SetReferences(const std::shared_ptr<void>& first, const std::shared_ptr<ZTUuidMap>& second) {
        m_hasFirst = m_hasSecond = 1;
        m_first = first;
        m_second = second;
    }
    void SetUpdate() { m_update = 1; }
    bool IsUpdate() const { return m_update != 0; }
    std::shared_ptr<void> GetFirstReference() const { return m_hasFirst ? m_first : nullptr; }
    // Only what SetReferences gave.
    std::shared_ptr<ZTUuidMap> GetBankItemUuidMap() const { return m_hasSecond ? m_second : nullptr; }

private:
    std::shared_ptr<ZTLayer> m_newLayer;
    std::shared_ptr<ZTLayer> m_sourceLayer;
    uint32_t m_removeAbsent = 0;
    uint32_t m_hasFirst = 0;
    uint32_t m_hasSecond = 0;
    uint32_t m_update = 0;
    std::shared_ptr<void> m_first;
    std::shared_ptr<ZTUuidMap> m_second;
};

} // namespace Zantor
