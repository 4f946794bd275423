#include "framework/document/render/ZTMonochromeFillInfo.h"

#include "framework/document/render/ZTFillInfoForm.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {
const char* const kTag = "MonochromeSetting";
}

void ZTMonochromeFillInfo::AssignMonochromeFillInfo(const ZTMonochromeFillInfo& source) {
    color = source.color;
    useDrawColor = source.useDrawColor;
}

std::shared_ptr<ZTMonochromeFillInfo> CreateMonochromeFillInfo() { return std::make_shared<ZTMonochromeFillInfo>(); }

std::shared_ptr<ZTMonochromeFillInfo> CloneMonochromeFillInfo(const ZTMonochromeFillInfo& source) {
    auto info = CreateMonochromeFillInfo();
    info->AssignMonochromeFillInfo(source);
    return info;
}

std::shared_ptr<ZTMonochromeFillInfo> ReadMonochromeFillInfo(const ZTData& data) {
    ZTImportStream in(FillInfoForm::Open(data));
    auto info = CreateMonochromeFillInfo();
    info->color = ZTRGBColor();
    in.ReadUInt32BE();
    const int32_t version = int32_t(in.ReadUInt32BE());
    if ((version == 0 || version == 1) && ReadStringEquals(in, ZTString(kTag))) {
        info->color = FillInfoForm::ReadColor(in);
        if (version == 1) info->useDrawColor = int32_t(in.ReadUInt32BE());
    }
    return info;
}

std::shared_ptr<ZTData> WriteMonochromeFillInfo(const ZTMonochromeFillInfo& info) {
    return FillInfoForm::Write(1, [&](ZTExportStream& out) {
        WriteString(out, ZTString(kTag));
        FillInfoForm::WriteColor(out, info.color);
        out.WriteInt32BE(info.useDrawColor);
    });
}

} // namespace Zantor
