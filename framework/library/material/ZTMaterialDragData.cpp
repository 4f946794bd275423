#include "framework/library/material/ZTMaterialDragData.h"

#include <cstring>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

ZTIdentifier MaterialDragAndDropDataKind;

namespace {

void AppendCount(ZTData& out, uint32_t value) { out.Append(&value, 4); }

void AppendTexts(ZTData& out, const std::vector<std::shared_ptr<ZTString>>& texts) {
    AppendCount(out, uint32_t(texts.size()));
    for (const auto& text : texts) {
        if (!text) continue;
        ZTData bytes;
        StringToUTF8(bytes, *text);
        AppendCount(out, uint32_t(bytes.GetSize()));
        out.Append(bytes);
    }
}

struct Reader {
    const uint8_t* bytes;
    uint64_t size;
    uint64_t at = 0;

    uint64_t Left() const { return size - at; }
    uint32_t Count() {
        uint32_t v = 0;
        std::memcpy(&v, bytes + at, 4);
        at += 4;
        return v;
    }
    // Stops at the first round that finds no length: the counts come from another process, and a
    // huge one must not spin through rounds that can read nothing.
    void Texts(std::vector<std::shared_ptr<ZTString>>& out, uint32_t count) {
        for (uint32_t i = 0; i < count && Left() >= 4; ++i) {
            const uint32_t length = Count();
            if (length > Left()) continue;
            auto text = std::make_shared<ZTString>();
            const uint8_t* start = bytes + at;
            at += length;
            if (!IsValidUTF8(start, int32_t(length))) continue;
            try {
                UTF8ToString(*text, start, int32_t(length));
            } catch (const ZTException&) {
                continue;  // a damaged text is left out like a cut one
            }
            out.push_back(text);
        }
    }
};

} // namespace

void ParseMaterialDragData(std::vector<std::shared_ptr<ZTString>>& paths,
                           std::vector<std::shared_ptr<ZTString>>& uuids, const ZTData& data) {
    ParseDragData(paths, uuids, data);
}

void ParseDragData(std::vector<std::shared_ptr<ZTString>>& paths, std::vector<std::shared_ptr<ZTString>>& uuids,
                   const ZTData& data) {
    Reader r{data.GetBytes(), uint64_t(data.GetSize() > 0 ? data.GetSize() : 0)};
    if (r.Left() < 4) return;
    const uint32_t pathCount = r.Count();
    const size_t pathsBefore = paths.size();
    r.Texts(paths, pathCount);
    if (r.Left() >= 4) {
        r.Texts(uuids, r.Count());
    } else if (r.Left() == 0 && pathCount > 0) {
        // A payload of paths alone: pad with empty uuids as far as paths were read.
        for (size_t i = pathsBefore; i < paths.size(); ++i) uuids.push_back(std::make_shared<ZTString>());
    }
}

std::shared_ptr<ZTFreeFormData> MakeMaterialDragData(const std::vector<std::shared_ptr<ZTString>>& paths,
                                                     const std::vector<std::shared_ptr<ZTString>>& uuids) {
    return MakeDragDataOfKind(MaterialDragAndDropDataKind.Get(), paths, uuids);
}

std::shared_ptr<ZTFreeFormData> MakeDragDataOfKind(uint32_t kind, const std::vector<std::shared_ptr<ZTString>>& paths,
                                                   const std::vector<std::shared_ptr<ZTString>>& uuids) {
    auto bytes = std::make_shared<ZTData>();
    AppendTexts(*bytes, paths);
    AppendTexts(*bytes, uuids);
    std::vector<std::shared_ptr<ZTString>> readPaths, readUuids;
    ParseDragData(readPaths, readUuids, *bytes);
    if (readPaths.size() != paths.size() || readUuids.size() != uuids.size()) return nullptr;
    return std::make_shared<ZTFreeFormData>(kind, bytes);
}

void ReadMaterialDragData(std::vector<std::shared_ptr<ZTString>>& paths,
                          std::vector<std::shared_ptr<ZTString>>& uuids, const ZTDropTargetEventParameter& drag) {
    ReadDragDataOfKind(MaterialDragAndDropDataKind.Get(), paths, uuids, drag);
}

void ReadDragDataOfKind(uint32_t kind, std::vector<std::shared_ptr<ZTString>>& paths,
                        std::vector<std::shared_ptr<ZTString>>& uuids, const ZTDropTargetEventParameter& drag) {
    if (!drag.HasFormat(kind)) return;
    ZTData bytes;
    drag.GetData(bytes, kind);
    ParseDragData(paths, uuids, bytes);
}

} // namespace Zantor

