#pragma once
// The catalog documents of a package folder in memory: one element class per XML element, each carrying
// its values as typed fields and owning its children. Fields are plain members: the catalog code reads
// and edits them directly.
#include <cstdint>
#include <map>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class Q4TCatalogVisitor;

// Orders map keys unit by unit with case, as the documents list them.
struct Q4TStringLess {
    bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::Compare(a, b) < 0; }
};

using Q4TStringVector = std::vector<ZTString>;

class Q4TCatalogElement {
public:
    virtual ~Q4TCatalogElement();
    Q4TCatalogElement& operator=(const Q4TCatalogElement&) = delete;

    // Deep copy without parent.
    virtual Q4TCatalogElement* Clone() const;
    virtual Q4TCatalogElement* CloneAlone() const;
    // Children tagged "group" or "item" are left out; the others are copied deeply.
    virtual Q4TCatalogElement* CloneWithoutGroupsAndItems() const;
    // A new element of the same class with the class's own fields only.
    virtual Q4TCatalogElement* CopyOwnData() const = 0;

    // Takes ownership; null is ignored.
    void AddChild(Q4TCatalogElement* child);
    // Hands the child back to the caller; nothing when it is not a child.
    void DetachChild(Q4TCatalogElement* child);
    // Destroys the child with its subtree; nothing when it is not a child.
    void DeleteChild(Q4TCatalogElement* child);
    Q4TCatalogElement* FindChildByTag(const ZTString& tag) const;
    // The uuid of a catalog, group or item; null for every other element. Searches by uuid ask it of
    // every element they pass, so it costs one call.
    virtual const ZTString* OwnUuid() const { return nullptr; }

    std::vector<Q4TCatalogElement*> children;
    Q4TCatalogElement* parent = nullptr;
    ZTString registeredAt;
    const ZTString tag;
    uint8_t modifyName = 0;
    uint8_t modifyDescription = 0;
    uint8_t modifyThumbnail = 0;
    uint8_t modifyInfo = 0;
    // Set from a page's switch text; never stored.
    uint8_t overrideValue = 0;
    uint8_t overrideMarked = 0;
    ZTString serial;

protected:
    explicit Q4TCatalogElement(const char* elementTag) : tag(elementTag) {}
    // The copy of a class's own fields: the base part starts empty.
    Q4TCatalogElement(const Q4TCatalogElement& other) : tag(other.tag) {}

private:
    Q4TCatalogElement* CloneWith(bool withChildren, bool withGroupsAndItems) const;
};

// Supplies CopyOwnData from the class's copy constructor.
template <class T, class Base = Q4TCatalogElement>
class Q4TCatalogElementOf : public Base {
public:
    using Base::Base;
    Q4TCatalogElement* CopyOwnData() const override { return new T(static_cast<const T&>(*this)); }
};

// The application that made a catalog, group or item.
class Q4TCatalogTool {
public:
    virtual ~Q4TCatalogTool() = default;
    ZTString name;
    ZTString company;
    ZTString version;
};

class Q4TCatalogArchive : public Q4TCatalogElementOf<Q4TCatalogArchive> {
public:
    Q4TCatalogArchive() : Q4TCatalogElementOf("archive") {}
    ZTString version;
};

class Q4TCatalog : public Q4TCatalogElementOf<Q4TCatalog> {
public:
    Q4TCatalog() : Q4TCatalogElementOf("catalog") {}
    const ZTString* OwnUuid() const override { return &uuid; }
    ZTString ver;
    ZTString uuid;
    ZTString contentId;
    ZTString originContentId;
    ZTString url;
    ZTString userId;
    Q4TCatalogTool tool;
    ZTString type;
    uint8_t readonly = 0;
    uint8_t uploadable = 1;
    ZTString name;
    uint8_t licensed = 0;
    uint8_t entryEditionPermitted = 0;
    uint8_t shareEdit = 0;
    ZTString createdDate;
    ZTString modifiedDate;
};

// The fields groups and items share; the server id is the group's groupId or the item's itemId.
class Q4TCatalogEntry : public Q4TCatalogElement {
public:
    ZTString ver;
    ZTString typeVer;
    ZTString uuid;
    ZTString parentUuid;
    ZTString name;
    ZTString userId;
    ZTString type;
    Q4TCatalogTool tool;
    uint8_t required = 0;
    uint8_t entryEditionPermitted = 0;
    int32_t reserveId = 0;
    uint8_t reserveWait = 0;
    uint8_t exportable = 0;
    uint8_t exportPresent = 0;
    ZTString createdDate;
    ZTString modifiedDate;

    const ZTString* OwnUuid() const override { return &uuid; }
    virtual ZTString& ServerId() = 0;
    const ZTString& ServerId() const { return const_cast<Q4TCatalogEntry*>(this)->ServerId(); }

protected:
    using Q4TCatalogElement::Q4TCatalogElement;
};

class Q4TCatalogGroup : public Q4TCatalogElementOf<Q4TCatalogGroup, Q4TCatalogEntry> {
public:
    Q4TCatalogGroup() : Q4TCatalogElementOf("group") {}
    ZTString groupId;
    ZTString& ServerId() override { return groupId; }
};

class Q4TCatalogItem : public Q4TCatalogElementOf<Q4TCatalogItem, Q4TCatalogEntry> {
public:
    Q4TCatalogItem() : Q4TCatalogElementOf("item") {}
    ZTString itemId;
    ZTString& ServerId() override { return itemId; }
};

// Elements that name entries of the archive's "files" element by id.
class Q4TCatalogFileID : public Q4TCatalogElement {
public:
    Q4TStringVector fileRefs;
    void RemoveFileRef(const ZTString& id);

protected:
    using Q4TCatalogElement::Q4TCatalogElement;
};

class Q4TCatalogThumbnail : public Q4TCatalogElementOf<Q4TCatalogThumbnail, Q4TCatalogFileID> {
public:
    Q4TCatalogThumbnail() : Q4TCatalogElementOf("thumbnail") {}
};

class Q4TCatalogDescription : public Q4TCatalogElementOf<Q4TCatalogDescription, Q4TCatalogFileID> {
public:
    Q4TCatalogDescription() : Q4TCatalogElementOf("description") {}
};

class Q4TCatalogMetaData : public Q4TCatalogElementOf<Q4TCatalogMetaData, Q4TCatalogFileID> {
public:
    Q4TCatalogMetaData() : Q4TCatalogElementOf("metadata") {}
};

class Q4TCatalogZelData : public Q4TCatalogElementOf<Q4TCatalogZelData, Q4TCatalogFileID> {
public:
    Q4TCatalogZelData() : Q4TCatalogElementOf("zeldata") {}
};

class Q4TCatalogData : public Q4TCatalogElementOf<Q4TCatalogData, Q4TCatalogFileID> {
public:
    Q4TCatalogData() : Q4TCatalogElementOf("data") {}
};

struct SCatalogFileEntry {
    ZTString mime;
    ZTString encrypt;
    ZTString document;
    Q4TStringVector paths;

    // Whether the paths are stored in slash form and held in local form: all but a document's ("true").
    // Writers and readers of every store follow this one rule, so that a path reads back as it was held.
    bool StoresSlashPaths() const;
};

class Q4TCatalogFiles : public Q4TCatalogElementOf<Q4TCatalogFiles> {
public:
    Q4TCatalogFiles() : Q4TCatalogElementOf("files") {}
    std::map<ZTString, SCatalogFileEntry, Q4TStringLess> entries;
    // Erases the record of exactly that id; nothing when there is none.
    void RemoveFile(const ZTString& id) { entries.erase(id); }
};

class Q4TCatalogTags : public Q4TCatalogElementOf<Q4TCatalogTags> {
public:
    Q4TCatalogTags() : Q4TCatalogElementOf("tags") {}
    Q4TStringVector tags;
};

class Q4TCatalogDependents : public Q4TCatalogElementOf<Q4TCatalogDependents> {
public:
    Q4TCatalogDependents() : Q4TCatalogElementOf("dependents") {}
    Q4TStringVector firstDependents;
    Q4TStringVector secondDependents;
};

struct SCatalogRegionTool {
    int32_t id = 0;
    ZTString name;
};

struct SCatalogRegionService {
    int32_t id = 0;
    ZTString name;
    std::vector<SCatalogRegionTool> tools;
};

class Q4TCatalogRegion : public Q4TCatalogElementOf<Q4TCatalogRegion> {
public:
    Q4TCatalogRegion() : Q4TCatalogElementOf("region") {}
    std::vector<SCatalogRegionService> services;
};

class Q4TCatalogInfoList : public Q4TCatalogElementOf<Q4TCatalogInfoList> {
public:
    Q4TCatalogInfoList() : Q4TCatalogElementOf("infolist") {}
    ZTString version;
    class Q4TCatalogInfo* FindInfo(const ZTString& uuid) const;
};

class Q4TCatalogInfo : public Q4TCatalogElementOf<Q4TCatalogInfo> {
public:
    Q4TCatalogInfo() : Q4TCatalogElementOf("info") {}
    ZTString uuid;
    class Q4TCatalogDataList* FindDataList(const ZTString& key) const;
};

class Q4TCatalogDataList : public Q4TCatalogElementOf<Q4TCatalogDataList> {
public:
    Q4TCatalogDataList() : Q4TCatalogElementOf("datalist") {}
    ZTString key;
    Q4TStringVector values;
};

class Q4TCatalogCommands : public Q4TCatalogElementOf<Q4TCatalogCommands> {
public:
    Q4TCatalogCommands() : Q4TCatalogElementOf("commands") {}
};

class Q4TCatalogAddGroup : public Q4TCatalogElementOf<Q4TCatalogAddGroup> {
public:
    Q4TCatalogAddGroup() : Q4TCatalogElementOf("add_group") {}
    ZTString uuid;
};

class Q4TCatalogAddItem : public Q4TCatalogElementOf<Q4TCatalogAddItem> {
public:
    Q4TCatalogAddItem() : Q4TCatalogElementOf("add_item") {}
    ZTString uuid;
};

class Q4TCatalogModifyName : public Q4TCatalogElementOf<Q4TCatalogModifyName> {
public:
    Q4TCatalogModifyName() : Q4TCatalogElementOf("modify_name") {}
    ZTString uuid;
    ZTString name;
};

class Q4TCatalogModifyThumbnail : public Q4TCatalogElementOf<Q4TCatalogModifyThumbnail> {
public:
    Q4TCatalogModifyThumbnail() : Q4TCatalogElementOf("modify_thumbnail") {}
    ZTString uuid;
};

class Q4TCatalogModifyDescription : public Q4TCatalogElementOf<Q4TCatalogModifyDescription> {
public:
    Q4TCatalogModifyDescription() : Q4TCatalogElementOf("modify_description") {}
    ZTString uuid;
};

class Q4TCatalogModifyInfo : public Q4TCatalogElementOf<Q4TCatalogModifyInfo> {
public:
    Q4TCatalogModifyInfo() : Q4TCatalogElementOf("update_info") {}
    Q4TStringVector uuids;
};

class Q4TCatalogModifyVersion : public Q4TCatalogElementOf<Q4TCatalogModifyVersion> {
public:
    Q4TCatalogModifyVersion() : Q4TCatalogElementOf("update_version") {}
    ZTString version;
};

class Q4TCatalogCloud : public Q4TCatalogElementOf<Q4TCatalogCloud> {
public:
    Q4TCatalogCloud() : Q4TCatalogElementOf("cloud") {}
    ZTString version;
    ZTString name;
    ZTString cloudContentId;
    ZTString revision;
    ZTString key;
    ZTString contentType;
    ZTString contentSubtype;
    ZTString thumbnailUrl;
    int64_t size = 0;
    uint8_t permit = 0;
    int32_t husk = 1;
    ZTString owner;
    ZTString acl;
    ZTString createdAt;
    ZTString updatedAt;
    ZTString dataVersion;
    ZTString subPath;
    ZTString basePath;
    Q4TStringVector ownerHistory;

    void GetOwnerHistory(Q4TStringVector& list) const { list = ownerHistory; }
    void SetOwnerHistory(const Q4TStringVector& list) { ownerHistory = list; }
};

struct SCatalogCloudFileEntry {
    ZTString serverDate;
    ZTString localDate;
    ZTString hash;
    ZTString versionId;
};

class Q4TCatalogCloudFiles : public Q4TCatalogElementOf<Q4TCatalogCloudFiles> {
public:
    Q4TCatalogCloudFiles() : Q4TCatalogElementOf("files") {}
    ZTString version;
    std::map<ZTString, SCatalogCloudFileEntry, Q4TStringLess> entries;
};

// Walks a tree by element class; Visit(Q4TCatalogElement&) dispatches to the class's own overload.
class Q4TCatalogVisitor {
public:
    virtual void Visit(Q4TCatalogCloud&) = 0;
    virtual void Visit(Q4TCatalogCloudFiles&) = 0;
    virtual void Visit(Q4TCatalogCommands&) = 0;
    virtual void Visit(Q4TCatalogAddGroup&) = 0;
    virtual void Visit(Q4TCatalogAddItem&) = 0;
    virtual void Visit(Q4TCatalogModifyInfo&) = 0;
    virtual void Visit(Q4TCatalogModifyDescription&) = 0;
    virtual void Visit(Q4TCatalogModifyThumbnail&) = 0;
    virtual void Visit(Q4TCatalogModifyName&) = 0;
    virtual void Visit(Q4TCatalogModifyVersion&) = 0;
    virtual void Visit(Q4TCatalogDataList&) = 0;
    virtual void Visit(Q4TCatalogInfo&) = 0;
    virtual void Visit(Q4TCatalogInfoList&) = 0;
    virtual void Visit(Q4TCatalogDescription&) = 0;
    virtual void Visit(Q4TCatalogThumbnail&) = 0;
    virtual void Visit(Q4TCatalogDependents&) = 0;
    virtual void Visit(Q4TCatalogData&) = 0;
    virtual void Visit(Q4TCatalogZelData&) = 0;
    virtual void Visit(Q4TCatalogMetaData&) = 0;
    virtual void Visit(Q4TCatalogItem&) = 0;
    virtual void Visit(Q4TCatalogGroup&) = 0;
    virtual void Visit(Q4TCatalogTags&) = 0;
    virtual void Visit(Q4TCatalogRegion&) = 0;
    virtual void Visit(Q4TCatalog&) = 0;
    virtual void Visit(Q4TCatalogFiles&) = 0;
    virtual void Visit(Q4TCatalogArchive&) = 0;
    // An element of no listed class is passed over.
    virtual void Visit(Q4TCatalogElement& element);
    virtual ~Q4TCatalogVisitor() = default;
};

} // namespace Zantor
