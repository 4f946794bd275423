#pragma once
// The framing both fill settings forms share: a total length patched in at the end, the version, then
// tagged sections.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor::FillInfoForm {

template <class Sections>
std::shared_ptr<ZTData> Write(int32_t version, Sections&& sections) {
    auto stream = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(stream);
        const int64_t start = out.GetPosition();
        out.WriteUInt32BE(0);
        out.WriteInt32BE(version);
        sections(out);
        const int64_t end = out.GetPosition();
        out.Flush();
        out.Seek(start);
        out.WriteUInt32BE(uint32_t(end - start));
        out.Flush();
    }
    auto data = std::make_shared<ZTData>();
    stream->SwapData(*data);
    return data;
}

// A stream over the form's bytes (shared, not copied).
inline std::shared_ptr<ZTDataStream> Open(const ZTData& data) {
    auto stream = std::make_shared<ZTDataStream>();
    ZTData copy(data);
    stream->SwapData(copy);
    return stream;
}

inline void WriteColor(ZTExportStream& out, const ZTRGBColor& color) {
    out.WriteUInt32BE(color.GetRed());
    out.WriteUInt32BE(color.GetGreen());
    out.WriteUInt32BE(color.GetBlue());
}

inline ZTRGBColor ReadColor(ZTImportStream& in) {
    const uint32_t r = in.ReadUInt32BE(), g = in.ReadUInt32BE(), b = in.ReadUInt32BE();
    return ZTRGBColor(r, g, b);
}

} // namespace Zantor::FillInfoForm
