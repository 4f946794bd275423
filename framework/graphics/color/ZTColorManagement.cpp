/*
 * Holds a pair of colour profiles with tone settings and turns them into colour transforms.
 * Setters record values and raise a dirty flag; Update then rebuilds the modules and
 * UpdateToneTables the tone tables, in that order, because Update may change the second colour
 * space. ConvertRGBToCMYK, ConvertCMYKToRGB and TranslateForward run both steps themselves. The
 * 8-bit calls do not, so Prepare has to come first; most of them remember results in a table that
 * a rebuild throws away. The batch form looks packed colours up there, converts the misses
 * together and stores them back.
 */
#include "framework/graphics/color/ZTColorManagement.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/color/ZTColorKeys.h"
#include "framework/graphics/color/ZTColorManagementModule.h"
#include "framework/graphics/color/ZTColorTranslationTable.h"
#include "framework/graphics/color/ZTICCProfile.h"

namespace Zantor {

namespace {

// A borrowed pointer: nothing here deletes it, so the manager must stay alive until it is replaced
// through SetColorViewManager.
ZTColorViewManager* g_colorViewManager = nullptr;

} // namespace

ZTColorManagement::ZTColorManagement() {
    ResetToneCurves(m_toneCurves);
    ResetToneLevels(m_toneLevels);
    std::memset(m_blackKeys, 0, sizeof m_blackKeys);
    std::memset(m_blackResults, 0, sizeof m_blackResults);
}

ZTColorManagement::~ZTColorManagement() = default;

// Marks the modules dirty only on a real change, so setting the same kind again costs no rebuild.
// New modules appear at the next Update.
void ZTColorManagement::SetModuleKind(int32_t kind) {
    if (kind != m_moduleKind) m_modulesDirty = 1;
    m_moduleKind = kind;
}

void ZTColorManagement::SetRenderingIntent(int32_t intent) {
    if (intent != m_renderingIntent) m_modulesDirty = 1;
    m_renderingIntent = intent;
}

void ZTColorManagement::SetFirstProfile(const ZTString& path) {
    // The same path returns early and so keeps the colour space, the fallback flag and the built
    // modules.
    if (IsSamePathText(path, m_firstProfile)) return;
    m_firstProfile = path;
    m_firstColorSpace = GetICCProfileColorSpace(path);
    m_firstFallback = false;
    m_modulesDirty = 1;
}

void ZTColorManagement::SetSecondProfile(const ZTString& path) {
    if (IsSamePathText(path, m_secondProfile)) return;
    m_secondProfile = path;
    m_secondColorSpace = GetICCProfileColorSpace(path);
    m_secondFallback = false;
    m_modulesDirty = 1;
}

// Unlike the profile setters this does not compare, so each call has the tone tables rebuilt or
// dropped at the next UpdateToneTables.
void ZTColorManagement::SetToneSettings(int32_t flag, const SToneCurves& curves, const SToneLevels& levels) {
    m_toneFlag = flag;
    m_toneCurves = curves;
    m_toneLevels = levels;
    m_toneDirty = 1;
}

void ZTColorManagement::GetToneSettings(int32_t& flag, SToneCurves& curves, SToneLevels& levels) const {
    flag = m_toneFlag;
    curves = m_toneCurves;
    levels = m_toneLevels;
}

bool ZTColorManagement::IsRGBCMYKPair() const noexcept {
    return (m_firstColorSpace == 2 && m_secondColorSpace == 6) || (m_firstColorSpace == 6 && m_secondColorSpace == 2);
}

// Copies settings, not modules: this object brings its own up to date from them before returning.
// A null source changes nothing.
void ZTColorManagement::Assign(const std::shared_ptr<ZTColorManagement>& source) {
    if (!source) return;
    SetModuleKind(source->m_moduleKind);
    SetRenderingIntent(source->m_renderingIntent);
    SetFirstProfile(source->m_firstProfile);
    SetSecondProfile(source->m_secondProfile);
    // Copied after the setters, because SetFirstProfile and SetSecondProfile clear these flags
    // when the path changes.
    m_firstFallback = source->m_firstFallback;
    m_secondFallback = source->m_secondFallback;
    m_toneFlag = source->m_toneFlag;
    m_toneCurves = source->m_toneCurves;
    m_toneLevels = source->m_toneLevels;
    m_toneDirty = 1;
    Update();
    UpdateToneTables();
}

// Puts the document's space first, so the forward direction leads out of it. Any value but 2 is
// treated as CMYK: for 6 the pair becomes CMYK to RGB.
void ZTColorManagement::ApplyInfoset(const std::shared_ptr<ZTColorManagement>& target,
                                     const std::shared_ptr<ZTColorManagementInfoset>& infoset,
                                     int32_t documentColorSpace) {
    if (!target || !infoset) return;
    target->SetModuleKind(infoset->m_moduleKind);
    target->SetRenderingIntent(infoset->m_renderingIntent);
    if (documentColorSpace == 2) {
        target->SetFirstProfile(infoset->m_rgbProfile);
        target->SetSecondProfile(infoset->m_cmykProfile);
    } else {
        target->SetFirstProfile(infoset->m_cmykProfile);
        target->SetSecondProfile(infoset->m_rgbProfile);
    }
    target->Update();
    target->UpdateToneTables();
}

// Takes the output space first, the reverse of MakeDefaultModule. Kinds other than 1 and 2 give
// null, which Update treats as having no modules; for kind 1 the platform decides between the
// system module and the ICC one.
std::shared_ptr<ZTColorManagementModule> ZTColorManagement::MakeModule(int32_t outputSpace, int32_t inputSpace) const {
    if (m_moduleKind == 1) {
        if (GetPlatformKind() == 1) return std::make_shared<ZTSystemColorManagementModule>(outputSpace, inputSpace);
        return std::make_shared<ZTICCColorManagementModule>(outputSpace, inputSpace);
    }
    if (m_moduleKind == 2) return std::make_shared<ZTICCColorManagementModule>(outputSpace, inputSpace);
    return nullptr;
}

void ZTColorManagement::Update() {
    if (!m_modulesDirty) return;
    // Cleared before the work, so a failed attempt is not repeated on each call; the next attempt
    // waits until a setter marks a change.
    m_modulesDirty = 0;
    m_ready = 0;
    m_forward.reset();
    m_backward.reset();
    m_rgbToCmyk.reset();
    m_cmykToRgb.reset();
    // The cached results came from the old modules, so the table goes with them.
    m_table.reset();
    // A missing first profile is replaced by the display profile and its space becomes 2, whatever
    // it was. A missing CMYK first profile with an RGB second one therefore ends as an RGB to RGB
    // pair and takes the else branch below.
    if (!ProfilePathExists(m_firstProfile)) {
        ZTString path;
        GetDisplayProfilePath(path);
        if (!ProfilePathExists(path)) return;
        m_firstProfile = path;
        m_firstColorSpace = 2;
        m_firstFallback = true;
    }
    // The second side falls back to the default CMYK profile, so two missing paths make an RGB to
    // CMYK pair. If that default is missing as well, the object stays not ready.
    if (!ProfilePathExists(m_secondProfile)) {
        ZTString path;
        GetDefaultCMYKProfilePath(path);
        if (!ProfilePathExists(path)) return;
        m_secondProfile = path;
        m_secondColorSpace = 6;
        m_secondFallback = true;
    }
    m_forward = MakeModule(m_secondColorSpace, m_firstColorSpace);
    m_backward = MakeModule(m_firstColorSpace, m_secondColorSpace);
    if (!m_forward || !m_backward) {
        m_forward.reset();
        m_backward.reset();
        return;
    }
    // Profiles are added in the direction of travel, input first, so the backward module gets the
    // same two in reverse.
    m_forward->AddProfile(m_firstProfile, m_renderingIntent);
    m_forward->AddProfile(m_secondProfile, m_renderingIntent);
    bool okF = m_forward->IsReady();
    m_backward->AddProfile(m_secondProfile, m_renderingIntent);
    m_backward->AddProfile(m_firstProfile, m_renderingIntent);
    bool okB = m_backward->IsReady();
    if (IsRGBCMYKPair()) {
        // Each direction is repaired by itself: one that is not ready is replaced by a module
        // built from the display and default CMYK profiles.
        if (!okF) {
            if (auto m = MakeDefaultModule(m_firstColorSpace, m_secondColorSpace)) {
                m_forward = m;
                okF = true;
            }
        }
        if (!okB) {
            if (auto m = MakeDefaultModule(m_secondColorSpace, m_firstColorSpace)) {
                m_backward = m;
                okB = true;
            }
        }
        // These two are fixed by space rather than by position: m_rgbToCmyk goes from RGB to CMYK
        // even when the first profile is CMYK. MakeModule cannot give null here, since the same
        // kind gave two modules above.
        m_rgbToCmyk = MakeModule(6, 2);
        m_cmykToRgb = MakeModule(2, 6);
        const ZTString& rgb = m_firstColorSpace == 2 ? m_firstProfile : m_secondProfile;
        const ZTString& cmyk = m_firstColorSpace == 2 ? m_secondProfile : m_firstProfile;
        m_rgbToCmyk->AddProfile(rgb, m_renderingIntent);
        m_rgbToCmyk->AddProfile(cmyk, m_renderingIntent);
        m_cmykToRgb->AddProfile(cmyk, m_renderingIntent);
        m_cmykToRgb->AddProfile(rgb, m_renderingIntent);
        if (!m_rgbToCmyk->IsReady())
            if (auto m = MakeDefaultModule(2, 6)) m_rgbToCmyk = m;
        if (!m_cmykToRgb->IsReady())
            if (auto m = MakeDefaultModule(6, 2)) m_cmykToRgb = m;
        if (!okF || !okB) return;
    } else {
        // Pairs that are not RGB and CMYK get no m_rgbToCmyk or m_cmykToRgb, so ConvertRGBToCMYK
        // and ConvertCMYKToRGB return false for them.
        if (!okF) {
            if (auto m = MakeDefaultSameSpaceModule()) {
                m_forward = m;
                okF = true;
            }
        }
        if (!okB) {
            if (auto m = MakeDefaultSameSpaceModule()) {
                m_backward = m;
                okB = true;
            }
        }
        if (!okF || !okB) return;
    }
    m_ready = 1;
}

// Input space first here. Only the two directions between RGB and CMYK have a default; other pairs
// give null.
std::shared_ptr<ZTColorManagementModule> ZTColorManagement::MakeDefaultModule(int32_t inputSpace, int32_t outputSpace) {
    if (inputSpace == 2 && outputSpace == 6) return MakeDefaultRGBToCMYKModule();
    if (inputSpace == 6 && outputSpace == 2) return MakeDefaultCMYKToRGBModule();
    return nullptr;
}

std::shared_ptr<ZTColorManagementModule> ZTColorManagement::MakeDefaultRGBToCMYKModule() { return MakeDefaultPairModule(true); }

std::shared_ptr<ZTColorManagementModule> ZTColorManagement::MakeDefaultCMYKToRGBModule() { return MakeDefaultPairModule(false); }

// Needs both default files and uses the current module kind and intent. On null, Update keeps the
// module it has and the direction counts as failed.
std::shared_ptr<ZTColorManagementModule> ZTColorManagement::MakeDefaultPairModule(bool toCMYK) {
    ZTString rgb, cmyk;
    GetDisplayProfilePath(rgb);
    GetDefaultCMYKProfilePath(cmyk);
    if (!ProfilePathExists(rgb) || !ProfilePathExists(cmyk)) return nullptr;
    auto module = toCMYK ? MakeModule(6, 2) : MakeModule(2, 6);
    if (!module) return nullptr;
    module->AddProfile(toCMYK ? rgb : cmyk, m_renderingIntent);
    module->AddProfile(toCMYK ? cmyk : rgb, m_renderingIntent);
    return module;
}

std::shared_ptr<ZTColorManagementModule> ZTColorManagement::MakeDefaultSameSpaceModule() {
    ZTString display;
    GetDisplayProfilePath(display);
    if (!ProfilePathExists(display)) return nullptr;
    auto module = MakeModule(2, 2);
    if (!module) return nullptr;
    // The display profile serves as both input and output, hence the two calls.
    module->AddProfile(display, m_renderingIntent);
    module->AddProfile(display, m_renderingIntent);
    return module;
}

// Reads m_secondColorSpace, so it has to follow Update, which can set that space to 6 by its
// fallback. Flag 0 drops the tables, and the translations then skip the tone step.
void ZTColorManagement::UpdateToneTables() {
    if (!m_toneDirty) return;
    m_toneDirty = 0;
    m_table.reset();
    if (m_toneFlag == 0) {
        m_toneTables.reset();
        return;
    }
    if (!m_toneTables) m_toneTables = std::make_shared<ZTLookupTable[]>(5);
    BuildToneTables(m_toneTables.get(), m_secondColorSpace == 6, m_toneCurves, m_toneLevels);
}

// Brings modules and tone tables up to date, then says whether the pair is usable. It has to run
// after a change of settings and before the 8-bit calls.
bool ZTColorManagement::Prepare() {
    Update();
    UpdateToneTables();
    return m_ready != 0;
}

// Works at 32 bits per channel through the fixed RGB to CMYK module, without the table cache or
// the tone tables. On false, out is untouched.
bool ZTColorManagement::ConvertRGBToCMYK(ZTCMYKColor& out, const ZTRGBColor& in) {
    Update();
    UpdateToneTables();
    if (!m_ready || !m_rgbToCmyk) return false;
    ZTChannel a[4], b[4];
    a[0].Set32(in.GetRed());
    a[1].Set32(in.GetGreen());
    a[2].Set32(in.GetBlue());
    m_rgbToCmyk->Translate(b, a);
    out.SetCMYK32(b[0].Get32(), b[1].Get32(), b[2].Get32(), b[3].Get32());
    return true;
}

bool ZTColorManagement::ConvertCMYKToRGB(ZTRGBColor& out, const ZTCMYKColor& in) {
    Update();
    UpdateToneTables();
    if (!m_ready || !m_cmykToRgb) return false;
    ZTChannel a[4], b[4];
    CMYKColorToChannels(a, in);
    m_cmykToRgb->Translate(b, a);
    out.SetRGB32(b[0].Get32(), b[1].Get32(), b[2].Get32());
    return true;
}

// The general route for one colour, in the module's own channel order. It runs both updates itself
// and returns false, with out untouched, when the pair is not ready.
bool ZTColorManagement::TranslateForward(ZTChannel* out, const ZTChannel* in) {
    Update();
    UpdateToneTables();
    if (!m_ready || !m_forward) return false;
    m_forward->Translate(out, in);
    if (m_toneFlag != 0 && m_toneTables) {
        const int32_t n = m_secondColorSpace == 6 ? 4 : 3;
        // The 16-bit result is itself the index into the table. Channel i reads table i + 1, so
        // cyan uses table 1 and black table 4.
        for (int32_t i = 0; i < n; ++i) out[i].Set16(m_toneTables[size_t(i) + 1].Get16()[out[i].Get16()]);
    }
    return true;
}

// Creates the table at the first use after a reset. A table that exists is kept whatever its kind,
// so ManyThroughTable has to compare kinds before it reads cells.
void ZTColorManagement::EnsureTable(int32_t kind, bool clearBlackCache) {
    if (m_table) return;
    m_table = std::make_shared<ZTColorTranslationTable>(kind, 1);
    m_table->AllocateDefault();
    // The black cache has no reset of its own; the CMYK route empties it on making a new table, so
    // results of earlier modules are dropped.
    if (clearBlackCache) {
        std::memset(m_blackKeys, 0, sizeof m_blackKeys);
        std::memset(m_blackResults, 0, sizeof m_blackResults);
    }
}

void ZTColorManagement::TranslateForward8(uint8_t& red, uint8_t& green, uint8_t& blue) {
    if (!m_forward) return;
    EnsureTable(0, false);
    uint8_t r = red, g = green, b = blue;
    if (m_table->LookupRGB(r, g, b)) {
        red = r;
        green = g;
        blue = b;
        return;
    }
    // Kept because the direct call overwrites its arguments and the table is keyed by the input
    // colour.
    const uint8_t in0 = red, in1 = green, in2 = blue;
    TranslateForward8Direct(red, green, blue);
    m_table->StoreRGB(red, green, blue, in0, in1, in2);
}

// Skips the table, so a repeated colour is computed again. Without a forward module the bytes stay
// as they are.
void ZTColorManagement::TranslateForward8Direct(uint8_t& b0, uint8_t& b1, uint8_t& b2) {
    if (!m_forward) return;
    ZTChannel in[4], out[4];
    in[0].Set8(b0);
    in[1].Set8(b1);
    in[2].Set8(b2);
    m_forward->Translate(out, in);
    b0 = uint8_t(out[0].Get8());
    b1 = uint8_t(out[1].Get8());
    b2 = uint8_t(out[2].Get8());
}

// Caches in two ways. Colours without black fit the three-byte key of the table; the rest use one
// slot per black level, holding the last cyan, magenta and yellow translated with it. Two colours
// alternating at the same black level evict each other.
void ZTColorManagement::TranslateForwardCMYK8(uint8_t& out0, uint8_t& out1, uint8_t& out2, uint8_t cyan,
                                              uint8_t magenta, uint8_t yellow, uint8_t black) {
    if (!m_forward) return;
    EnsureTable(0, true);
    ZTChannel in[4], out[4];
    if (black == 0) {
        uint8_t r = cyan, g = magenta, b = yellow;
        if (m_table->LookupRGB(r, g, b)) {
            out0 = r;
            out1 = g;
            out2 = b;
            return;
        }
        in[0].Set8(cyan);
        in[1].Set8(magenta);
        in[2].Set8(yellow);
        in[3].Set8(0);
        m_forward->Translate(out, in);
        out0 = uint8_t(out[0].Get8());
        out1 = uint8_t(out[1].Get8());
        out2 = uint8_t(out[2].Get8());
        m_table->StoreRGB(out0, out1, out2, cyan, magenta, yellow);
        return;
    }
    const uint32_t key = uint32_t(cyan) << 16 | uint32_t(magenta) << 8 | yellow;
    // Cyan 10, magenta 20, yellow 30 give key 0x0A141E. Black ink alone gives key 0, which marks
    // an empty slot, so it is translated each time.
    if (m_blackKeys[black] != 0 && m_blackKeys[black] == key) {
        out0 = m_blackResults[black][0];
        out1 = m_blackResults[black][1];
        out2 = m_blackResults[black][2];
        return;
    }
    in[0].Set8(cyan);
    in[1].Set8(magenta);
    in[2].Set8(yellow);
    in[3].Set8(black);
    m_forward->Translate(out, in);
    out0 = m_blackResults[black][0] = uint8_t(out[0].Get8());
    out1 = m_blackResults[black][1] = uint8_t(out[1].Get8());
    out2 = m_blackResults[black][2] = uint8_t(out[2].Get8());
    m_blackKeys[black] = key;
}

void ZTColorManagement::TranslateRGBToCMYK8(uint8_t& cyan, uint8_t& magenta, uint8_t& yellow, uint8_t& black,
                                            uint8_t red, uint8_t green, uint8_t blue) {
    if (!m_rgbToCmyk) return;
    EnsureTable(1, false);
    // The lookup fills the four inks itself, so a hit needs nothing more.
    if (m_table->LookupCMYK(cyan, magenta, yellow, black, red, green, blue)) return;
    TranslateRGBToCMYK8Direct(cyan, magenta, yellow, black, red, green, blue);
    m_table->StoreCMYK(cyan, magenta, yellow, black, red, green, blue);
}

void ZTColorManagement::TranslateRGBToCMYK8Direct(uint8_t& cyan, uint8_t& magenta, uint8_t& yellow, uint8_t& black,
                                                  uint8_t red, uint8_t green, uint8_t blue) {
    if (!m_rgbToCmyk) return;
    ZTChannel in[4], out[4];
    in[0].Set8(red);
    in[1].Set8(green);
    in[2].Set8(blue);
    m_rgbToCmyk->Translate(out, in);
    cyan = uint8_t(out[0].Get8());
    magenta = uint8_t(out[1].Get8());
    yellow = uint8_t(out[2].Get8());
    black = uint8_t(out[3].Get8());
}

// Expects four bytes in ink order, cyan first, and changes them in place.
void ZTColorManagement::ApplyToneTables8(uint8_t* bytes) {
    if (!HasToneTables()) return;
    for (size_t i = 0; i < 4; ++i) bytes[i] = m_toneTables[i + 1].Get8()[bytes[i]];
}

// Answers from the table where it can and converts the misses in one module call. Without a module
// the results are not written, so callers fill them beforehand. Kind 0 is the forward direction,
// kind 1 RGB to CMYK.
void ZTColorManagement::ManyThroughTable(uint32_t* results, const uint32_t* keys, size_t count, int32_t kind) {
    ZTColorManagementModule* module = kind == 0 ? m_forward.get() : m_rgbToCmyk.get();
    if (!module || count == 0) return;
    EnsureTable(kind, false);
    // A table made for the other kind is not read: cells is then null and each key counts as a
    // miss.
    const uint32_t* cells = m_table->GetKind() == kind ? m_table->GetCells() : nullptr;
    // Misses, each colour once, converted in one call of the module. A run of one missed colour is
    // gathered once: a CMYK result of no ink (white paper) leaves its cell empty, so it misses every time.
    std::vector<uint32_t> misses;
    std::vector<size_t> missedAt;
    std::vector<uint32_t> runOf;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t cell = cells ? cells[keys[i] & 0xFFFFFF] : 0;
        if (cell != 0) {
            // The top byte of an RGB cell is not part of the colour and is masked off; a CMYK cell
            // uses all four bytes.
            results[i] = kind == 0 ? cell & 0xFFFFFF : cell;
        } else {
            const uint32_t key = keys[i] & 0xFFFFFF;
            // Only neighbours are merged here, full grouping comes later: missed keys 5, 5, 9, 5
            // leave misses 5, 9, 5 and runOf 0, 0, 1, 2.
            if (misses.empty() || misses.back() != key) misses.push_back(key);
            missedAt.push_back(i);
            runOf.push_back(uint32_t(misses.size() - 1));
        }
    }
    if (misses.empty()) return;
    std::vector<uint32_t> placeOf;
    {
        // The swap frees misses to receive the distinct colours while the old list is read. The
        // runs 5, 9, 5 become misses 5, 9 and placeOf 0, 1, 0.
        std::vector<uint32_t> keysMissed;
        keysMissed.swap(misses);
        GroupColorKeys(keysMissed.data(), keysMissed.size(), misses, placeOf);
    }
    const size_t outChannels = kind == 0 ? size_t(ColorSpaceChannelCount(module->GetOutputSpace())) : 4;
    // At least three values per colour, zero at the start, so a module that writes nothing yields
    // zeros.
    std::vector<uint16_t> in(misses.size() * 3), out(misses.size() * std::max<size_t>(outChannels, 3), 0);
    for (size_t i = 0; i < misses.size(); ++i) {
        // Times 257 spreads a byte over 16 bits: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF. A
        // shift right by 8 gives the same byte back.
        in[i * 3] = uint16_t((misses[i] >> 16 & 0xFF) * 257);
        in[i * 3 + 1] = uint16_t((misses[i] >> 8 & 0xFF) * 257);
        in[i * 3 + 2] = uint16_t((misses[i] & 0xFF) * 257);
    }
    if (ColorSpaceChannelCount(module->GetInputSpace()) != 3 || (kind == 0 && outChannels != 3)) {
        // Not a three-channel conversion: the one-colour form does it.
        for (size_t i = 0; i < count; ++i) {
            uint8_t a = uint8_t(keys[i] >> 16), b = uint8_t(keys[i] >> 8), c = uint8_t(keys[i]);
            if (kind == 0) {
                TranslateForward8(a, b, c);
                results[i] = uint32_t(a) << 16 | uint32_t(b) << 8 | c;
            } else {
                uint8_t k[4] = {uint8_t(results[i] >> 24), uint8_t(results[i] >> 16), uint8_t(results[i] >> 8),
                                uint8_t(results[i])};
                TranslateRGBToCMYK8(k[0], k[1], k[2], k[3], a, b, c);
                results[i] = uint32_t(k[0]) << 24 | uint32_t(k[1]) << 16 | uint32_t(k[2]) << 8 | k[3];
            }
        }
        return;
    }
    module->TranslateMany16(out.data(), in.data(), misses.size());
    std::vector<uint32_t> converted(misses.size());
    for (size_t i = 0; i < misses.size(); ++i) {
        const uint8_t i0 = uint8_t(misses[i] >> 16), i1 = uint8_t(misses[i] >> 8), i2 = uint8_t(misses[i]);
        if (kind == 0) {
            const uint8_t o0 = uint8_t(out[i * 3] >> 8), o1 = uint8_t(out[i * 3 + 1] >> 8), o2 = uint8_t(out[i * 3 + 2] >> 8);
            converted[i] = uint32_t(o0) << 16 | uint32_t(o1) << 8 | o2;
            m_table->StoreRGB(o0, o1, o2, i0, i1, i2);
        } else {
            const uint8_t c = uint8_t(out[i * 4] >> 8), m = uint8_t(out[i * 4 + 1] >> 8), y = uint8_t(out[i * 4 + 2] >> 8),
                          k = uint8_t(out[i * 4 + 3] >> 8);
            converted[i] = uint32_t(c) << 24 | uint32_t(m) << 16 | uint32_t(y) << 8 | k;
            m_table->StoreCMYK(c, m, y, k, i0, i1, i2);
        }
    }
    // Goes from position to run to distinct colour: for missed keys 5, 5, 9, 5 the last one has
    // run 2, place 0, and so takes the result of colour 5.
    for (size_t j = 0; j < missedAt.size(); ++j) results[missedAt[j]] = converted[placeOf[runOf[j]]];
}

void ZTColorManagement::TranslateForward8Many(uint32_t* results, const uint32_t* keys, size_t count) {
    ManyThroughTable(results, keys, count, 0);
}

// Results carry cyan in the top byte and black in the lowest. Tone tables are not applied here;
// ConvertRect does that afterwards.
void ZTColorManagement::TranslateRGBToCMYK8Many(uint32_t* results, const uint32_t* keys, size_t count) {
    ManyThroughTable(results, keys, count, 1);
}

// Converts in place, with neither table nor grouping, so a repeated colour is sent to the module
// each time.
void ZTColorManagement::TranslateForward8DirectMany(uint32_t* colors, size_t count) {
    if (!m_forward || count == 0) return;
    if (ColorSpaceChannelCount(m_forward->GetInputSpace()) != 3 || ColorSpaceChannelCount(m_forward->GetOutputSpace()) != 3) {
        for (size_t i = 0; i < count; ++i) {
            uint8_t a = uint8_t(colors[i] >> 16), b = uint8_t(colors[i] >> 8), c = uint8_t(colors[i]);
            TranslateForward8Direct(a, b, c);
            colors[i] = uint32_t(a) << 16 | uint32_t(b) << 8 | c;
        }
        return;
    }
    std::vector<uint16_t> in(count * 3), out(count * 3);
    for (size_t i = 0; i < count; ++i) {
        in[i * 3] = uint16_t((colors[i] >> 16 & 0xFF) * 257);
        in[i * 3 + 1] = uint16_t((colors[i] >> 8 & 0xFF) * 257);
        in[i * 3 + 2] = uint16_t((colors[i] & 0xFF) * 257);
    }
    // Zero where the module fails, as the one-colour form's fresh channels.
    m_forward->TranslateMany16(out.data(), in.data(), count);
    for (size_t i = 0; i < count; ++i)
        colors[i] = uint32_t(out[i * 3] >> 8) << 16 | uint32_t(out[i * 3 + 1] >> 8) << 8 | uint32_t(out[i * 3 + 2] >> 8);
}

// Gives a default-constructed colour when there is no colour management or the conversion fails;
// the failure itself is not reported.
ZTCMYKColor RGBToCMYK(const ZTRGBColor& color, const std::shared_ptr<ZTColorManagement>& colorManagement) {
    ZTCMYKColor result;
    if (colorManagement) colorManagement->ConvertRGBToCMYK(result, color);
    return result;
}

ZTRGBColor CMYKToRGB(const ZTCMYKColor& color, const std::shared_ptr<ZTColorManagement>& colorManagement) {
    ZTRGBColor result;
    if (colorManagement) colorManagement->ConvertCMYKToRGB(result, color);
    return result;
}

// Writes RGB with blue first and CMYK in ink order. For other spaces no byte is written.
void PackColorChannels8(uint8_t* bytes, const ZTChannel* channels, int32_t colorSpace) {
    if (colorSpace == 2) {
        bytes[2] = uint8_t(channels[0].Get8());
        bytes[1] = uint8_t(channels[1].Get8());
        bytes[0] = uint8_t(channels[2].Get8());
    } else if (colorSpace == 6) {
        for (int32_t i = 0; i < 4; ++i) bytes[i] = uint8_t(channels[i].Get8());
    }
}

// The inverse of PackColorChannels8; for other spaces the channels are left as they were.
void UnpackColorChannels8(ZTChannel* channels, const uint8_t* bytes, int32_t colorSpace) {
    if (colorSpace == 2) {
        channels[0].Set8(bytes[2]);
        channels[1].Set8(bytes[1]);
        channels[2].Set8(bytes[0]);
    } else if (colorSpace == 6) {
        for (int32_t i = 0; i < 4; ++i) channels[i].Set8(bytes[i]);
    }
}

void CMYKColorToChannels(ZTChannel* channels, const ZTCMYKColor& color) {
    channels[0].Set32(color.GetCyan());
    channels[1].Set32(color.GetMagenta());
    channels[2].Set32(color.GetYellow());
    channels[3].Set32(color.GetBlack());
}

void SetColorViewManager(ZTColorViewManager* manager) noexcept { g_colorViewManager = manager; }

std::shared_ptr<ZTColorManagement> GetColorViewColorManagement() {
    // Throws without a manager, but a manager that holds no colour management gives a null
    // pointer, which RGBToCMYK and CMYKToRGB accept.
    if (!g_colorViewManager) throw ZTException(1, "", 0, "");
    return g_colorViewManager->colorManagement;
}

} // namespace Zantor
