/*
 * Turns RGB document colours into display colours, optionally passing through a proof profile to
 * simulate another device. Setters drop the prepared state, and the next translation rebuilds up
 * to two conversions: document to proof and proof to display. Results are cached in a table keyed
 * by the source RGB, which is discarded whenever the conversions or proof tones change. With no
 * usable document profile, colours pass through unchanged.
 */
#include "framework/graphics/color/ZTColorTranslation.h"

#include <algorithm>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/color/ZTColorKeys.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTColorTranslationTable.h"
#include "framework/graphics/color/ZTICCProfile.h"

namespace Zantor {

namespace {

} // namespace

ZTColorTranslation::~ZTColorTranslation() = default;

// The old table may outlive this call, but translation prepares before reading it and Prepare
// discards it.
void ZTColorTranslation::SetModuleKind(int32_t kind) {
    if (kind == m_moduleKind) return;
    m_moduleKind = kind;
    m_prepared = 0;
    m_passThrough = 0;
}

void ZTColorTranslation::SetProof(const ZTString& proofPath, int32_t intent) {
    if (!IsSamePathText(proofPath, m_proofPath)) {
        m_proofPath = proofPath;
        m_prepared = 0;
        m_passThrough = 0;
    }
    if (intent != m_intent) {
        m_intent = intent;
        m_prepared = 0;
        m_passThrough = 0;
    }
}

// Prepare copies the source's profile paths, so a later change inside the source takes effect only
// after the next preparation.
void ZTColorTranslation::SetSource(const std::weak_ptr<ZTColorManagement>& source) {
    m_source = source;
    m_prepared = 0;
    m_passThrough = 0;
}

void ZTColorTranslation::ClearTonePointers() {
    for (int i = 0; i < 4; ++i) {
        m_tone16[i] = nullptr;
        m_tone8[i] = nullptr;
    }
}

// Channels 0 to 3 take tables 1 to 4. These are raw pointers into m_proofTones, so they must be
// cleared when that array is released.
void ZTColorTranslation::StoreTonePointers() {
    if (!m_proofTones) return;
    for (size_t i = 0; i < 4; ++i) {
        m_tone16[i] = m_proofTones[i + 1].Get16();
        m_tone8[i] = m_proofTones[i + 1].Get8();
    }
}

// The enable pointer is only tested for null.
void ZTColorTranslation::SetProofTones(const void* enable, const SToneCurves& curves, const SToneLevels& levels) {
    if (!enable) {
        m_proofTones.reset();
        ClearTonePointers();
    } else {
        if (!m_proofTones) m_proofTones = std::make_shared<ZTLookupTable[]>(5);
        BuildToneTables(m_proofTones.get(), true, curves, levels);
        StoreTonePointers();
    }
    // Cached colours have the old curves baked in. The profile conversions do not depend on the
    // tones, so m_prepared stays as it is.
    m_table.reset();
}

// On failure m_prepared stays 0, so the next use tries again.
bool ZTColorTranslation::Prepare() {
    if (m_prepared) return true;
    ClearTonePointers();
    ZTString display;
    GetDisplayProfilePath(display);
    if (!ProfilePathExists(display)) return false;
    ZTString documentPath, proofPath;
    if (auto source = m_source.lock()) {
        source->GetFirstProfile(documentPath);
        if (m_proofPath.GetLength() > 0)
            proofPath = m_proofPath;
        else
            source->GetSecondProfile(proofPath);
    } else if (m_proofPath.GetLength() > 0) {
        // Without a source the display profile stands in for the document, giving display to proof
        // and back to display.
        proofPath = m_proofPath;
        documentPath = display;
    }
    // A proof that is not CMYK gets no stage of its own: both paths become equal, so the
    // comparison below leaves m_documentToProof null.
    if (GetICCProfileColorSpace(proofPath) != 6) documentPath = proofPath;
    m_documentToProof.reset();
    m_proofToDisplay.reset();
    if (documentPath.GetLength() == 0 || !ProfilePathExists(documentPath)) {
        m_table.reset();
        // Passing through counts as prepared, so translation succeeds without touching the colour.
        m_prepared = 1;
        m_passThrough = 1;
        return true;
    }
    const auto make = [&](const ZTString& first, const ZTString& second, int32_t intent) {
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetFirstProfile(first);
        cm->SetSecondProfile(second);
        cm->SetRenderingIntent(intent);
        cm->SetModuleKind(m_moduleKind);
        return cm;
    };
    if (ProfilePathExists(display) && proofPath.GetLength() > 0 && ProfilePathExists(proofPath)) {
        if (!IsSamePathText(documentPath, proofPath)) {
            m_documentToProof = make(documentPath, proofPath, m_intent);
            if (!m_documentToProof->Prepare()) return false;
        }
        if (!IsSamePathText(proofPath, display)) {
            // The stage to the display uses intent 1, perceptual; m_intent applies only to the
            // document-to-proof stage.
            m_proofToDisplay = make(proofPath, display, 1);
            if (!m_proofToDisplay->Prepare()) return false;
        }
    } else if (!IsSamePathText(documentPath, display)) {
        m_proofToDisplay = make(documentPath, display, 1);
        if (!m_proofToDisplay->Prepare()) return false;
    }
    StoreTonePointers();
    // Old results must go before EnsureTable, which keeps an existing table.
    m_table.reset();
    m_prepared = 1;
    m_passThrough = 0;
    EnsureTable();
    return true;
}

bool ZTColorTranslation::IsPrepared() { return m_prepared ? true : Prepare(); }

void ZTColorTranslation::EnsureTable() {
    if (m_table || m_tableFlag == 0) return;
    m_table = std::make_shared<ZTColorTranslationTable>(0, 1);
    if (!m_table->AllocateDefault()) {
        m_table.reset();
        // Turning the flag off keeps later calls from retrying the allocation; translation then
        // runs uncached.
        m_tableFlag = 0;
    }
}

bool ZTColorTranslation::Translate(uint8_t& red, uint8_t& green, uint8_t& blue) {
    if (!m_prepared && !Prepare()) return false;
    if (m_passThrough) return true;
    EnsureTable();
    if (m_tableFlag && m_table) {
        // Looks up with copies, so the source colour is intact for the conversion if there is no
        // hit.
        uint8_t r = red, g = green, b = blue;
        if (m_table->LookupRGB(r, g, b)) {
            red = r;
            green = g;
            blue = b;
            return true;
        }
    }
    // Keeps the source colour as the cache key, because the conversion overwrites red, green and
    // blue.
    const uint8_t r0 = red, g0 = green, b0 = blue;
    if (!m_documentToProof) {
        if (m_proofToDisplay) m_proofToDisplay->TranslateForward8Direct(red, green, blue);
    } else if (m_documentToProof->IsRGBCMYKPair()) {
        // The first stage yields CMYK, so there is no RGB result without the second.
        if (!m_proofToDisplay) return false;
        uint8_t cmyk[4] = {0, 0, 0, 0};
        m_documentToProof->TranslateRGBToCMYK8Direct(cmyk[0], cmyk[1], cmyk[2], cmyk[3], r0, g0, b0);
        // Proof tones act on the ink values between the two stages. Testing one pointer is enough,
        // since the four are stored and cleared together.
        if (m_tone8[0])
            for (int i = 0; i < 4; ++i) cmyk[i] = m_tone8[i][cmyk[i]];
        ZTChannel in[4], out[4];
        for (int i = 0; i < 4; ++i) in[i].Set8(cmyk[i]);
        if (m_proofToDisplay->TranslateForward(out, in)) {
            red = uint8_t(out[0].Get8());
            green = uint8_t(out[1].Get8());
            blue = uint8_t(out[2].Get8());
        } else {
            red = green = blue = 0;
        }
    } else {
        m_documentToProof->TranslateForward8Direct(red, green, blue);
        if (m_proofToDisplay) m_proofToDisplay->TranslateForward8Direct(red, green, blue);
    }
    if (m_tableFlag && m_table) m_table->StoreRGB(red, green, blue, r0, g0, b0);
    return true;
}

bool ZTColorTranslation::TranslateMany(uint32_t* colors, size_t count) {
    if (!m_prepared && !Prepare()) return false;
    if (m_passThrough) return true;
    // A plain document-to-display chain: the misses of the run go through one call of the module.
    if (!m_documentToProof && m_proofToDisplay && m_tableFlag) {
        EnsureTable();
        if (m_table) {
            const uint32_t* cells = m_table->GetCells();
            std::vector<uint32_t> misses;
            std::vector<size_t> missedAt;
            for (size_t i = 0; i < count; ++i) {
                // Zero means a miss; any other cell holds the result in its low 24 bits. The key
                // is masked to 24 bits to stay within the RGB range.
                const uint32_t cell = cells ? cells[colors[i] & 0xFFFFFF] : 0;
                if (cell != 0) {
                    colors[i] = cell & 0xFFFFFF;
                } else {
                    misses.push_back(colors[i] & 0xFFFFFF);
                    missedAt.push_back(i);
                }
            }
            if (misses.empty()) return true;
            std::vector<uint32_t> placeOf;
            {
                std::vector<uint32_t> keysMissed;
                // Empties misses so that it can receive the grouped keys. Missed keys 5, 9, 5
                // grouped as 5, 9 would give placeOf 0, 1, 0.
                keysMissed.swap(misses);
                GroupColorKeys(keysMissed.data(), keysMissed.size(), misses, placeOf);
            }
            // The conversion works in place, so misses keeps the keys needed for storing.
            std::vector<uint32_t> converted(misses);
            m_proofToDisplay->TranslateForward8DirectMany(converted.data(), converted.size());
            for (size_t i = 0; i < misses.size(); ++i)
                m_table->StoreRGB(uint8_t(converted[i] >> 16), uint8_t(converted[i] >> 8), uint8_t(converted[i]),
                                  uint8_t(misses[i] >> 16), uint8_t(misses[i] >> 8), uint8_t(misses[i]));
            for (size_t j = 0; j < missedAt.size(); ++j) colors[missedAt[j]] = converted[placeOf[j]];
            return true;
        }
    }
    // Proof chains and uncached runs go colour by colour; 0x102030 splits into 16, 32, 48. If one
    // fails, the earlier ones are already converted.
    for (size_t i = 0; i < count; ++i) {
        uint8_t r = uint8_t(colors[i] >> 16), g = uint8_t(colors[i] >> 8), b = uint8_t(colors[i]);
        if (!Translate(r, g, b)) return false;
        colors[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    return true;
}

} // namespace Zantor
