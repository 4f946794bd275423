/*
 * Carries colours from one colour space to another through a chain of ICC profiles, with one
 * backend on Little CMS and one on the Windows colour API. Callers add profiles in chain order;
 * the transform is built at the first translation or readiness check, and adding another profile
 * causes a rebuild. The single-colour and bulk paths share that transform. A failed Little CMS
 * chain writes zeros, while a failed Windows chain leaves the output as it was.
 */
#include "framework/graphics/color/ZTColorManagementModule.h"

#include <lcms2.h>

#include <algorithm>
#include <string>

#include "framework/graphics/color/ZTICCProfile.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// Lies outside the ICC intent values 0 to 3, so AddProfile can tell it from a real intent.
constexpr uint32_t kUnknownIntent = 0x3F3F3F3F;

uint32_t EngineIntent(int32_t intent) {
    switch (intent) {
    case 1: return INTENT_PERCEPTUAL;
    case 2: return INTENT_SATURATION;
    case 3: return INTENT_RELATIVE_COLORIMETRIC;
    case 4: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return kUnknownIntent;
    }
}

// Codes outside 1 to 4 fall back to perceptual here, whereas EngineIntent reports them so that the
// profile's own intent can be used.
DWORD SystemIntent(int32_t intent) {
    switch (intent) {
    case 2: return INTENT_SATURATION;
    case 3: return INTENT_RELATIVE_COLORIMETRIC;
    case 4: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;
    }
}

int32_t ColorTypeOf(int32_t space) {
    switch (space) {
    case 2: return COLOR_RGB;
    case 3: return COLOR_Lab;
    case 4: return COLOR_XYZ;
    case 5: return COLOR_Yxy;
    case 6: return COLOR_CMYK;
    default: return COLOR_GRAY;
    }
}

// A result of 0 means the space has no engine format; Begin then builds no transform and the
// module counts as failed.
cmsUInt32Number EngineFormat(int32_t space) {
    switch (space) {
    case 1: return TYPE_GRAY_16;
    case 2: return TYPE_RGB_16;
    case 3: return TYPE_Lab_16;
    case 4: return TYPE_XYZ_16;
    case 5: return TYPE_Yxy_16;
    case 6: return TYPE_CMYK_16;
    default: return 0;
    }
}

} // namespace

// Also serves as the stride of packed 16-bit buffers, so a change here changes the layout that
// TranslateMany16 expects.
int32_t ColorSpaceChannelCount(int32_t colorSpace) noexcept {
    switch (colorSpace) {
    case 1: return 1;
    case 2:
    case 3:
    case 4:
    case 5: return 3;
    case 6: return 4;
    default: return 0;
    }
}

void ChannelsToFloats(int32_t colorSpace, const ZTChannel* channels, float* floats) {
    for (int32_t i = 0; i < ColorSpaceChannelCount(colorSpace); ++i) floats[i] = float(channels[i].Get16()) / 65535.0f;
}

// Clamping comes first so that an overshoot cannot exceed 16 bits, and adding 0.5 rounds to
// nearest: 0.5 becomes 32767.5, then 32768.
void FloatsToChannels(int32_t colorSpace, ZTChannel* channels, const float* floats) {
    for (int32_t i = 0; i < ColorSpaceChannelCount(colorSpace); ++i) {
        const float v = std::clamp(floats[i], 0.0f, 1.0f);
        channels[i].Set16(uint32_t(v * 65535.0f + 0.5f));
    }
}

void ZTColorManagementModule::TranslateMany16(uint16_t* out, const uint16_t* in, size_t count) {
    const int32_t nIn = ColorSpaceChannelCount(m_inputSpace), nOut = ColorSpaceChannelCount(m_outputSpace);
    for (size_t i = 0; i < count; ++i) {
        ZTChannel a[4], b[4];
        for (int32_t c = 0; c < nIn; ++c) a[c].Set16(in[i * size_t(nIn) + size_t(c)]);
        // Loads the present output first, so channels that Translate leaves alone are written back
        // with their old values.
        for (int32_t c = 0; c < nOut; ++c) b[c].Set16(out[i * size_t(nOut) + size_t(c)]);
        Translate(b, a);
        for (int32_t c = 0; c < nOut; ++c) out[i * size_t(nOut) + size_t(c)] = uint16_t(b[c].Get16());
    }
}

// ---- ICC module ----

struct ZTICCColorManagementModule::SEngine {
    // Owns the transform and the profile handles; the transform is released before the profiles it
    // was built from.
    ~SEngine() {
        if (transform) cmsDeleteTransform(transform);
        for (auto p : profiles) cmsCloseProfile(p);
    }
    // Entry i of intents belongs to entry i of profiles; the engine reads both arrays with one
    // count.
    std::vector<cmsHPROFILE> profiles;
    std::vector<cmsUInt32Number> intents;
    cmsHTRANSFORM transform = nullptr;
};

ZTICCColorManagementModule::ZTICCColorManagementModule(int32_t outputSpace, int32_t inputSpace)
    : ZTColorManagementModule(outputSpace, inputSpace), m_engine(std::make_unique<SEngine>()) {}

ZTICCColorManagementModule::~ZTICCColorManagementModule() = default;

void ZTICCColorManagementModule::AddProfile(const ZTString& path, int32_t intent) {
    if (cmsHPROFILE profile = static_cast<cmsHPROFILE>(OpenIccProfile(path))) {
        uint32_t mapped = EngineIntent(intent);
        // The unknown intent takes the profile's own.
        if (mapped == kUnknownIntent) mapped = cmsGetHeaderRenderingIntent(profile);
        m_engine->profiles.push_back(profile);
        m_engine->intents.push_back(mapped);
    }
    // Only marks the chain as changed, so adding several profiles in a row costs one build at the
    // next use.
    m_needsBegin = 1;
}

// Clears the mark before building, so a failure is remembered in m_failed and not tried again
// until another profile is added.
void ZTICCColorManagementModule::Begin() {
    m_needsBegin = 0;
    // The pointer must be null before the checks below, since m_failed is derived from it even
    // when no new transform is attempted.
    if (m_engine->transform) {
        cmsDeleteTransform(m_engine->transform);
        m_engine->transform = nullptr;
    }
    const cmsUInt32Number inFormat = EngineFormat(GetInputSpace()), outFormat = EngineFormat(GetOutputSpace());
    const size_t n = m_engine->profiles.size();
    if (n > 0 && inFormat != 0 && outFormat != 0) {
        // One entry per profile: black point compensation is off, and an adaptation state of 1.0
        // means full adaptation to the white point, which matters for absolute colorimetric.
        std::vector<cmsBool> bpc(n, FALSE);
        std::vector<cmsFloat64Number> adaptation(n, 1.0);
        m_engine->transform = cmsCreateExtendedTransform(nullptr, cmsUInt32Number(n), m_engine->profiles.data(), bpc.data(),
                                                         m_engine->intents.data(), adaptation.data(), nullptr, 0,
                                                         inFormat, outFormat, cmsFLAGS_HIGHRESPRECALC);
    }
    m_failed = m_engine->transform ? 0 : 1;
}

// Translates a throwaway colour to force the pending build, then reports its outcome.
bool ZTICCColorManagementModule::IsReady() {
    if (m_needsBegin) {
        ZTChannel in[4], out[4];
        Translate(out, in);
    }
    return !m_failed;
}

void ZTICCColorManagementModule::Translate(ZTChannel* out, const ZTChannel* in) {
    if (m_needsBegin) Begin();
    if (m_failed) {
        // Clears four channels whatever the output space, so out must have room for four even when
        // the space has fewer.
        for (int32_t i = 0; i < 4; ++i) out[i].Set32(0);
        return;
    }
    float pixel[4] = {0, 0, 0, 0};
    ChannelsToFloats(GetInputSpace(), in, pixel);
    // The engine runs on 16-bit values; the float steps around it keep every 16-bit value exact.
    uint16_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    // Adding 0.5 undoes any float error that truncation would turn into a step down: 32768 / 65535
    // times 65535 must come back as 32768, not 32767.
    for (int32_t i = 0; i < ColorSpaceChannelCount(GetInputSpace()); ++i) a[i] = uint16_t(pixel[i] * 65535.0f + 0.5f);
    cmsDoTransform(m_engine->transform, a, b, 1);
    for (int32_t i = 0; i < ColorSpaceChannelCount(GetOutputSpace()); ++i) pixel[i] = float(b[i]) / 65535.0f;
    FloatsToChannels(GetOutputSpace(), out, pixel);
}

// Hands the packed values straight to the engine. The float steps in Translate keep 16-bit values
// exact, so skipping them gives the same results.
void ZTICCColorManagementModule::TranslateMany16(uint16_t* out, const uint16_t* in, size_t count) {
    if (m_needsBegin) Begin();
    if (m_failed) {
        std::fill(out, out + count * size_t(ColorSpaceChannelCount(GetOutputSpace())), uint16_t(0));
        return;
    }
    cmsDoTransform(m_engine->transform, in, out, cmsUInt32Number(count));
}

// ---- System module ----

SSystemTransform* CreateSystemTransform(const std::vector<std::shared_ptr<ZTString>>& paths,
                                        const std::vector<int32_t>& intents, int32_t outputSpace, int32_t inputSpace) {
    // Each profile needs its own intent. Null is returned here and on any later failure; otherwise
    // the caller owns the record and releases it with DeleteSystemTransform.
    if (paths.size() != intents.size() || paths.empty()) return nullptr;
    auto* record = new SSystemTransform;
    record->outputType = ColorTypeOf(outputSpace);
    record->inputType = ColorTypeOf(inputSpace);
    record->count = int32_t(paths.size());
    for (int32_t intent : intents) record->intents.push_back(SystemIntent(intent));
    bool ok = true;
    for (const auto& path : paths) {
        ZTString copy(path ? *path : ZTString());
        // The size is in bytes and includes the terminator: a path of 10 characters gives (10 + 1)
        // * 2 = 22.
        PROFILE p{PROFILE_FILENAME, const_cast<char16_t*>(copy.GetBuffer()), DWORD((copy.GetLength() + 1) * 2)};
        HPROFILE h = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (!h) {
            ok = false;
            break;
        }
        // Stored at once, so that if a later profile fails to open, the cleanup below closes this
        // one too.
        record->profiles.push_back(h);
    }
    if (ok) {
        std::vector<HPROFILE> handles(record->profiles.begin(), record->profiles.end());
        std::vector<DWORD> windowsIntents(record->intents.begin(), record->intents.end());
        // INDEX_DONT_CARE leaves the choice of colour management module to Windows.
        record->transform = CreateMultiProfileTransform(handles.data(), DWORD(handles.size()), windowsIntents.data(),
                                                        DWORD(windowsIntents.size()), BEST_MODE | ENABLE_GAMUT_CHECKING,
                                                        INDEX_DONT_CARE);
        ok = record->transform != nullptr;
    }
    if (!ok) {
        DeleteSystemTransform(record);
        return nullptr;
    }
    return record;
}

// Accepts null, so the module can call it whether or not a transform was built.
void DeleteSystemTransform(SSystemTransform* record) {
    if (!record) return;
    for (void* h : record->profiles) CloseColorProfile(h);
    if (record->transform) DeleteColorTransform(record->transform);
    delete record;
}

namespace {

int32_t ColorTypeChannels(int32_t type) {
    switch (type) {
    case COLOR_GRAY: return 1;
    case COLOR_RGB:
    case COLOR_XYZ:
    case COLOR_Lab: return 3;
    case COLOR_CMYK: return 4;
    default: return 0;
    }
}

// For outputs other than RGB and CMYK the channels stay untouched.
int32_t UnpackedChannels(int32_t type) { return type == COLOR_RGB ? 3 : type == COLOR_CMYK ? 4 : 0; }

} // namespace

void TranslateSystemColor(SSystemTransform* record, ZTChannel* out, const ZTChannel* in) {
    if (!record || !record->transform) return;
    COLOR input{}, output{};
    // The COLOR members used here are runs of 16-bit fields in channel order, so the union can be
    // filled and read as a WORD array.
    WORD* words = reinterpret_cast<WORD*>(&input);
    for (int32_t i = 0; i < ColorTypeChannels(record->inputType); ++i) words[i] = WORD(in[i].Get16());
    // On failure out keeps its former contents.
    if (!TranslateColors(record->transform, &input, 1, COLORTYPE(record->inputType), &output,
                         COLORTYPE(record->outputType)))
        return;
    const WORD* result = reinterpret_cast<const WORD*>(&output);
    for (int32_t i = 0; i < UnpackedChannels(record->outputType); ++i) out[i].Set16(result[i]);
}

ZTSystemColorManagementModule::~ZTSystemColorManagementModule() { DeleteSystemTransform(m_transform); }

// Drops the built transform, because it covers the shorter chain; GetTransform makes a new one
// when next needed. Path and intent are added together to keep the equal counts that
// CreateSystemTransform demands.
void ZTSystemColorManagementModule::AddProfile(const ZTString& path, int32_t intent) {
    DeleteSystemTransform(m_transform);
    m_transform = nullptr;
    m_paths.push_back(std::make_shared<ZTString>(path));
    m_intents.push_back(intent);
}

// Needs at least two profiles, so with one the module stays not ready. A failed build leaves the
// pointer null, and the next call tries again.
SSystemTransform* ZTSystemColorManagementModule::GetTransform() {
    if (!m_transform && m_paths.size() >= 2 && !m_intents.empty())
        m_transform = CreateSystemTransform(m_paths, m_intents, GetOutputSpace(), GetInputSpace());
    return m_transform;
}

bool ZTSystemColorManagementModule::IsReady() { return GetTransform() != nullptr; }

void ZTSystemColorManagementModule::Translate(ZTChannel* out, const ZTChannel* in) {
    TranslateSystemColor(GetTransform(), out, in);
}

void ZTSystemColorManagementModule::TranslateMany16(uint16_t* out, const uint16_t* in, size_t count) {
    SSystemTransform* t = GetTransform();
    if (!t || count == 0) return;
    const int32_t nIn = ColorTypeChannels(t->inputType), nOut = UnpackedChannels(t->outputType);
    const int32_t nOutSpace = ColorSpaceChannelCount(GetOutputSpace());
    // The direct path below needs the system's channel counts to match the packed layout. Lab
    // output, for example, unpacks 0 channels but has a stride of 3, so the base version takes
    // over and preserves the untouched values.
    if (nIn != ColorSpaceChannelCount(GetInputSpace()) || nOut != nOutSpace) {
        ZTColorManagementModule::TranslateMany16(out, in, count);
        return;
    }
    std::vector<COLOR> a(count), b(count);
    for (size_t i = 0; i < count; ++i) {
        WORD* w = reinterpret_cast<WORD*>(&a[i]);
        for (int32_t c = 0; c < nIn; ++c) w[c] = in[i * size_t(nIn) + size_t(c)];
    }
    // Converts the whole run in one system call; if it fails, no output value has been changed
    // yet.
    if (!TranslateColors(t->transform, a.data(), DWORD(count), COLORTYPE(t->inputType), b.data(), COLORTYPE(t->outputType)))
        return;
    for (size_t i = 0; i < count; ++i) {
        const WORD* w = reinterpret_cast<const WORD*>(&b[i]);
        for (int32_t c = 0; c < nOut; ++c) out[i * size_t(nOut) + size_t(c)] = w[c];
    }
}

} // namespace Zantor
