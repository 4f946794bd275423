#pragma once
// Display colours for a rendered document: document RGB to the screen, following the document's colour
// management (a weak link) and optionally simulating a print profile (document RGB -> proof CMYK with
// tones -> display RGB). Results are cached in a translation table. Used by the renderer's thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/graphics/color/ZTToneCurves.h"

namespace Zantor {

class ZTColorManagement;
class ZTColorTranslationTable;

class ZTColorTranslation {
public:
    ZTColorTranslation() = default;
    virtual ~ZTColorTranslation();
    ZTColorTranslation(const ZTColorTranslation&) = delete;
    ZTColorTranslation& operator=(const ZTColorTranslation&) = delete;

    void SetModuleKind(int32_t kind);
    void SetProof(const ZTString& proofPath, int32_t intent);
    void SetSource(const std::weak_ptr<ZTColorManagement>& source);
    // A non-empty enable pointer turns the proof tones on.
    void SetProofTones(const void* enable, const SToneCurves& curves, const SToneLevels& levels);
    bool Prepare();
    bool IsPrepared();
    void EnsureTable();
    bool Translate(uint8_t& red, uint8_t& green, uint8_t& blue);
    // Colours packed red << 16 | green << 8 | blue, translated in place with Translate's results; false when
    // it cannot prepare.
    bool TranslateMany(uint32_t* colors, size_t count);

    bool IsPassThrough() const noexcept { return m_passThrough != 0; }
    const std::shared_ptr<ZTColorManagement>& GetDocumentToProof() const noexcept { return m_documentToProof; }
    const std::shared_ptr<ZTColorManagement>& GetProofToDisplay() const noexcept { return m_proofToDisplay; }
    const std::shared_ptr<ZTColorTranslationTable>& GetTable() const noexcept { return m_table; }

private:
    void ClearTonePointers();
    void StoreTonePointers();

    int32_t m_moduleKind = 1;
    int32_t m_intent = 1;
    int32_t m_tableFlag = 1;
    ZTString m_proofPath;
    int32_t m_prepared = 0;
    int32_t m_passThrough = 0;
    std::weak_ptr<ZTColorManagement> m_source;
    std::shared_ptr<ZTColorManagement> m_documentToProof;
    std::shared_ptr<ZTColorManagement> m_proofToDisplay;
    std::shared_ptr<ZTColorTranslationTable> m_table;
    std::shared_ptr<ZTLookupTable[]> m_proofTones;
    const uint16_t* m_tone16[4] = {nullptr, nullptr, nullptr, nullptr};
    const uint8_t* m_tone8[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace Zantor
