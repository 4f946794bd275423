/*
 * Compares tag items by their text, exactly or with case folded, by passing the item's strings to
 * ZTString::IsEqual; nothing here changes an item.
 */
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

namespace {
constexpr uint32_t kFoldCase = 1;
}

ZTTagCloudItem::~ZTTagCloudItem() = default;
ZTSystemTagCloudItem::~ZTSystemTagCloudItem() = default;
ZTFolderTagCloudItem::~ZTFolderTagCloudItem() = default;

bool ZTTagCloudItem::HasName(const ZTString& text) const { return ZTString::IsEqual(m_name, text); }

bool ZTFolderTagCloudItem::HasTitleNoCase(const ZTString& text) const {
    return ZTString::IsEqual(m_title, text, kFoldCase);
}

bool ZTFolderTagCloudItem::HasPathNoCase(const ZTString& text) const {
    return ZTString::IsEqual(m_path, text, kFoldCase);
}

// Exact comparison: names that differ in case alone are different tags here but the same tag for
// IsSameTagNameNoCase.
bool IsSameTagName(const ZTTagCloudItem& a, const ZTTagCloudItem& b) {
    return ZTString::IsEqual(a.GetName(), b.GetName());
}

bool IsSameTagName(const ZTSystemTagCloudItem& a, const ZTSystemTagCloudItem& b) {
    return ZTString::IsEqual(a.GetName(), b.GetName());
}

bool IsSameTagNameNoCase(const ZTTagCloudItem& a, const ZTTagCloudItem& b) {
    return ZTString::IsEqual(a.GetName(), b.GetName(), kFoldCase);
}

bool IsSameTagNameNoCase(const ZTSystemTagCloudItem& a, const ZTSystemTagCloudItem& b) {
    return ZTString::IsEqual(a.GetName(), b.GetName(), kFoldCase);
}

// Folders in different places can share a title and match here; IsSameFolderTagPathNoCase tells
// them apart.
bool IsSameTagNameNoCase(const ZTFolderTagCloudItem& a, const ZTFolderTagCloudItem& b) {
    return ZTString::IsEqual(a.GetTitle(), b.GetTitle(), kFoldCase);
}

bool IsSameFolderTagPathNoCase(const ZTFolderTagCloudItem& a, const ZTFolderTagCloudItem& b) {
    return ZTString::IsEqual(a.GetPath(), b.GetPath(), kFoldCase);
}

} // namespace Zantor
