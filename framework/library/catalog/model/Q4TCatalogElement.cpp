#include "framework/library/catalog/model/Q4TCatalogElement.h"

#include <algorithm>
#include <memory>

namespace Zantor {

namespace {

bool IsGroupOrItemTag(const ZTString& tag) {
    return tag.GetView() == std::u16string_view(u"group") || tag.GetView() == std::u16string_view(u"item");
}

} // namespace

bool SCatalogFileEntry::StoresSlashPaths() const { return document.GetView() != std::u16string_view(u"true"); }

Q4TCatalogElement::~Q4TCatalogElement() {
    while (!children.empty()) {
        Q4TCatalogElement* last = children.back();
        children.pop_back();
        delete last;
    }
}

Q4TCatalogElement* Q4TCatalogElement::CloneWith(bool withChildren, bool withGroupsAndItems) const {
    std::unique_ptr<Q4TCatalogElement> copy(CopyOwnData());
    copy->registeredAt = registeredAt;
    copy->modifyName = modifyName;
    copy->modifyDescription = modifyDescription;
    copy->modifyThumbnail = modifyThumbnail;
    copy->modifyInfo = modifyInfo;
    copy->overrideValue = overrideValue;
    copy->overrideMarked = overrideMarked;
    copy->serial = serial;
    if (withChildren) {
        for (const Q4TCatalogElement* child : children) {
            if (!child || (!withGroupsAndItems && IsGroupOrItemTag(child->tag))) continue;
            copy->AddChild(child->Clone());
        }
    }
    return copy.release();
}

Q4TCatalogElement* Q4TCatalogElement::Clone() const { return CloneWith(true, true); }

Q4TCatalogElement* Q4TCatalogElement::CloneAlone() const { return CloneWith(false, false); }

Q4TCatalogElement* Q4TCatalogElement::CloneWithoutGroupsAndItems() const { return CloneWith(true, false); }

void Q4TCatalogElement::AddChild(Q4TCatalogElement* child) {
    if (!child) return;
    std::unique_ptr<Q4TCatalogElement> held(child);
    children.push_back(child);
    held.release();
    child->parent = this;
}

void Q4TCatalogElement::DetachChild(Q4TCatalogElement* child) {
    const auto at = std::find(children.begin(), children.end(), child);
    if (!child || at == children.end()) return;
    children.erase(at);
    child->parent = nullptr;
}

void Q4TCatalogElement::DeleteChild(Q4TCatalogElement* child) {
    const auto at = std::find(children.begin(), children.end(), child);
    if (!child || at == children.end()) return;
    children.erase(at);
    delete child;
}

Q4TCatalogElement* Q4TCatalogElement::FindChildByTag(const ZTString& wanted) const {
    for (Q4TCatalogElement* child : children)
        if (child && ZTString::IsEqual(child->tag, wanted)) return child;
    return nullptr;
}

void Q4TCatalogFileID::RemoveFileRef(const ZTString& id) {
    const auto at = std::find_if(fileRefs.begin(), fileRefs.end(),
                                 [&](const ZTString& ref) { return ZTString::IsEqual(ref, id); });
    if (at != fileRefs.end()) fileRefs.erase(at);
}

Q4TCatalogInfo* Q4TCatalogInfoList::FindInfo(const ZTString& wanted) const {
    for (Q4TCatalogElement* child : children) {
        auto* info = dynamic_cast<Q4TCatalogInfo*>(child);
        if (info && ZTString::IsEqual(info->uuid, wanted)) return info;
    }
    return nullptr;
}

Q4TCatalogDataList* Q4TCatalogInfo::FindDataList(const ZTString& wanted) const {
    for (Q4TCatalogElement* child : children) {
        auto* list = dynamic_cast<Q4TCatalogDataList*>(child);
        if (list && ZTString::IsEqual(list->key, wanted)) return list;
    }
    return nullptr;
}

void Q4TCatalogVisitor::Visit(Q4TCatalogElement& element) {
    // A subclass that a file's metadata hook makes is visited as its listed base.
    if (auto* e = dynamic_cast<Q4TCatalogCloud*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogCloudFiles*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogCommands*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogAddGroup*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogAddItem*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogModifyInfo*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogModifyDescription*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogModifyThumbnail*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogModifyName*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogModifyVersion*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogDataList*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogInfo*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogInfoList*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogDescription*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogThumbnail*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogDependents*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogData*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogZelData*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogMetaData*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogItem*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogGroup*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogTags*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogRegion*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalog*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogFiles*>(&element)) return Visit(*e);
    if (auto* e = dynamic_cast<Q4TCatalogArchive*>(&element)) return Visit(*e);
}

} // namespace Zantor
