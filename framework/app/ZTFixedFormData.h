#pragma once
// One platform item of one platform format, built and freed by the platform layer.
#include <cstdint>
#include <memory>

#include "framework/app/ZTFreeFormData.h"

namespace Zantor {

namespace Legacy {
struct SLegacyFormDataMedium;
}

class ZTFixedFormData {
public:
    ZTFixedFormData(const ZTString& text, const ZTString& descriptor);
    ZTFixedFormData(const ZTPathList& paths, const ZTString& descriptor);
    ZTFixedFormData(const std::shared_ptr<ZTVOffscreen>& image, const ZTFixedFormDataImageInfo& info,
                    const ZTString& descriptor);
    ZTFixedFormData(uint32_t format, const ZTData& bytes);
    virtual ~ZTFixedFormData();
    ZTFixedFormData(const ZTFixedFormData&) = delete;
    ZTFixedFormData& operator=(const ZTFixedFormData&) = delete;

    // Null when the platform made none.
    Legacy::SLegacyFormDataMedium* GetMedium() const noexcept { return m_medium; }

private:
    Legacy::SLegacyFormDataMedium* m_medium = nullptr;
};

} // namespace Zantor
