/*
 * Builds an XML document from a tree of catalog elements and puts it on disk as a plain file, a
 * zip or a packed container. SaveToFile drives the work: WriteDocument visits the root element,
 * whose Visit overload opens the document, and the child visitors append below it. They share
 * currentNode, the element now being filled, where null means that no document is open. A visitor
 * that moves currentNode down has to put it back before returning, or later siblings land in the
 * wrong place. Finished output goes to a side file first and replaces its target only on Commit,
 * after an optional callback has agreed.
 */
#include "framework/library/catalog/model/Q4TCatalogSaveImpl.h"

#include <xercesc/dom/DOM.hpp>

#include <optional>
#include <string>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/ZipWriter.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"

namespace Zantor {

using xercesc::DOMDocument;
using xercesc::DOMElement;

namespace {

// The moment a side file is complete and its target not yet replaced.
void RunSideFileStep(const ZTString& target) {
    // The step name is the target's file name plus a suffix, so a target named a.xml reports
    // "a.xml written". The byte count is passed explicitly, so the UTF-8 buffer needs no
    // terminator.
    ZTString name;
    GetFileName(name, target);
    ZTData utf8;
    StringToUTF8(utf8, name);
    const std::string step = std::string(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize())) +
                             " written";
    RunCatalogSaveStep(step.c_str());
}

// The parent's document creates and owns the new element, so the returned pointer is borrowed and
// dies when that document is released. Appending at the end makes call order the order in the
// file.
DOMElement* AppendElement(DOMElement* parent, const char16_t* name) {
    DOMElement* element = parent->getOwnerDocument()->createElement(name);
    parent->appendChild(element);
    return element;
}

void AppendValue(DOMElement* parent, const char16_t* name, const ZTString& text) {
    SetXmlElementText(AppendElement(parent, name), text);
}

// An empty text leaves the element out altogether, whereas AppendValue writes an empty element.
void AppendValueIfAny(DOMElement* parent, const char16_t* name, const ZTString& text) {
    if (!IsEmpty(text)) AppendValue(parent, name, text);
}

void AppendFlag(DOMElement* parent, const char16_t* name, bool flag) {
    SetXmlElementTextBool(AppendElement(parent, name), flag);
}

// A wrapper holding "1" in its one value child: how permissions and the export mark are written.
void AppendMark(DOMElement* parent, const char16_t* wrapper, const char16_t* name) {
    AppendValue(AppendElement(parent, wrapper), name, ZTString("1"));
}

// Only the exact value 1 counts as true here; a 2, for instance, is written as false. The other
// flags in this writer are tested against zero instead.
void SetModifyAttributes(DOMElement* node, const Q4TCatalogElement& element) {
    SetXmlAttributeBool(node, "modify_name", element.modifyName == 1);
    SetXmlAttributeBool(node, "modify_description", element.modifyDescription == 1);
    SetXmlAttributeBool(node, "modify_thumbnail", element.modifyThumbnail == 1);
    SetXmlAttributeBool(node, "modify_info", element.modifyInfo == 1);
}

void AppendTool(DOMElement* parent, const Q4TCatalogTool& tool) {
    DOMElement* node = AppendElement(parent, u"tool");
    SetXmlAttribute(node, "name", tool.name);
    SetXmlAttribute(node, "company", tool.company);
    SetXmlAttribute(node, "version", tool.version);
}

bool IsNamed(const DOMElement* node, std::u16string_view name) {
    // The null test comes first because a string view must not be built from a null pointer.
    const XMLCh* own = node->getNodeName();
    return own && std::u16string_view(own) == name;
}

bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }

} // namespace

// Returns the root element rather than the document; callers reach the document, and release it,
// through getOwnerDocument. The result is null when XML cannot be initialized or no DOM
// implementation is found. The version is the root's first child, and an empty one is replaced by
// the current catalog version.
DOMElement* CreateCatalogDocument(const ZTString& rootName, const ZTString& version) {
    if (!InitializeXml()) return nullptr;
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (!implementation) return nullptr;
    DOMDocument* document = implementation->createDocument(nullptr, rootName.GetBuffer(), nullptr);
    DOMElement* root = document->getDocumentElement();
    // Until the root is returned nobody else can reach the document, so a throw while the version
    // is added has to release it here.
    try {
        AppendValue(root, u"version", IsEmpty(version) ? GetCurrentCatalogVersion() : version);
    } catch (...) {
        document->release();
        throw;
    }
    return root;
}

// Moves currentNode into a new child and returns the node it left, which the caller stores back
// when done. There is no restore on a throw; WriteDocument's handler resets the state in that
// case.
DOMElement* Q4TCatalogSaveImpl::Enter(const char16_t* name) {
    DOMElement* saved = currentNode;
    currentNode = AppendElement(currentNode, name);
    return saved;
}

// False has two meanings, and root visitors simply return on both. Inside an open document
// currentNode stays as it was and the nested root is skipped with its children. After a failed
// creation currentNode stays null, which WriteDocument reports as failure. On success currentNode
// is left on the root on purpose, since WriteDocument finds the document through it.
bool Q4TCatalogSaveImpl::OpenDocument(const char16_t* rootName, const ZTString& version) {
    // A root met inside an open document is no document of its own.
    if (currentNode) return false;
    currentNode = CreateCatalogDocument(ZTString(std::u16string_view(rootName)), version);
    return currentNode != nullptr;
}

// Keeps the order of the child list and skips null entries.
void Q4TCatalogSaveImpl::WriteChildren(Q4TCatalogElement& element) {
    for (Q4TCatalogElement* child : element.children)
        if (child) Visit(*child);
}

// The cast yields null both for a null child and for one of another type, so both are passed over.
// Calling this once per type fixes the output order whatever the list order: a catalog whose
// children are a group and then tags still writes the tags first. A child type that a visitor
// never asks for is not written.
template <class T>
void Q4TCatalogSaveImpl::WriteChildrenOf(Q4TCatalogElement& element) {
    for (Q4TCatalogElement* child : element.children)
        if (auto* typed = dynamic_cast<T*>(child)) Visit(*typed);
}

void Q4TCatalogSaveImpl::WriteRegisteredAt(DOMElement* node, const Q4TCatalogElement& element) {
    if (!IsEmpty(element.registeredAt)) AppendValue(node, u"qcf_registed_at", element.registeredAt);
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogArchive& archive) {
    if (!OpenDocument(u"archive", archive.version)) return;
    WriteRegisteredAt(currentNode, archive);
    WriteChildren(archive);
}

// Children other than Q4TCatalogInfo are left out here, unlike in the archive and commands roots,
// which visit whatever they hold.
void Q4TCatalogSaveImpl::Visit(Q4TCatalogInfoList& list) {
    if (!OpenDocument(u"infolist", list.version)) return;
    WriteChildrenOf<Q4TCatalogInfo>(list);
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogCommands& commands) {
    if (!OpenDocument(u"commands", ZTString())) return;
    WriteChildren(commands);
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogCloudFiles& files) {
    if (!OpenDocument(u"files", files.version)) return;
    // The map key is the local path; it becomes the element's text with slashes as separators,
    // while the entry's fields become attributes.
    for (const auto& [path, entry] : files.entries) {
        DOMElement* node = AppendElement(currentNode, u"file");
        SetXmlAttribute(node, "serverdate", entry.serverDate);
        SetXmlAttribute(node, "localdate", entry.localDate);
        SetXmlAttribute(node, "hash", entry.hash);
        SetXmlAttribute(node, "versionId", entry.versionId);
        ZTString slashed;
        LocalPathToSlash(slashed, path);
        SetXmlElementText(node, slashed);
    }
}

// Empty texts are still written as empty elements here, in contrast to the optional values of
// catalogs and entries.
void Q4TCatalogSaveImpl::Visit(Q4TCatalogCloud& cloud) {
    if (!OpenDocument(u"cloud", cloud.version)) return;
    DOMElement* root = currentNode;
    AppendValue(root, u"name", cloud.name);
    AppendValue(root, u"cloudcontentid", cloud.cloudContentId);
    AppendValue(root, u"revision", cloud.revision);
    AppendValue(root, u"key", cloud.key);
    AppendValue(root, u"contenttype", cloud.contentType);
    AppendValue(root, u"contentsubtype", cloud.contentSubtype);
    AppendValue(root, u"thumbnailurl", cloud.thumbnailUrl);
    AppendValue(root, u"subpath", cloud.subPath);
    AppendValue(root, u"basePath", cloud.basePath);
    // The full decimal: sizes of 2 GiB and more stay whole.
    SetXmlElementText(AppendElement(root, u"size"), ZTString(std::to_string(cloud.size).c_str()));
    AppendFlag(root, u"permit", cloud.permit != 0);
    AppendFlag(root, u"husk", cloud.husk != 0);
    AppendValue(root, u"owner", cloud.owner);
    AppendValue(root, u"acl", cloud.acl);
    AppendValue(root, u"createdat", cloud.createdAt);
    AppendValue(root, u"updatedat", cloud.updatedAt);
    AppendValue(root, u"dataVersion", cloud.dataVersion);
    // The wrapper is written even without past owners. Its children share the tag "owner" with the
    // root's own value, so only the parent tells them apart.
    DOMElement* history = AppendElement(root, u"ownerhistory");
    for (const ZTString& owner : cloud.ownerHistory) AppendValue(history, u"owner", owner);
}

// Writes single values first, then the parts type by type, then the groups and region wrappers,
// which appear even when they stay empty. Without an open document it does nothing.
void Q4TCatalogSaveImpl::Visit(Q4TCatalog& catalog) {
    if (!currentNode) return;
    DOMElement* saved = currentNode;
    DOMElement* node = AppendElement(currentNode, u"catalog");
    if (!IsEmpty(catalog.ver)) SetXmlAttribute(node, "ver", catalog.ver);
    SetXmlAttribute(node, "uuid", catalog.uuid);
    SetModifyAttributes(node, catalog);
    WriteRegisteredAt(node, catalog);
    AppendValueIfAny(node, u"content_id", catalog.contentId);
    AppendValueIfAny(node, u"origin_content_id", catalog.originContentId);
    AppendValueIfAny(node, u"url", catalog.url);
    AppendValue(node, u"type", catalog.type);
    AppendValueIfAny(node, u"user_id", catalog.userId);
    AppendFlag(node, u"readonly", catalog.readonly != 0);
    AppendFlag(node, u"share_edit_flag", catalog.shareEdit != 0);
    AppendFlag(node, u"uploadable", catalog.uploadable != 0);
    // Written only when set, so a missing element stands for false; the three flags above are
    // written either way.
    if (catalog.licensed) AppendFlag(node, u"licensed", true);
    if (catalog.entryEditionPermitted) AppendMark(node, u"permittool", u"vlmfledge");
    AppendTool(node, catalog.tool);
    AppendValue(node, u"name", catalog.name);
    AppendValueIfAny(node, u"created_date", catalog.createdDate);
    AppendValueIfAny(node, u"modified_date", catalog.modifiedDate);
    // The values above were appended to node directly, but child visitors write under currentNode,
    // so it has to move before they run.
    currentNode = node;
    WriteChildrenOf<Q4TCatalogTags>(catalog);
    WriteChildrenOf<Q4TCatalogDescription>(catalog);
    WriteChildrenOf<Q4TCatalogThumbnail>(catalog);
    WriteChildrenOf<Q4TCatalogDependents>(catalog);
    WriteChildrenOf<Q4TCatalogMetaData>(catalog);
    WriteChildrenOf<Q4TCatalogZelData>(catalog);
    // Enter's result is dropped because node already holds the place to return to. The wrapper's
    // name matters: WriteEntry accepts a group only below certain element names, and this is one
    // of them.
    Enter(u"groups");
    WriteChildrenOf<Q4TCatalogGroup>(catalog);
    // Without this step back the region element would end up inside groups.
    currentNode = node;
    Enter(u"region");
    // The region visitor creates no element of its own and fills the wrapper entered just above.
    WriteChildrenOf<Q4TCatalogRegion>(catalog);
    currentNode = saved;
}

// Shared writer for groups and items. The kind decides the allowed parents, the element name, the
// name of the server id element and the order of the parts.
void Q4TCatalogSaveImpl::WriteEntry(Q4TCatalogEntry& entry, bool isGroup) {
    if (!currentNode) return;
    // An entry under a parent that does not fit is dropped silently with its whole subtree. A
    // group may sit directly in another group, but an item there is refused and needs an items
    // wrapper, or add_item as its parent.
    const bool placed = isGroup ? IsNamed(currentNode, u"group") || IsNamed(currentNode, u"groups") ||
                                      IsNamed(currentNode, u"add_group")
                                : IsNamed(currentNode, u"items") || IsNamed(currentNode, u"add_item");
    if (!placed) return;
    DOMElement* saved = Enter(isGroup ? u"group" : u"item");
    DOMElement* node = currentNode;
    if (!IsEmpty(entry.ver)) SetXmlAttribute(node, "ver", entry.ver);
    SetXmlAttribute(node, "uuid", entry.uuid);
    SetXmlAttribute(node, "parentuuid", entry.parentUuid);
    SetModifyAttributes(node, entry);
    WriteRegisteredAt(node, entry);
    AppendTool(node, entry.tool);
    AppendValueIfAny(node, u"user_id", entry.userId);
    AppendValueIfAny(node, isGroup ? u"group_id" : u"item_id", entry.ServerId());
    // The type is built by hand because it carries its version as an attribute beside the text.
    DOMElement* type = AppendElement(node, u"type");
    SetXmlElementText(type, entry.type);
    SetXmlAttribute(type, "ver", entry.typeVer);
    AppendValue(node, u"name", entry.name);
    AppendValueIfAny(node, u"created_date", entry.createdDate);
    AppendValueIfAny(node, u"modified_date", entry.modifiedDate);
    AppendFlag(node, u"required", entry.required != 0);
    if (entry.entryEditionPermitted) AppendMark(node, u"permittool", u"vlmfledge");
    if (entry.exportable) AppendMark(node, u"export", u"exportable");
    SetXmlElementTextInt(AppendElement(node, u"reserveId"), entry.reserveId);
    AppendFlag(node, u"reserveWait", entry.reserveWait != 0);
    // The two kinds order their parts differently: description and dependents come first in a
    // group and last in an item. Nested groups come before the items.
    if (isGroup) {
        WriteChildrenOf<Q4TCatalogDescription>(entry);
        WriteChildrenOf<Q4TCatalogDependents>(entry);
        WriteChildrenOf<Q4TCatalogThumbnail>(entry);
        WriteChildrenOf<Q4TCatalogData>(entry);
        WriteChildrenOf<Q4TCatalogMetaData>(entry);
        WriteChildrenOf<Q4TCatalogZelData>(entry);
        WriteChildrenOf<Q4TCatalogGroup>(entry);
        // The wrapper is made only when an item child is found, unlike the catalog's groups
        // element. It is needed because WriteEntry refuses an item placed straight under a group.
        if (entry.FindChildByTag(ZTString("item"))) {
            Enter(u"items");
            WriteChildrenOf<Q4TCatalogItem>(entry);
            currentNode = node;
        }
    } else {
        WriteChildrenOf<Q4TCatalogThumbnail>(entry);
        WriteChildrenOf<Q4TCatalogData>(entry);
        WriteChildrenOf<Q4TCatalogMetaData>(entry);
        WriteChildrenOf<Q4TCatalogZelData>(entry);
        WriteChildrenOf<Q4TCatalogDescription>(entry);
        WriteChildrenOf<Q4TCatalogDependents>(entry);
    }
    // Back to the parent, so that the next sibling is checked against the right element name.
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogGroup& group) { WriteEntry(group, true); }

void Q4TCatalogSaveImpl::Visit(Q4TCatalogItem& item) { WriteEntry(item, false); }

// One routine serves five element types, since the element name comes from the element's own tag.
// With no references, evenEmpty decides: thumbnails and descriptions vanish, while data, metadata
// and zel data leave an empty element.
void Q4TCatalogSaveImpl::WriteFileRefs(Q4TCatalogFileID& element, bool evenEmpty) {
    if (!currentNode || (element.fileRefs.empty() && !evenEmpty)) return;
    DOMElement* node = AppendElement(currentNode, element.tag.GetBuffer());
    WriteRegisteredAt(node, element);
    for (const ZTString& id : element.fileRefs) SetXmlAttribute(AppendElement(node, u"fileref"), "idref", id);
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogThumbnail& element) { WriteFileRefs(element, false); }
void Q4TCatalogSaveImpl::Visit(Q4TCatalogDescription& element) { WriteFileRefs(element, false); }
void Q4TCatalogSaveImpl::Visit(Q4TCatalogData& element) { WriteFileRefs(element, true); }
void Q4TCatalogSaveImpl::Visit(Q4TCatalogMetaData& element) { WriteFileRefs(element, true); }
void Q4TCatalogSaveImpl::Visit(Q4TCatalogZelData& element) { WriteFileRefs(element, true); }

// Uses currentNode unchecked, so a caller must make sure a document is open, as the files visitor
// does.
void Q4TCatalogSaveImpl::WriteFileList(Q4TCatalogFiles& files) {
    DOMElement* node = AppendElement(currentNode, u"files");
    WriteRegisteredAt(node, files);
    for (const auto& [id, entry] : files.entries) {
        DOMElement* file = AppendElement(node, u"file");
        SetXmlAttribute(file, "id", id);
        SetXmlAttribute(file, "mime", entry.mime);
        SetXmlAttribute(file, "encrypt", entry.encrypt);
        SetXmlAttribute(file, "document", entry.document);
        const bool slashed = entry.StoresSlashPaths();
        for (const ZTString& path : entry.paths) {
            // Starts as the path as held and is overwritten only for entries that store slash
            // paths; the others keep their separators. An entry with several paths gets one path
            // element for each.
            ZTString text(path);
            if (slashed) LocalPathToSlash(text, path);
            AppendValue(file, u"path", text);
        }
    }
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogFiles& files) {
    if (currentNode) WriteFileList(files);
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogTags& tags) {
    if (!currentNode) return;
    DOMElement* node = AppendElement(currentNode, u"tags");
    WriteRegisteredAt(node, tags);
    for (const ZTString& tag : tags.tags) AppendValue(node, u"tag", tag);
}

// The element is written even when both lists are empty. With a in the first list and b in the
// second, two dependent elements follow, and only b's has the list attribute.
void Q4TCatalogSaveImpl::Visit(Q4TCatalogDependents& dependents) {
    if (!currentNode) return;
    DOMElement* node = AppendElement(currentNode, u"dependents");
    WriteRegisteredAt(node, dependents);
    // Both lists carry the type the readers take; the second list's entries are marked apart.
    for (const ZTString& uuid : dependents.firstDependents) {
        DOMElement* entry = AppendElement(node, u"dependent");
        SetXmlElementText(entry, uuid);
        SetXmlAttribute(entry, "type", ZTString("item"));
    }
    for (const ZTString& uuid : dependents.secondDependents) {
        DOMElement* entry = AppendElement(node, u"dependent");
        SetXmlElementText(entry, uuid);
        SetXmlAttribute(entry, "type", ZTString("item"));
        SetXmlAttribute(entry, "list", ZTString("second"));
    }
}

// Writes straight into currentNode, so the caller must already have entered a region element.
void Q4TCatalogSaveImpl::Visit(Q4TCatalogRegion& region) {
    if (!currentNode) return;
    WriteRegisteredAt(currentNode, region);
    for (const SCatalogRegionService& service : region.services) {
        DOMElement* node = AppendElement(currentNode, u"service");
        SetXmlAttributeInt(node, "id", service.id);
        SetXmlAttribute(node, "name", service.name);
        for (const SCatalogRegionTool& tool : service.tools) {
            DOMElement* toolNode = AppendElement(node, u"tool");
            SetXmlAttributeInt(toolNode, "id", tool.id);
            SetXmlAttribute(toolNode, "name", tool.name);
        }
    }
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogInfo& info) {
    if (!currentNode) return;
    DOMElement* saved = Enter(u"info");
    SetXmlAttribute(currentNode, "uuid", info.uuid);
    WriteChildrenOf<Q4TCatalogDataList>(info);
    currentNode = saved;
}

// currentNode stays put because the values are plain texts and no child visitor runs below this
// node.
void Q4TCatalogSaveImpl::Visit(Q4TCatalogDataList& list) {
    if (!currentNode) return;
    DOMElement* node = AppendElement(currentNode, u"datalist");
    SetXmlAttribute(node, "key", list.key);
    for (const ZTString& value : list.values) AppendValue(node, u"data", value);
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogAddGroup& command) {
    if (!currentNode) return;
    // WriteEntry looks for this very element name when it places a group, so renaming it there or
    // here alone would drop the groups inside the command.
    DOMElement* saved = Enter(u"add_group");
    SetXmlAttribute(currentNode, "uuid", command.uuid);
    WriteChildren(command);
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogAddItem& command) {
    if (!currentNode) return;
    // This name lets WriteEntry accept an item directly, without an items wrapper.
    DOMElement* saved = Enter(u"add_item");
    SetXmlAttribute(currentNode, "uuid", command.uuid);
    WriteChildren(command);
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogModifyName& command) {
    if (!currentNode) return;
    DOMElement* saved = Enter(u"modify_name");
    SetXmlAttribute(currentNode, "uuid", command.uuid);
    AppendValue(currentNode, u"name", command.name);
    WriteChildren(command);
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogModifyThumbnail& command) {
    if (!currentNode) return;
    DOMElement* saved = Enter(u"modify_thumbnail");
    SetXmlAttribute(currentNode, "uuid", command.uuid);
    // A thumbnail child without file references writes nothing, so the command can end up holding
    // only its uuid attribute.
    WriteChildren(command);
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogModifyDescription& command) {
    if (!currentNode) return;
    DOMElement* saved = Enter(u"modify_description");
    SetXmlAttribute(currentNode, "uuid", command.uuid);
    WriteChildren(command);
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogModifyInfo& command) {
    if (!currentNode) return;
    DOMElement* saved = Enter(u"update_info");
    // A command can name several targets, so the uuids are child elements here and not the single
    // attribute used by the modify commands.
    for (const ZTString& uuid : command.uuids) AppendValue(currentNode, u"uuid", uuid);
    WriteChildren(command);
    currentNode = saved;
}

void Q4TCatalogSaveImpl::Visit(Q4TCatalogModifyVersion& command) {
    if (!currentNode) return;
    DOMElement* saved = Enter(u"update_version");
    AppendValue(currentNode, u"version", command.version);
    WriteChildren(command);
    currentNode = saved;
}

// Expects currentNode to be null on entry, because a root visitor refuses to open a document
// inside another. Both the normal and the throwing path leave it null again, so the object can be
// used for another save.
bool Q4TCatalogSaveImpl::WriteDocument(const ZTString& path, Q4TCatalogElement& root) {
    if (IsExistingFolder(path)) return false;
    try {
        Visit(root);
    } catch (...) {
        // Any node leads back to its document, so this works however deep in the tree the throw
        // happened.
        if (currentNode) currentNode->getOwnerDocument()->release();
        currentNode = nullptr;
        throw;
    }
    // Still null when creation failed or when the root is a type that opens no document, such as a
    // single group.
    if (!currentNode) return false;
    DOMDocument* document = currentNode->getOwnerDocument();
    // Cleared before writing, so a throw from the file step leaves no stale node for the next
    // save.
    currentNode = nullptr;
    return WriteXmlFile(document, path) && PathExists(path);
}

// Returns true only when the final file exists. With zip set, the result is not written to path
// but beside it, under the same title with a zip extension. beforeCommit gets the path of the
// finished side file, and returning false from it ends the save before the target is replaced.
bool Q4TCatalogSaveImpl::SaveToFile(Q4TCatalogElement* root, const ZTString& path, bool pack, bool zip,
                                    bool keepPlain, const std::function<bool(const ZTString& written)>& beforeCommit) {
    if (IsEmpty(path) || !root) return false;
    try {
        // A container wraps a zip, so asking for pack without zip is refused before anything is
        // written.
        if (IsExistingFolder(path) || (pack && !zip)) return false;
        if (!zip) {
            ZTTemporaryFilePath target(path);
            if (!WriteDocument(target.GetWritePath(), *root)) return false;
            // The order is fixed: side file complete, step reported, callback asked, and only then
            // the commit.
            RunSideFileStep(path);
            if (beforeCommit && !beforeCommit(target.GetWritePath())) return false;
            target.Commit();
            return PathExists(path);
        }
        ZTString folder, name, title;
        GetParentPath(folder, path);
        GetFileName(name, path);
        GetFileTitle(title, path);
        ZTString zipPath(folder);
        AppendPath(zipPath, title);
        AppendExtension(zipPath, ZTString("zip"));
        if (IsExistingFolder(zipPath)) return false;
        // The archive's one entry carries the document's own name, so it is written in a scratch folder.
        ZTBriefFolder scratch;
        const std::optional<int32_t> serial = scratch.AddFile(name);
        const std::optional<ZTString> documentPath = serial ? scratch.GetFilePath(*serial) : std::nullopt;
        if (!documentPath || !WriteDocument(*documentPath, *root)) return false;
        // Declared outside the branches because both need it: packing reads it as input and never
        // commits it, while the plain zip branch commits it as the result.
        ZTTemporaryFilePath zipped(zipPath);
        ZipPath(zipped.GetWritePath(), *documentPath);
        if (pack) {
            ZTTemporaryFilePath packed(zipPath);
            if (!PackCatalogContainer(zipped.GetWritePath(), packed.GetWritePath())) return false;
            RunSideFileStep(zipPath);
            if (beforeCommit && !beforeCommit(packed.GetWritePath())) return false;
            packed.Commit();
        } else {
            RunSideFileStep(zipPath);
            if (beforeCommit && !beforeCommit(zipped.GetWritePath())) return false;
            zipped.Commit();
        }
        if (!PathExists(zipPath)) return false;
        // Reached only once the zip is known to exist, so an earlier failure leaves a plain
        // document at path in place. This branch writes nothing to path itself; what is removed is
        // a file that was already there.
        if (!keepPlain && PathExists(path) && !IsFolder(path)) DeleteFile(path);
        return true;
    } catch (...) {
        // Exceptions, including those from beforeCommit, end here as a plain false, so callers
        // cannot tell them from an ordinary refusal.
        return false;
    }
}

} // namespace Zantor
