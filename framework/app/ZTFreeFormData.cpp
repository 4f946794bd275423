#include "framework/app/ZTFreeFormData.h"

#include "framework/app/ZTFixedFormData.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTIdentifier kFixedFormatText;
ZTIdentifier kFixedFormatFiles;
ZTIdentifier kFixedFormatImage;
ZTIdentifier FormDataRequestEvent;
ZTIdentifier FormDataEventKey;

namespace {

constexpr uint32_t kFoldCase = 1;

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

struct FormatEntry {
    uint32_t format;
    std::shared_ptr<ZTString> name;
};

struct FormatTable {
    ZTCriticalSection lock;
    std::vector<FormatEntry> entries;
};

std::unique_ptr<FormatTable> g_table;

} // namespace

ZTFreeFormData::ZTFreeFormData() = default;

ZTFreeFormData::ZTFreeFormData(const std::shared_ptr<ZTString>& text)
    : m_format(kFixedFormatText), m_value(SInternalFreeFormDataString{text}) {}

ZTFreeFormData::ZTFreeFormData(uint32_t format, const std::shared_ptr<ZTData>& bytes) {
    if (IsFixedFormDataFormat(format)) Throw(2);
    m_format = format;
    m_rawData = 1;
    m_value = SInternalFreeFormDataData{bytes};
}

ZTFreeFormData::~ZTFreeFormData() = default;

void ZTFreeFormData::Reset() noexcept {
    m_format = 0;
    m_rawData = 0;
}

void ZTFreeFormData::SetValue(uint32_t format, std::any value, bool check) {
    if (check && IsFixedFormDataFormat(format)) Throw(2);
    m_format = format;
    m_value = std::move(value);
}

bool ZTFreeFormData::HasFixedValue() const {
    ZTString text;
    ZTPathList paths;
    std::shared_ptr<ZTVOffscreen> image;
    ZTFixedFormDataImageInfo info;
    return GetText(text) || GetFilePaths(paths) || GetImage(image, info);
}

bool ZTFreeFormData::IsTransferable() const { return IsFixedFormDataFormat(m_format) || m_rawData != 0; }

bool ZTFreeFormData::GetText(ZTString& out) const {
    if (m_format == 0 || m_format != kFixedFormatText) return false;
    const auto* v = std::any_cast<SInternalFreeFormDataString>(&m_value);
    if (!v || !v->text) return false;
    out = *v->text;
    return true;
}

bool ZTFreeFormData::GetFilePaths(ZTPathList& out) const {
    if (m_format == 0 || m_format != kFixedFormatFiles) return false;
    const auto* v = std::any_cast<SInternalFreeFormDataFilePath>(&m_value);
    if (!v || !v->paths) return false;
    out = *v->paths;
    return true;
}

bool ZTFreeFormData::GetImage(std::shared_ptr<ZTVOffscreen>& image, ZTFixedFormDataImageInfo& info) const {
    if (m_format == 0 || m_format != kFixedFormatImage) return false;
    const auto* v = std::any_cast<SInternalFreeFormDataImage>(&m_value);
    if (!v || !v->image) return false;
    image = v->image;
    info = v->info;
    return true;
}

bool ZTFreeFormData::GetData(ZTData& out) const {
    if (!m_rawData) return false;
    const auto* v = std::any_cast<SInternalFreeFormDataData>(&m_value);
    if (!v || !v->data) return false;
    out = *v->data;
    return true;
}

std::shared_ptr<ZTFixedFormData> ZTFreeFormData::ToFixedFormData(const ZTString& descriptor) const {
    if (m_format != 0 && m_format == kFixedFormatText) {
        ZTString text;
        if (GetText(text)) return std::make_shared<ZTFixedFormData>(text, descriptor);
    } else if (m_format != 0 && m_format == kFixedFormatFiles) {
        ZTPathList paths;
        if (GetFilePaths(paths)) return std::make_shared<ZTFixedFormData>(paths, descriptor);
    } else if (m_format != 0 && m_format == kFixedFormatImage) {
        std::shared_ptr<ZTVOffscreen> image;
        ZTFixedFormDataImageInfo info;
        if (GetImage(image, info)) return std::make_shared<ZTFixedFormData>(image, info, descriptor);
    } else if (m_rawData) {
        ZTData bytes;
        if (GetData(bytes)) return std::make_shared<ZTFixedFormData>(m_format, bytes);
    }
    return {};
}

std::shared_ptr<ZTFixedFormDataList> ZTFreeFormData::ToFixedFormDataList() const {
    std::vector<std::shared_ptr<ZTString>> descriptors;
    GetPlatformFormats(descriptors, m_format);
    if (IsFixedFormDataFormat(m_format)) {
        if (!HasFixedValue()) return {};
        auto list = std::make_shared<ZTFixedFormDataList>();
        for (const auto& d : descriptors)
            if (d && d->GetLength() != 0) list->push_back(ToFixedFormData(*d));
        return list;
    }
    if (m_rawData) {
        ZTData bytes;
        if (GetData(bytes)) return std::make_shared<ZTFixedFormDataList>(1, std::make_shared<ZTFixedFormData>(m_format, bytes));
    }
    return {};
}

ZTFixedFormData::ZTFixedFormData(const ZTString& text, const ZTString& descriptor)
    : m_medium(RequirePlatformService(GetPlatformServices().makeTextMedium)(text, descriptor)) {}

ZTFixedFormData::ZTFixedFormData(const ZTPathList& paths, const ZTString& descriptor)
    : m_medium(RequirePlatformService(GetPlatformServices().makePathsMedium)(paths, descriptor)) {}

ZTFixedFormData::ZTFixedFormData(const std::shared_ptr<ZTVOffscreen>& image, const ZTFixedFormDataImageInfo& info,
                                 const ZTString& descriptor)
    : m_medium(RequirePlatformService(GetPlatformServices().makeImageMedium)(image, info, descriptor)) {}

ZTFixedFormData::ZTFixedFormData(uint32_t format, const ZTData& bytes)
    : m_medium(RequirePlatformService(GetPlatformServices().makeDataMedium)(format, bytes)) {}

ZTFixedFormData::~ZTFixedFormData() {
    if (m_medium && GetPlatformServices().freeMedium) GetPlatformServices().freeMedium(m_medium);
}

ZTFormDataEventParameter::ZTFormDataEventParameter() = default;
ZTFormDataEventParameter::ZTFormDataEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTFormDataEventParameter::ZTFormDataEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTFormDataEventParameter::~ZTFormDataEventParameter() = default;

uint32_t ZTFormDataEventParameter::GetKey() { return FormDataEventKey; }

bool ZTFormDataEventParameter::IsFormDataEventKind(uint32_t kind) { return kind != 0 && kind == FormDataRequestEvent; }

void ZTFormDataEventParameter::ReadFrom(const ZTEvent& event) {
    m_kind = 0;
    m_record.format = 0;
    if (!IsFormDataEventKind(event.GetKind())) return;
    m_kind = event.GetKind();
    if (const auto* stored = event.GetParameters().FindAs<SFormDataEventParameter>(GetKey())) m_record = *stored;
}

void CreateFormDataFormatTable() {
    if (g_table) return;
    g_table = std::make_unique<FormatTable>();
    // The clipboard layer installs the platform's table; without it only in-process formats work.
    if (auto create = GetPlatformServices().createFormatTable) create();
}

void DestroyFormDataFormatTable() {
    if (auto destroy = GetPlatformServices().destroyFormatTable) destroy();
    g_table.reset();
}

void RegisterFormDataFormat(uint32_t format, const ZTString& name) {
    if (!g_table) Throw(1);
    ZTAutoCriticalSection guard(g_table->lock);
    if (format == 0 || name.GetLength() == 0) Throw(2);
    for (const FormatEntry& e : g_table->entries) {
        const bool sameName = ZTString::IsEqual(*e.name, name, kFoldCase);
        if (e.format == format) {
            if (sameName) return;
            Throw(2);
        }
        if (sameName) Throw(2);
    }
    g_table->entries.push_back(FormatEntry{format, std::make_shared<ZTString>(name)});
    RequirePlatformService(GetPlatformServices().registerFormat)(format, name);
}

bool IsRegisteredFormDataFormat(uint32_t format) {
    if (!g_table) Throw(1);
    // Registrations may run on other threads.
    ZTAutoCriticalSection guard(g_table->lock);
    for (const FormatEntry& e : g_table->entries)
        if (e.format == format) return true;
    return false;
}

bool IsFixedFormDataFormat(uint32_t format) {
    return format != 0 && (format == kFixedFormatText || format == kFixedFormatFiles || format == kFixedFormatImage);
}

void GetPlatformFormats(std::vector<std::shared_ptr<ZTString>>& out, uint32_t format) {
    out.clear();
    if (!IsFixedFormDataFormat(format)) return;
    RequirePlatformService(GetPlatformServices().getPlatformFormats)(out, format);
}

} // namespace Zantor
