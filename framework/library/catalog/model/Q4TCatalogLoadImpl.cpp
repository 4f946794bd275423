#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include <boost/rational.hpp>

#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/library/ZipExtractor.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"

namespace Zantor {

using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

using ElementPtr = std::unique_ptr<Q4TCatalogElement>;

// Catalog documents are small; a larger file is no catalog document.
constexpr int64_t kMostDocumentBytes = int64_t(1) << 30;
// Groups nest a few levels; a document nested deeper is refused before the reader runs out of stack.
constexpr int32_t kMostEntryDepth = 256;

struct DepthGuard {
    explicit DepthGuard(int32_t& depth) : m_depth(depth) {
        if (++m_depth > kMostEntryDepth) {
            --m_depth;
            throw std::length_error("catalog nested too deep");
        }
    }
    ~DepthGuard() { --m_depth; }
    int32_t& m_depth;
};

const DOMElement* FirstElementOf(const DOMNode* node) {
    for (const DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(c);
    return nullptr;
}

const DOMElement* NextElementOf(const DOMElement* element) {
    for (const DOMNode* c = element->getNextSibling(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(c);
    return nullptr;
}

// Iterates the element children of a node in document order.
struct ChildElements {
    const DOMNode* node;
    struct Iterator {
        const DOMElement* at;
        const DOMElement* operator*() const { return at; }
        Iterator& operator++() {
            at = NextElementOf(at);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {FirstElementOf(node)}; }
    Iterator end() const { return {nullptr}; }
};

bool Is(const DOMElement* node, std::u16string_view name) {
    const XMLCh* own = node->getNodeName();
    return own && std::u16string_view(own) == name;
}

ZTString Text(const DOMElement* node) {
    ZTString text;
    GetXmlElementText(node, text);
    return text;
}

ZTString Attribute(const DOMElement* node, const char* name) {
    ZTString value;
    GetXmlAttribute(node, name, value);
    return value;
}

bool HasAttribute(const DOMElement* node, const char16_t* name) { return node->hasAttribute(name); }

// A flag value child: a number sets or clears it, any other text gives the reading default.
uint8_t ReadFlag(const DOMElement* node, uint8_t fallback) {
    bool value = false;
    return GetXmlElementTextBool(node, value) ? uint8_t(value) : fallback;
}

int32_t ReadInt(const DOMElement* node) {
    int value = 0;
    return GetXmlElementTextInt(node, value) ? value : 0;
}

uint8_t ReadModifyFlag(const DOMElement* node, const char* name) {
    return Attribute(node, name).GetView() == std::u16string_view(u"1") ? 1 : 0;
}

void ReadModifyFlags(Q4TCatalogElement& element, const DOMElement* node) {
    element.modifyName = ReadModifyFlag(node, "modify_name");
    element.modifyDescription = ReadModifyFlag(node, "modify_description");
    element.modifyThumbnail = ReadModifyFlag(node, "modify_thumbnail");
    element.modifyInfo = ReadModifyFlag(node, "modify_info");
}

void ReadTool(Q4TCatalogTool& tool, const DOMElement* node) {
    tool.name = Attribute(node, "name");
    tool.company = Attribute(node, "company");
    tool.version = Attribute(node, "version");
}

bool HasChildNamed(const DOMElement* node, std::u16string_view name) {
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, name)) return true;
    return false;
}

// The cloud's size: the integer part of a decimal number; 0 when it is none or leaves 64 bits.
int64_t ReadCloudSize(const DOMElement* node) {
    ZTRational value;
    if (!ParseDecimal(value, Text(node))) return 0;
    return value.numerator() / value.denominator();
}

// Deletes what an extraction left in its folder: the files, then the folders below it, deepest first.
void RemoveExtracted(const ZTStringList& paths, const ZTString& folder) {
    std::vector<ZTString> folders;
    for (const auto& path : paths) {
        if (!path || !IsPathInside(*path, folder)) continue;
        try {
            if (PathExists(*path) && !IsFolder(*path)) DeleteFile(*path);
            for (ZTString at(*path); IsPathInside(at, folder);) {
                folders.push_back(at);
                ZTString up;
                GetParentPath(up, at);
                at = up;
            }
        } catch (...) {
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const ZTString& a, const ZTString& b) { return a.GetLength() > b.GetLength(); });
    for (const ZTString& path : folders) {
        try {
            if (PathExists(path) && IsFolder(path)) RemoveFolder(path);
        } catch (...) {
        }
    }
}

} // namespace

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadFile(const ZTString& path, const ZTString& stopUuid, bool zipped) {
    try {
        if (!zipped) return ReadDocument(path, stopUuid);
        ZTBriefFolder scratch;
        const std::optional<int32_t> unpackSerial = scratch.AddFile(ZTString("unpacked"));
        const std::optional<int32_t> extractSerial = scratch.AddEntry(ZTString("extract"), 1);
        if (!unpackSerial || !extractSerial) return nullptr;
        const ZTString unpacked = *scratch.GetFilePath(*unpackSerial);
        ZTString folder;
        GetParentPath(folder, unpacked);
        AppendPath(folder, ZTString("extract"));
        bool packed = false;
        try {
            packed = UnpackCatalogContainer(path, unpacked);
        } catch (...) {
        }
        ZTStringList extracted;
        try {
            if (!ExtractZipCollect(folder, packed ? unpacked : path, extracted)) extracted.clear();
        } catch (...) {
            extracted.clear();
        }
        if (PathExists(unpacked)) DeleteFile(unpacked);
        const auto document = std::find_if(extracted.begin(), extracted.end(), [](const auto& p) {
            return p && PathExists(*p) && !IsFolder(*p);
        });
        Q4TCatalogElement* root = nullptr;
        if (document != extracted.end()) {
            try {
                root = ReadDocument(**document, stopUuid);
            } catch (...) {
            }
        }
        RemoveExtracted(extracted, folder);
        return root;
    } catch (...) {
        return nullptr;
    }
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadDocument(const ZTString& path, const ZTString& stopUuid) {
    m_depth = 0;
    try {
        std::vector<uint8_t> bytes;
        {
            ZTFileStream file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
            const int64_t size = file.GetSize();
            if (size > kMostDocumentBytes) return nullptr;
            bytes.resize(size_t(size));
            if (size > 0) file.Read(bytes.data(), int32_t(size));
        }
        ZTXmlParser parser;
        std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> document(
            parser.ParseMemory(bytes.data(), bytes.size()), [](xercesc::DOMDocument* d) {
                if (d) d->release();
            });
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (!root) return nullptr;
        if (Q4TCatalogElement* e = ReadArchive(root, stopUuid)) return e;
        if (Q4TCatalogElement* e = ReadCommands(root)) return e;
        if (Q4TCatalogElement* e = ReadInfoList(root)) return e;
        if (Q4TCatalogElement* e = ReadCloudFiles(root)) return e;
        return ReadCloud(root);
    } catch (...) {
        return nullptr;
    }
}

void Q4TCatalogLoadImpl::ReadRegisteredAt(Q4TCatalogElement& element, const DOMElement* node) {
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"qcf_registed_at")) element.registeredAt = Text(child);
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadArchive(const DOMElement* node, const ZTString& stopUuid) {
    if (!Is(node, u"archive")) return nullptr;
    auto archive = std::make_unique<Q4TCatalogArchive>();
    archive->version = Attribute(node, "version");
    ReadRegisteredAt(*archive, node);
    for (const DOMElement* child : ChildElements{node}) {
        if (Is(child, u"version")) {
            if (IsEmpty(archive->version)) archive->version = Text(child);
        } else if (Is(child, u"catalog")) {
            archive->AddChild(ReadCatalog(child, stopUuid));
        } else if (Is(child, u"files")) {
            archive->AddChild(ReadFiles(child));
        }
    }
    return archive.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadFiles(const DOMElement* node) {
    if (!Is(node, u"files")) return nullptr;
    auto files = std::make_unique<Q4TCatalogFiles>();
    ReadRegisteredAt(*files, node);
    for (const DOMElement* child : ChildElements{node}) {
        if (!Is(child, u"file")) continue;
        SCatalogFileEntry entry;
        entry.mime = Attribute(child, "mime");
        entry.encrypt = HasAttribute(child, u"encrypt") ? Attribute(child, "encrypt") : ZTString("false");
        entry.document = Attribute(child, "document");
        if (IsEmpty(entry.document)) entry.document = ZTString("false");
        const bool local = entry.StoresSlashPaths();
        for (const DOMElement* path : ChildElements{child}) {
            if (!Is(path, u"path")) continue;
            ZTString text = Text(path);
            if (local) SlashPathToLocal(text, ZTString(text));
            entry.paths.push_back(text);
        }
        files->entries[Attribute(child, "id")] = std::move(entry);
    }
    return files.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadCatalog(const DOMElement* node, const ZTString& stopUuid) {
    if (!Is(node, u"catalog")) return nullptr;
    auto catalog = std::make_unique<Q4TCatalog>();
    Q4TCatalog& c = *catalog;
    c.ver = Attribute(node, "ver");
    c.uuid = Attribute(node, "uuid");
    ReadModifyFlags(c, node);
    ReadRegisteredAt(c, node);
    bool stopped = false;
    for (const DOMElement* child : ChildElements{node}) {
        if (Is(child, u"content_id")) c.contentId = Text(child);
        else if (Is(child, u"origin_content_id")) c.originContentId = Text(child);
        else if (Is(child, u"url")) c.url = Text(child);
        else if (Is(child, u"type")) c.type = Text(child);
        else if (Is(child, u"user_id")) c.userId = Text(child);
        else if (Is(child, u"readonly")) c.readonly = ReadFlag(child, 0);
        else if (Is(child, u"share_edit_flag")) c.shareEdit = ReadFlag(child, 0);
        else if (Is(child, u"uploadable")) c.uploadable = ReadFlag(child, 1);
        else if (Is(child, u"licensed")) c.licensed = ReadFlag(child, 0);
        else if (Is(child, u"permittool")) c.entryEditionPermitted |= HasChildNamed(child, u"vlmfledge");
        else if (Is(child, u"tool")) ReadTool(c.tool, child);
        else if (Is(child, u"name")) c.name = Text(child);
        else if (Is(child, u"created_date")) c.createdDate = Text(child);
        else if (Is(child, u"modified_date")) c.modifiedDate = Text(child);
        else if (Is(child, u"tags")) c.AddChild(ReadTags(child));
        else if (Is(child, u"region")) c.AddChild(ReadRegion(child));
        else if (Is(child, u"groups")) {
            for (const DOMElement* group : ChildElements{child}) {
                if (stopped || !Is(group, u"group")) continue;
                uint8_t found = 0;
                c.AddChild(ReadGroup(group, found, stopUuid));
                stopped = found != 0;
            }
        } else if (!Is(child, u"data")) {
            ReadEntryPart(c, child);
        }
    }
    return catalog.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadRegion(const DOMElement* node) {
    if (!Is(node, u"region")) return nullptr;
    auto region = std::make_unique<Q4TCatalogRegion>();
    ReadRegisteredAt(*region, node);
    for (const DOMElement* child : ChildElements{node}) {
        if (!Is(child, u"service")) continue;
        SCatalogRegionService service;
        GetXmlAttributeInt(child, "id", service.id);
        service.name = Attribute(child, "name");
        for (const DOMElement* toolNode : ChildElements{child}) {
            if (!Is(toolNode, u"tool")) continue;
            SCatalogRegionTool tool;
            GetXmlAttributeInt(toolNode, "id", tool.id);
            tool.name = Attribute(toolNode, "name");
            service.tools.push_back(std::move(tool));
        }
        region->services.push_back(std::move(service));
    }
    return region.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadTags(const DOMElement* node) {
    if (!Is(node, u"tags")) return nullptr;
    auto tags = std::make_unique<Q4TCatalogTags>();
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"tag")) tags->tags.push_back(Text(child));
    return tags.release();
}

bool Q4TCatalogLoadImpl::ReadEntryPart(Q4TCatalogElement& entry, const DOMElement* child) {
    Q4TCatalogElement* part = nullptr;
    if (Is(child, u"description")) part = ReadDescription(child);
    else if (Is(child, u"dependents")) part = ReadDependents(child);
    else if (Is(child, u"thumbnail")) part = ReadThumbnail(child);
    else if (Is(child, u"data")) part = ReadData(child);
    else if (Is(child, u"metadata")) part = ReadMetaData(child, entry.tag);
    else if (Is(child, u"zeldata")) part = ReadZelData(child);
    else return false;
    entry.AddChild(part);
    return true;
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadEntry(Q4TCatalogEntry* made, const DOMElement* node, uint8_t& found,
                                                 const ZTString& stopUuid) {
    ElementPtr held(made);
    const DepthGuard guard(m_depth);
    Q4TCatalogEntry& e = *made;
    const bool isGroup = dynamic_cast<Q4TCatalogGroup*>(made) != nullptr;
    found = 0;
    e.ver = Attribute(node, "ver");
    e.uuid = Attribute(node, "uuid");
    e.parentUuid = Attribute(node, "parentuuid");
    ReadModifyFlags(e, node);
    ReadRegisteredAt(e, node);
    e.typeVer = ZTString("1.0.0");
    std::vector<ElementPtr> items;
    for (const DOMElement* child : ChildElements{node}) {
        if (Is(child, u"tool")) ReadTool(e.tool, child);
        else if (Is(child, u"user_id")) e.userId = Text(child);
        else if (Is(child, isGroup ? u"group_id" : u"item_id")) e.ServerId() = Text(child);
        else if (Is(child, u"name")) e.name = Text(child);
        else if (Is(child, u"created_date")) e.createdDate = Text(child);
        else if (Is(child, u"modified_date")) e.modifiedDate = Text(child);
        else if (Is(child, u"type")) {
            e.type = Text(child);
            const ZTString ver = Attribute(child, "ver");
            e.typeVer = IsEmpty(ver) ? ZTString("1.0.0") : ver;
        } else if (Is(child, u"required")) e.required = ReadFlag(child, 0);
        else if (Is(child, u"reserveWait")) e.reserveWait = ReadFlag(child, 0);
        else if (Is(child, u"reserveId")) e.reserveId = ReadInt(child);
        else if (Is(child, u"permittool")) e.entryEditionPermitted |= HasChildNamed(child, u"vlmfledge");
        else if (Is(child, u"export")) {
            for (const DOMElement* mark : ChildElements{child}) {
                if (!Is(mark, u"exportable")) continue;
                e.exportable = ReadFlag(mark, 0);
                e.exportPresent = 1;
            }
        } else if (isGroup && Is(child, u"group")) {
            e.AddChild(ReadGroup(child, found, stopUuid));
        } else if (isGroup && Is(child, u"items")) {
            for (const DOMElement* item : ChildElements{child}) {
                if (!Is(item, u"item")) continue;
                items.emplace_back(ReadItem(item, found, stopUuid));
                if (found) break;
            }
        } else {
            ReadEntryPart(e, child);
        }
    }
    for (ElementPtr& item : items) e.AddChild(item.release());
    if (!found && ZTString::IsEqual(e.uuid, stopUuid)) found = 1;
    return held.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadGroup(const DOMElement* node, uint8_t& found, const ZTString& stopUuid) {
    if (!Is(node, u"group")) return nullptr;
    return ReadEntry(new Q4TCatalogGroup, node, found, stopUuid);
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadItem(const DOMElement* node, uint8_t& found, const ZTString& stopUuid) {
    if (!Is(node, u"item")) return nullptr;
    return ReadEntry(new Q4TCatalogItem, node, found, stopUuid);
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadFileRefs(Q4TCatalogFileID* made, const DOMElement* node) {
    ElementPtr held(made);
    ReadRegisteredAt(*made, node);
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"fileref")) made->fileRefs.push_back(Attribute(child, "idref"));
    return held.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadData(const DOMElement* node) {
    return Is(node, u"data") ? ReadFileRefs(new Q4TCatalogData, node) : nullptr;
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadMetaData(const DOMElement* node, const ZTString& ownerTag) {
    if (!Is(node, u"metadata")) return nullptr;
    ElementPtr hooked(owner ? owner->CreateMetaData(node, ownerTag) : nullptr);
    auto* typed = dynamic_cast<Q4TCatalogFileID*>(hooked.get());
    if (typed) {
        hooked.release();
        return ReadFileRefs(typed, node);
    }
    return ReadFileRefs(new Q4TCatalogMetaData, node);
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadZelData(const DOMElement* node) {
    return Is(node, u"zeldata") ? ReadFileRefs(new Q4TCatalogZelData, node) : nullptr;
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadThumbnail(const DOMElement* node) {
    return Is(node, u"thumbnail") ? ReadFileRefs(new Q4TCatalogThumbnail, node) : nullptr;
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadDescription(const DOMElement* node) {
    return Is(node, u"description") ? ReadFileRefs(new Q4TCatalogDescription, node) : nullptr;
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadDependents(const DOMElement* node) {
    if (!Is(node, u"dependents")) return nullptr;
    auto dependents = std::make_unique<Q4TCatalogDependents>();
    ReadRegisteredAt(*dependents, node);
    for (const DOMElement* child : ChildElements{node}) {
        if (!Is(child, u"dependent") || Attribute(child, "type").GetView() != std::u16string_view(u"item")) continue;
        const bool second = Attribute(child, "list").GetView() == std::u16string_view(u"second");
        (second ? dependents->secondDependents : dependents->firstDependents).push_back(Text(child));
    }
    return dependents.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadInfoList(const DOMElement* node) {
    if (!Is(node, u"infolist")) return nullptr;
    auto list = std::make_unique<Q4TCatalogInfoList>();
    for (const DOMElement* child : ChildElements{node}) {
        if (Is(child, u"version")) list->version = Text(child);
        else if (Is(child, u"info")) list->AddChild(ReadInfo(child));
    }
    return list.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadInfo(const DOMElement* node) {
    if (!Is(node, u"info")) return nullptr;
    auto info = std::make_unique<Q4TCatalogInfo>();
    info->uuid = Attribute(node, "uuid");
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"datalist")) info->AddChild(ReadDataList(child));
    return info.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadDataList(const DOMElement* node) {
    if (!Is(node, u"datalist")) return nullptr;
    auto list = std::make_unique<Q4TCatalogDataList>();
    list->key = Attribute(node, "key");
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"data")) list->values.push_back(Text(child));
    return list.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadCommands(const DOMElement* node) {
    if (!Is(node, u"commands")) return nullptr;
    auto commands = std::make_unique<Q4TCatalogCommands>();
    ReadRegisteredAt(*commands, node);
    for (const DOMElement* child : ChildElements{node}) {
        if (Is(child, u"add_group")) commands->AddChild(ReadAddGroup(child));
        else if (Is(child, u"add_item")) commands->AddChild(ReadAddItem(child));
        else if (Is(child, u"files")) commands->AddChild(ReadFiles(child));
    }
    return commands.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadAddGroup(const DOMElement* node) {
    if (!Is(node, u"add_group")) return nullptr;
    auto command = std::make_unique<Q4TCatalogAddGroup>();
    command->uuid = Attribute(node, "uuid");
    ReadRegisteredAt(*command, node);
    uint8_t found = 0;
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"group")) command->AddChild(ReadGroup(child, found, ZTString()));
    return command.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadAddItem(const DOMElement* node) {
    if (!Is(node, u"add_item")) return nullptr;
    auto command = std::make_unique<Q4TCatalogAddItem>();
    command->uuid = Attribute(node, "uuid");
    ReadRegisteredAt(*command, node);
    uint8_t found = 0;
    for (const DOMElement* child : ChildElements{node})
        if (Is(child, u"item")) command->AddChild(ReadItem(child, found, ZTString()));
    return command.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadCloudFiles(const DOMElement* node) {
    if (!Is(node, u"files")) return nullptr;
    auto files = std::make_unique<Q4TCatalogCloudFiles>();
    for (const DOMElement* child : ChildElements{node}) {
        if (Is(child, u"version")) {
            files->version = Text(child);
            continue;
        }
        if (!Is(child, u"file")) continue;
        const ZTString text = Text(child);
        if (IsEmpty(text)) continue;
        ZTString path;
        SlashPathToLocal(path, text);
        SCatalogCloudFileEntry entry;
        entry.serverDate = Attribute(child, "serverdate");
        entry.localDate = Attribute(child, "localdate");
        entry.hash = Attribute(child, "hash");
        entry.versionId = Attribute(child, "versionId");
        files->entries.emplace(path, std::move(entry));
    }
    return files.release();
}

Q4TCatalogElement* Q4TCatalogLoadImpl::ReadCloud(const DOMElement* node) {
    if (!Is(node, u"cloud")) return nullptr;
    auto cloud = std::make_unique<Q4TCatalogCloud>();
    Q4TCatalogCloud& c = *cloud;
    const struct {
        const char16_t* name;
        ZTString Q4TCatalogCloud::*field;
    } texts[] = {
        {u"version", &Q4TCatalogCloud::version},         {u"name", &Q4TCatalogCloud::name},
        {u"cloudcontentid", &Q4TCatalogCloud::cloudContentId}, {u"revision", &Q4TCatalogCloud::revision},
        {u"key", &Q4TCatalogCloud::key},                 {u"contenttype", &Q4TCatalogCloud::contentType},
        {u"contentsubtype", &Q4TCatalogCloud::contentSubtype}, {u"thumbnailurl", &Q4TCatalogCloud::thumbnailUrl},
        {u"subpath", &Q4TCatalogCloud::subPath},         {u"basePath", &Q4TCatalogCloud::basePath},
        {u"owner", &Q4TCatalogCloud::owner},             {u"acl", &Q4TCatalogCloud::acl},
        {u"createdat", &Q4TCatalogCloud::createdAt},     {u"updatedat", &Q4TCatalogCloud::updatedAt},
        {u"dataVersion", &Q4TCatalogCloud::dataVersion},
    };
    for (const DOMElement* child : ChildElements{node}) {
        bool done = false;
        for (const auto& text : texts) {
            if (!done && Is(child, text.name)) {
                c.*text.field = Text(child);
                done = true;
            }
        }
        if (done) continue;
        // A cloud flag is set unless its text is exactly "0".
        const bool notZero = Text(child).GetView() != std::u16string_view(u"0");
        if (Is(child, u"size")) c.size = ReadCloudSize(child);
        else if (Is(child, u"permit")) c.permit = notZero;
        else if (Is(child, u"husk")) c.husk = notZero;
        else if (Is(child, u"ownerhistory")) {
            c.ownerHistory.clear();
            for (const DOMElement* entry : ChildElements{child})
                if (Is(entry, u"owner")) c.ownerHistory.push_back(Text(entry));
        }
    }
    return cloud.release();
}

} // namespace Zantor
