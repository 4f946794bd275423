#include "framework/library/material/LocalCatalogListFile.h"

#include <string>

namespace Zantor {

namespace {

constexpr size_t kHeaderSize = 8;
// Three empty texts: the least an entry takes.
constexpr size_t kLeastEntrySize = 12;

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void AppendBigEndian32(ZTData& out, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.Append(bytes, 4);
}

void AppendText(ZTData& out, const ZTString& text) {
    ZTData utf8;
    StringToUTF8(utf8, text);
    AppendBigEndian32(out, uint32_t(utf8.GetSize()));
    out.Append(utf8);
}

// False at damage; the cursor then means nothing.
bool TakeText(const uint8_t* bytes, size_t size, size_t& at, ZTString& out) {
    if (size - at < 4) return false;
    const uint32_t length = BigEndian32(bytes + at);
    at += 4;
    if (length > size - at) return false;
    try {
        out.Clear();
        UTF8ToString(out, bytes + at, int32_t(length));
    } catch (...) {
        return false;
    }
    at += length;
    return true;
}

} // namespace

int32_t ParseLocalCatalogContentId(const ZTString& text) {
    const std::u16string_view units = text.GetView();
    size_t i = 0;
    const bool negative = !units.empty() && units[0] == u'-';
    if (negative) i = 1;
    uint64_t value = 0;
    for (; i < units.size() && units[i] >= u'0' && units[i] <= u'9'; ++i)
        value = value * 10 + uint64_t(units[i] - u'0');
    if (negative) value = ~value + 1;
    return int32_t(uint32_t(value));
}

int32_t ParseLocalCatalogList(const uint8_t* bytes, size_t size, const LocalCatalogListVisitor& visit) {
    if (!bytes || size < kHeaderSize) return 0;
    uint64_t count = BigEndian32(bytes + 4);
    const uint64_t room = (size - kHeaderSize) / kLeastEntrySize;
    if (count > room) count = room;
    size_t at = kHeaderSize;
    int32_t read = 0;
    ZTString uuid, id, label;
    for (uint64_t n = 0; n < count; ++n) {
        if (!TakeText(bytes, size, at, uuid) || !TakeText(bytes, size, at, id) || !TakeText(bytes, size, at, label))
            break;
        if (visit) visit(uuid, ParseLocalCatalogContentId(id), label);
        ++read;
    }
    return read;
}

void FormatLocalCatalogList(ZTData& out, int32_t count, const LocalCatalogListSource& source) {
    if (count < 0) count = 0;
    AppendBigEndian32(out, 1);
    AppendBigEndian32(out, uint32_t(count));
    for (int32_t index = 0; index < count; ++index) {
        ZTString uuid, label;
        int32_t contentId = 0;
        if (source) source(index, uuid, contentId, label);
        AppendText(out, uuid);
        AppendText(out, ZTString(std::to_string(uint32_t(contentId)).c_str()));
        AppendText(out, label);
    }
}

} // namespace Zantor
