// Splitting text into lists of shared strings and joining them back.
#include <limits>
#include <new>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

void ZTString::Split(ZTStringList& list, const ZTString& text, const ZTString& separator, uint32_t flags) {
    // Own copies: text or separator may be held by the list that is emptied now.
    const ZTString whole(text);
    const ZTString sep(separator);
    list.clear();
    SRange range{0, whole.m_length};
    SRange hit;
    while (Find(hit, whole, range, sep, flags)) {
        list.push_back(std::make_shared<ZTString>(whole, SRange{range.start, hit.start - range.start}));
        range.start = hit.start + hit.length;
        range.length = whole.m_length - range.start;
    }
    list.push_back(std::make_shared<ZTString>(whole, range));
}

void ZTString::Join(ZTString& out, const ZTStringList& list, const ZTString& separator) {
    if (list.empty()) {
        out.Clear();
        return;
    }
    int64_t total = int64_t(list.size() - 1) * separator.m_length;
    for (const auto& piece : list)
        if (piece) total += piece->m_length;
    // Built aside: out may be one of the pieces or the separator.
    ZTString joined;
    if (total + 1 > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    joined.Reserve(static_cast<int32_t>(total + 1));
    bool first = true;
    for (const auto& piece : list) {
        if (!first) joined.AppendUnits(separator.GetBuffer(), separator.m_length);
        first = false;
        if (piece) joined.AppendUnits(piece->GetBuffer(), piece->m_length);
    }
    out = std::move(joined);
}

} // namespace Zantor
