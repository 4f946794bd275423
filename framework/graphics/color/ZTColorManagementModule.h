#pragma once
// Colour management modules: one colour at a time from an input to an output colour space through a chain
// of ICC profiles. The ICC module runs the colour engine directly; the system module goes through the
// system's colour transforms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTColorManagementModule {
public:
    ZTColorManagementModule(int32_t outputSpace, int32_t inputSpace) : m_outputSpace(outputSpace), m_inputSpace(inputSpace) {}
    virtual ~ZTColorManagementModule() = default;
    ZTColorManagementModule(const ZTColorManagementModule&) = delete;
    ZTColorManagementModule& operator=(const ZTColorManagementModule&) = delete;

    // intent: 1 perceptual, 2 saturation, 3 relative, 4 absolute colorimetric.
    virtual void AddProfile(const ZTString& path, int32_t intent) = 0;
    virtual bool IsReady() = 0;
    // Four channels each way; reads and writes as many as the spaces have.
    virtual void Translate(ZTChannel* out, const ZTChannel* in) = 0;
    // count colours of 16-bit values, packed by the spaces' channel counts, with the results Translate gives
    // for them one by one (values v enter as channels of Set16(v) and leave as Get16).
    virtual void TranslateMany16(uint16_t* out, const uint16_t* in, size_t count);

    int32_t GetOutputSpace() const noexcept { return m_outputSpace; }
    int32_t GetInputSpace() const noexcept { return m_inputSpace; }

private:
    int32_t m_outputSpace;
    int32_t m_inputSpace;
};

// Channels of a colour-space code: 1 one, 2 to 5 three, 6 four, others none.
int32_t ColorSpaceChannelCount(int32_t colorSpace) noexcept;
void ChannelsToFloats(int32_t colorSpace, const ZTChannel* channels, float* floats);
void FloatsToChannels(int32_t colorSpace, ZTChannel* channels, const float* floats);

class ZTICCColorManagementModule : public ZTColorManagementModule {
public:
    ZTICCColorManagementModule(int32_t outputSpace, int32_t inputSpace);
    ~ZTICCColorManagementModule() override;

    void AddProfile(const ZTString& path, int32_t intent) override;
    bool IsReady() override;
    void Translate(ZTChannel* out, const ZTChannel* in) override;
    void TranslateMany16(uint16_t* out, const uint16_t* in, size_t count) override;

private:
    void Begin();

    int32_t m_needsBegin = 1;
    int32_t m_failed = 0;
    struct SEngine;
    std::unique_ptr<SEngine> m_engine;
};

// The system's transform over a chain of profiles.
struct SSystemTransform {
    std::vector<void*> profiles;
    std::vector<uint32_t> intents;
    int32_t count = 0;
    void* transform = nullptr;
    int32_t outputType = 0;
    int32_t inputType = 0;
};

SSystemTransform* CreateSystemTransform(const std::vector<std::shared_ptr<ZTString>>& paths,
                                        const std::vector<int32_t>& intents, int32_t outputSpace, int32_t inputSpace);
void DeleteSystemTransform(SSystemTransform* record);
void TranslateSystemColor(SSystemTransform* record, ZTChannel* out, const ZTChannel* in);

class ZTSystemColorManagementModule : public ZTColorManagementModule {
public:
    ZTSystemColorManagementModule(int32_t outputSpace, int32_t inputSpace) : ZTColorManagementModule(outputSpace, inputSpace) {}
    ~ZTSystemColorManagementModule() override;

    void AddProfile(const ZTString& path, int32_t intent) override;
    bool IsReady() override;
    void Translate(ZTChannel* out, const ZTChannel* in) override;
    void TranslateMany16(uint16_t* out, const uint16_t* in, size_t count) override;
    SSystemTransform* GetTransform();

private:
    SSystemTransform* m_transform = nullptr;
    std::vector<std::shared_ptr<ZTString>> m_paths;
    std::vector<int32_t> m_intents;
};

} // namespace Zantor
