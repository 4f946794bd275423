#pragma once
// What the clipboard and drag and drop carry: one item of a format (an identifier id) and a typed value.
// Text, file lists and images are the fixed formats every platform understands; other formats travel as
// the raw bytes of a registered format, or stay in the process as an object of the program's own.
#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTData;
class ZTFixedFormData;
class ZTString;
class ZTVOffscreen;

extern ZTIdentifier kFixedFormatText;
extern ZTIdentifier kFixedFormatFiles;
extern ZTIdentifier kFixedFormatImage;

using ZTPathList = std::vector<std::shared_ptr<ZTString>>;
using ZTFixedFormDataList = std::vector<std::shared_ptr<ZTFixedFormData>>;

// Travels beside an image; carries nothing.
class ZTFixedFormDataImageInfo {
public:
    ZTFixedFormDataImageInfo() = default;
    ZTFixedFormDataImageInfo(const ZTFixedFormDataImageInfo&) = default;
    ZTFixedFormDataImageInfo& operator=(const ZTFixedFormDataImageInfo&) = default;
    virtual ~ZTFixedFormDataImageInfo() = default;
};

struct SInternalFreeFormDataString {
    std::shared_ptr<ZTString> text;
};
struct SInternalFreeFormDataFilePath {
    std::shared_ptr<ZTPathList> paths;
};
struct SInternalFreeFormDataImage {
    std::shared_ptr<ZTVOffscreen> image;
    ZTFixedFormDataImageInfo info;
};
struct SInternalFreeFormDataData {
    std::shared_ptr<ZTData> data;
};

class ZTFreeFormData {
public:
    ZTFreeFormData();
    // A text item.
    explicit ZTFreeFormData(const std::shared_ptr<ZTString>& text);
    // A raw-data item of a registered format; a fixed format throws ZTException code 2.
    ZTFreeFormData(uint32_t format, const std::shared_ptr<ZTData>& bytes);
    virtual ~ZTFreeFormData();

    // Format 0 and no raw data; the value stays.
    void Reset() noexcept;
    // With check set, a fixed format throws ZTException code 2 before anything changes.
    void SetValue(uint32_t format, std::any value, bool check);

    uint32_t GetFormat() const noexcept { return m_format; }
    int32_t GetRawDataFlag() const noexcept { return m_rawData; }
    const std::any& GetValue() const noexcept { return m_value; }
    // A fixed format or raw data.
    bool IsTransferable() const;

    // Each fills its out arguments and answers true only when the format and the value match.
    bool GetText(ZTString& out) const;
    bool GetFilePaths(ZTPathList& out) const;
    bool GetImage(std::shared_ptr<ZTVOffscreen>& image, ZTFixedFormDataImageInfo& info) const;
    // Raw data of any format.
    bool GetData(ZTData& out) const;

    // The platform item for one platform format descriptor; empty when the item cannot give one.
    std::shared_ptr<ZTFixedFormData> ToFixedFormData(const ZTString& descriptor) const;
    // The platform items for every platform format of the item's format; empty when it gives none.
    std::shared_ptr<ZTFixedFormDataList> ToFixedFormDataList() const;

private:
    // The value matches one of the fixed formats.
    bool HasFixedValue() const;

    uint32_t m_format = 0;
    int32_t m_rawData = 0;
    std::any m_value;
};

// The process's table of registered formats (and the platform's format table behind it).
void CreateFormDataFormatTable();
void DestroyFormDataFormatTable();
// ZTException code 1 without table or when the platform cannot register it; code 2 for format 0, an
// empty name, another name for the format or the name of another format (names compared case-folded).
void RegisterFormDataFormat(uint32_t format, const ZTString& name);
bool IsRegisteredFormDataFormat(uint32_t format);
bool IsFixedFormDataFormat(uint32_t format);
// The platform format descriptors of a fixed format; none for other formats.
void GetPlatformFormats(std::vector<std::shared_ptr<ZTString>>& out, uint32_t format);

} // namespace Zantor
