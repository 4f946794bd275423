// Reading a package's facts out of its catalog, info list and hub-data document, and writing them back.
#include <memory>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"

namespace Zantor {

namespace {

// Given to an info list or hub-data document that WriteCatalogInfo creates; one that was loaded
// keeps the version it came with.
const char kHubDataVersion[] = "2.0.0";

// The group or item the facts describe when no uuid names one: the only 3D-model group, else the first
// item of the first group.
Q4TCatalogEntry* SelectEntry(const ZTCatalogData& data, const ZTString& uuid) {
    Q4TCatalogElement* element = nullptr;
    if (!IsEmpty(uuid))
        element = data.FindElement(nullptr, uuid);
    else if (data.IsSingleModelCatalog())
        element = data.GetGroupAt(nullptr, 0);
    else
        element = data.GetItemAt(nullptr, 0, 0);
    // Null when nothing was found or the element found is no entry, so callers test the result
    // before using it.
    return AsCatalogEntry(element);
}

// A date text that does not parse takes the file time of "catalog.xml" (its creation or last write,
// made universal), or the current universal time when there is none.
void ReadDate(SDateTime& out, const ZTString& text, const ZTString& folder, bool created) {
    // A text that parses wins, and the file is not looked at.
    if (ParseOutputDateText(out, text)) return;
    const ZTString catalogXml = JoinedPath(folder, {"catalog.xml"});
    if (!PathExists(catalogXml)) {
        GetUniversalDateTime(out);
        return;
    }
    SDateTime creation, access, write;
    GetFileTimes(creation, access, write, catalogXml);
    out = created ? creation : write;
    // File times are treated as local time, so they need this step; the current time taken above
    // is universal already and returns before it.
    LocalToUniversalDateTime(out);
}

// A date whose year, month or day is zero or less becomes an empty text: year 2020, month 0, day 5
// is written as nothing.
ZTString DateText(const SDateTime& date) {
    ZTString text;
    if (date.year > 0 && date.month > 0 && date.day > 0) FormatSlashDateTime(text, date);
    return text;
}

// The text fields of SCatalogInfo are holders that the caller supplies; a null one is skipped when
// reading.
void Put(const ZTSharedText& target, const ZTString& value) {
    if (target) *target = value;
}

// The writing side of the same holders: a null one reads as empty, so writing blanks the stored
// text and does not preserve it. The empty string is static because a reference to it is returned.
const ZTString& Text(const ZTSharedText& text) {
    static const ZTString empty;
    return text ? *text : empty;
}

// The hub-data document of element (the catalog's when element has no reference of its own), loaded as
// document kind 2 when its file exists. 0 on a failure; path receives the file, empty for none.
int32_t FindHubData(ZTCatalogData& data, const Q4TCatalogElement* element, ZTString& path, bool& borrowed,
                    bool& loaded) {
    path.Clear();
    // Reset before the first return, so a failed search cannot leave flags from an earlier one.
    borrowed = loaded = false;
    auto refs = std::make_shared<ZTStringList>();
    if (data.CollectFileRefs(refs, element, 4) == 0) return 0;
    if (refs->empty()) {
        if (data.CollectFileRefs(refs, nullptr, 4) == 0) return 0;
        // Set even if the catalog turns out to have no reference either, which is why
        // ReadCatalogInfo tests the path along with this flag.
        borrowed = true;
    }
    // Having no reference at all is a success with an empty path, not a failure.
    if (refs->empty() || !refs->front()) return 1;
    try {
        ResolveRelativePathInside(path, *refs->front(), data.packageFolder);
    } catch (...) {
        // A reference leading out of the package folder names no hub data of it.
        path.Clear();
        return 1;
    }
    // Here path stays filled while loaded is false: the reference exists but its file does not.
    // Callers must go by loaded before they use the document.
    if (!IsExistingFile(path)) return 1;
    // All elements share this one slot, so GetZelInfoList afterwards returns the document of
    // whichever element was loaded last.
    if (!data.documents.Load(Q4TCatalogFile::kZelInfoList, path, ZTString(), false)) return 0;
    loaded = true;
    return 1;
}

// The path is stored relative to the package folder because FindHubData resolves it against that
// folder. The result is that of AddFileRefs, where the callers take 0 as failure.
int32_t AddOwnHubReference(ZTCatalogData& data, Q4TCatalogElement* element, const ZTString& path) {
    ZTString relative;
    MakeRelativePath(relative, path, data.packageFolder);
    auto list = std::make_shared<ZTStringList>();
    list->push_back(std::make_shared<ZTString>(relative));
    return data.AddFileRefs(element, 4, list, 0);
}

} // namespace

// Asks whether uuid selects the very entry that SelectEntry picks without one. In a type catalog
// an empty uuid means the catalog itself, so no named entry can be the default there.
bool ZTCatalogData::IsDefaultEntry(const ZTString& uuid) const {
    if (IsEmpty(uuid)) return true;
    if (IsTypeCatalog()) return false;
    const Q4TCatalogEntry* entry = SelectEntry(*this, uuid);
    // Without the null test, an unknown uuid in a catalog with no entry would compare null with
    // null and answer true.
    return entry && entry == SelectEntry(*this, ZTString());
}

// Infos are filed by uuid in separate documents, so those under the old uuid have to follow the
// catalog. The hub document is written to its file here, while the info list is changed in memory.
bool ZTCatalogData::SetCatalogUuid(const ZTString& uuid) {
    try {
        Q4TCatalog* catalog = GetCatalogElement();
        if (!catalog) return true;
        // A copy is needed, since the next line overwrites the original and the old value is still
        // the key for the searches below.
        const ZTString old = catalog->uuid;
        catalog->uuid = uuid;
        // The infos under the old uuid are the catalog's own unless an entry still has it: left, they would
        // name nothing, and the catalog read under its new uuid would lose its tags.
        if (old.GetView() == uuid.GetView() || IsEmpty(old) || FindElement(nullptr, old)) return true;
        // An info already filed under the new uuid is left in charge; renaming the old one as well
        // would put two under the same key. The hub values below follow the same rule.
        if (Q4TCatalogInfoList* list = documents.GetInfoList())
            if (Q4TCatalogInfo* info = list->FindInfo(old); info && !list->FindInfo(uuid)) info->uuid = uuid;
        ZTString hubPath;
        bool borrowed = false, loaded = false;
        if (FindHubData(*this, catalog, hubPath, borrowed, loaded) == 0) return false;
        Q4TCatalogInfoList* hub = loaded ? documents.GetZelInfoList() : nullptr;
        Q4TCatalogInfo* values = hub ? hub->FindInfo(old) : nullptr;
        // Nothing to move is a success, and the file is then not rewritten.
        if (!values || hub->FindInfo(uuid)) return true;
        values->uuid = uuid;
        return WriteHubFile(hub, hubPath);
    } catch (...) {
        return false;
    }
}

// Takes the main facts from the catalog tree, then finds the rest by entryUuid in the info list
// and the hub data. Missing infos still give 1. On 0, the fields filled up to that point stay
// filled, so the caller should discard the whole structure.
int32_t ZTCatalogData::ReadCatalogInfo(SCatalogInfo& info, const ZTString& uuid) {
    try {
        Q4TCatalogArchive* archive = documents.GetArchive();
        Q4TCatalog* catalog = GetCatalogElement();
        ZTString entryUuid = uuid;
        // element and entryUuid must go on naming the same thing: element leads to the hub
        // document, entryUuid to the values inside it.
        Q4TCatalogElement* element = catalog;
        // Data without an archive or catalog skips this block; the given uuid then serves as the
        // key into the info list.
        if (archive && catalog) {
            Put(info.archiveVersion, archive->version);
            // A first value: an entry chosen below replaces it with its own version, while
            // catalogVersion keeps the catalog's.
            Put(info.version, catalog->ver);
            Put(info.catalogUuid, catalog->uuid);
            info.contentId = StringToInt(catalog->contentId);
            info.userId = StringToInt(catalog->userId);
            info.readOnly = catalog->readonly ? 1 : 0;
            info.shareEdit = catalog->shareEdit ? 1 : 0;
            info.uploadable = catalog->uploadable ? 1 : 0;
            info.licensed = catalog->licensed ? 1 : 0;
            Put(info.catalogName, catalog->name);
            Put(info.catalogVersion, catalog->ver);
            Put(info.registeredAt, catalog->registeredAt);
            entryUuid = catalog->uuid;
            ZTString createdText, modifiedText;
            // A type catalog asked without a uuid describes itself; in the other cases the facts
            // are those of a group or item. WriteCatalogInfo makes the same choice, and the two
            // conditions have to stay alike.
            if (IsTypeCatalog() && IsEmpty(uuid)) {
                Put(info.name, catalog->name);
                Put(info.toolName, catalog->tool.name);
                Put(info.type, catalog->type);
                info.entryEditionPermitted = catalog->entryEditionPermitted ? 1 : 0;
                // The emptied uuid and the zero ids show that the facts belong to the catalog and
                // not to an entry.
                Put(info.uuid, ZTString());
                info.elementId = info.elementUserId = 0;
                createdText = catalog->createdDate;
                modifiedText = catalog->modifiedDate;
            } else {
                Q4TCatalogEntry* entry = SelectEntry(*this, uuid);
                if (!entry) return 0;
                element = entry;
                Put(info.name, entry->name);
                Put(info.toolName, entry->tool.name);
                Put(info.type, entry->type);
                // Taken from the selected entry because uuid may be empty, in which case
                // SelectEntry made the choice.
                entryUuid = entry->uuid;
                Put(info.uuid, entry->uuid);
                info.elementId = StringToInt(entry->ServerId());
                info.elementUserId = StringToInt(entry->userId);
                Put(info.version, entry->ver);
                info.entryEditionPermitted = entry->entryEditionPermitted ? 1 : 0;
                info.exportable = entry->exportable ? 1 : 0;
                Put(info.typeVersion, entry->typeVer);
                createdText = entry->createdDate;
                modifiedText = entry->modifiedDate;
            }
            ReadDate(info.createdDate, createdText, packageFolder, true);
            ReadDate(info.modifiedDate, modifiedText, packageFolder, false);
        }

        const Q4TCatalogInfoList* infoList = documents.GetInfoList();
        // Without an info for this uuid, the lead, tags and history keep what the caller put in
        // them.
        if (const Q4TCatalogInfo* entry = infoList ? infoList->FindInfo(entryUuid) : nullptr) {
            if (info.lead) GetInfoText(*info.lead, entry, ZTString("lead"));
            if (info.tags) ReadInfoDataList(info.tags, entry, ZTString("tag"));
            if (info.updateHistory) GetInfoText(*info.updateHistory, entry, ZTString("updateHistory"));
        }
        // With just an info list loaded the work is done here, and that counts as success.
        if (!archive || !catalog) return 1;

        ZTString hubPath;
        bool borrowed = false, loaded = false;
        if (FindHubData(*this, element, hubPath, borrowed, loaded) == 0) return 0;
        // Reading can change the catalog in memory: an element that borrowed the catalog's
        // document gets its own reference to the same file, so the next search finds it directly.
        // The values stay apart because each uuid has its own info in the document.
        if (borrowed && !IsEmpty(hubPath) && AddOwnHubReference(*this, element, hubPath) == 0) return 0;
        const Q4TCatalogInfoList* hub = loaded ? documents.GetZelInfoList() : nullptr;
        const Q4TCatalogInfo* values = hub ? hub->FindInfo(entryUuid) : nullptr;
        // The fields below keep their incoming values when the document has none for this uuid, so
        // defaults must be set before the call.
        if (!values) return 1;
        if (info.systemTags) ReadInfoDataList(info.systemTags, values, ZTString("systemtag"));
        if (info.folderTags) ReadInfoDataList(info.folderTags, values, ZTString("foldertag"));
        if (info.materialKind) GetInfoText(*info.materialKind, values, ZTString("MaterialKind"));
        auto readInt = [&](int32_t& field, const char* key) { GetInfoInt(field, values, ZTString(key)); };
        auto readDouble = [&](double& field, const char* key) { GetInfoDouble(field, values, ZTString(key)); };
        // Colours and change flags go through an unsigned value while the structure holds signed
        // ones. The field's own value is the starting point, and the casts undo each other: -1
        // goes in as 4294967295 and, if nothing replaces it, comes back as -1.
        auto readUInt = [&](int32_t& field, const char* key) {
            uint32_t value = uint32_t(field);
            GetInfoUInt(value, values, ZTString(key));
            field = int32_t(value);
        };
        readInt(info.scaling, "scaling");
        readInt(info.isTiling, "isTiling");
        readInt(info.howTiling, "howTiling");
        readInt(info.directionTiling, "directionTiling");
        readInt(info.superPosition, "superPosition");
        readInt(info.tone, "tone");
        readDouble(info.toneLines, "toneLines");
        readInt(info.concentrationType, "concentrationType");
        readDouble(info.concentration, "concentration");
        readInt(info.toneKind, "toneKind");
        readDouble(info.toneAngle, "toneAngle");
        readDouble(info.noizeSize, "noizeSize");
        readDouble(info.noizeCoefficient, "noizeCoefficient");
        readInt(info.useLayerColor, "useLayerColor");
        readUInt(info.mainColorRed, "mainColorRed");
        readUInt(info.mainColorGreen, "mainColorGreen");
        readUInt(info.mainColorBlue, "mainColorBlue");
        readUInt(info.subColorRed, "subColorRed");
        readUInt(info.subColorGreen, "subColorGreen");
        readUInt(info.subColorBlue, "subColorBlue");
        readUInt(info.isChangeThumbnail, "isChangeThumbnail");
        readUInt(info.isChangeTitle, "isChangeTitle");
        if (info.ornUuid) GetInfoText(*info.ornUuid, values, ZTString("ornuuid"));
        return 1;
    } catch (...) {
        return 0;
    }
}

// Changes the tree and the info list in memory and writes the hub document to disk. A return of 0
// does not undo what was already changed, so after a failure the loaded data may be partly
// updated.
int32_t ZTCatalogData::WriteCatalogInfo(const SCatalogInfo& info, const ZTString& uuid) {
    try {
        if (memberMode) return 0;
        Q4TCatalogArchive* archive = documents.GetArchive();
        Q4TCatalog* catalog = GetCatalogElement();
        if (!archive || !catalog) return 0;
        // Every field assigned here and below replaces the stored one, empty or not. To change a
        // single fact, fill info with ReadCatalogInfo first.
        archive->version = Text(info.archiveVersion);
        catalog->readonly = info.readOnly != 0;
        catalog->shareEdit = info.shareEdit != 0;
        catalog->uploadable = info.uploadable != 0;
        catalog->licensed = info.licensed != 0;
        const ZTString created = DateText(info.createdDate), modified = DateText(info.modifiedDate);

        const bool wholeCatalog = IsTypeCatalog() && IsEmpty(uuid);
        Q4TCatalogElement* element = catalog;
        ZTString entryUuid;
        if (wholeCatalog) {
            catalog->name = Text(info.name);
            catalog->tool.name = Text(info.toolName);
            catalog->entryEditionPermitted = info.entryEditionPermitted != 0;
            catalog->createdDate = created;
            catalog->modifiedDate = modified;
            // The infos are filed under the uuid in info, and the catalog's own uuid is not set
            // here. The two must agree, as ReadCatalogInfo searches under the catalog's.
            entryUuid = Text(info.catalogUuid);
        } else {
            Q4TCatalogEntry* entry = SelectEntry(*this, uuid);
            if (!entry) return 0;
            element = entry;
            entry->name = Text(info.name);
            entry->tool.name = Text(info.toolName);
            entry->type = Text(info.type);
            entry->entryEditionPermitted = info.entryEditionPermitted != 0;
            entry->exportable = info.exportable != 0;
            entry->typeVer = Text(info.typeVersion);
            entry->createdDate = created;
            entry->modifiedDate = modified;
            entryUuid = entry->uuid;
        }

        if (!documents.GetInfoList()) {
            // A root of another type may sit in the slot while GetInfoList gives null. It is
            // deleted, and the pointer cleared before a new list is made, so that no freed root
            // stays reachable; deleting null does nothing.
            delete documents.roots[Q4TCatalogFile::kInfoList];
            documents.roots[Q4TCatalogFile::kInfoList] = nullptr;
            documents.EnsureInfoList();
            if (!documents.GetInfoList()) return 0;
            documents.GetInfoList()->version = ZTString(kHubDataVersion);
        }
        Q4TCatalogInfoList* infoList = documents.GetInfoList();
        Q4TCatalogInfo* entryInfo = infoList->FindInfo(entryUuid);
        // An existing info is reused, which keeps one info per uuid and leaves alone the values
        // that are not set here.
        if (!entryInfo) {
            entryInfo = new Q4TCatalogInfo;
            entryInfo->uuid = entryUuid;
            infoList->AddChild(entryInfo);
        }
        SetInfoString(entryInfo, ZTString("lead"), Text(info.lead));
        SetInfoStrings(entryInfo, ZTString("tag"), info.tags);
        SetInfoString(entryInfo, ZTString("updateHistory"), Text(info.updateHistory));

        ZTString hubPath;
        bool borrowed = false, loaded = false;
        // An existing document is loaded before the values are set because the file is written
        // back whole; the infos of other uuids in it are carried along that way.
        if (FindHubData(*this, element, hubPath, borrowed, loaded) == 0) return 0;
        // The slot may still hold the document of an element read earlier. Starting afresh keeps
        // those infos out of the file written for this one.
        if (!loaded) {
            delete documents.roots[Q4TCatalogFile::kZelInfoList];
            documents.roots[Q4TCatalogFile::kZelInfoList] = nullptr;
            documents.EnsureZelInfoList();
            if (!documents.GetZelInfoList()) return 0;
            documents.GetZelInfoList()->version = ZTString(kHubDataVersion);
        }
        Q4TCatalogInfoList* hub = documents.GetZelInfoList();
        Q4TCatalogInfo* values = hub->FindInfo(entryUuid);
        if (!values) {
            // Else the values would be dropped while the call reports success.
            values = new Q4TCatalogInfo;
            values->uuid = entryUuid;
            hub->AddChild(values);
        }
        SetInfoStrings(values, ZTString("systemtag"), info.systemTags);
        SetInfoStrings(values, ZTString("foldertag"), info.folderTags);
        // Packages that never named a kind keep their hub data as it was.
        if ((info.materialKind && info.materialKind->GetLength() > 0) || values->FindDataList(ZTString("MaterialKind")))
            SetInfoString(values, ZTString("MaterialKind"), Text(info.materialKind));
        // These keys must match the ones ReadCatalogInfo asks for, letter by letter, "noizeSize"
        // included; a key changed on one side alone would no longer be found.
        SetInfoInt(values, ZTString("scaling"), info.scaling);
        SetInfoInt(values, ZTString("isTiling"), info.isTiling);
        SetInfoInt(values, ZTString("howTiling"), info.howTiling);
        SetInfoInt(values, ZTString("directionTiling"), info.directionTiling);
        SetInfoInt(values, ZTString("superPosition"), info.superPosition);
        SetInfoInt(values, ZTString("tone"), info.tone);
        SetInfoDouble(values, ZTString("toneLines"), info.toneLines);
        SetInfoInt(values, ZTString("concentrationType"), info.concentrationType);
        SetInfoDouble(values, ZTString("concentration"), info.concentration);
        SetInfoInt(values, ZTString("toneKind"), info.toneKind);
        SetInfoDouble(values, ZTString("toneAngle"), info.toneAngle);
        SetInfoDouble(values, ZTString("noizeSize"), info.noizeSize);
        SetInfoDouble(values, ZTString("noizeCoefficient"), info.noizeCoefficient);
        SetInfoInt(values, ZTString("useLayerColor"), info.useLayerColor);
        // The casts mirror readUInt in ReadCatalogInfo, so a negative value survives being written
        // and read again.
        SetInfoUInt(values, ZTString("mainColorRed"), uint32_t(info.mainColorRed));
        SetInfoUInt(values, ZTString("mainColorGreen"), uint32_t(info.mainColorGreen));
        SetInfoUInt(values, ZTString("mainColorBlue"), uint32_t(info.mainColorBlue));
        SetInfoUInt(values, ZTString("subColorRed"), uint32_t(info.subColorRed));
        SetInfoUInt(values, ZTString("subColorGreen"), uint32_t(info.subColorGreen));
        SetInfoUInt(values, ZTString("subColorBlue"), uint32_t(info.subColorBlue));
        SetInfoUInt(values, ZTString("isChangeThumbnail"), uint32_t(info.isChangeThumbnail));
        SetInfoUInt(values, ZTString("isChangeTitle"), uint32_t(info.isChangeTitle));
        SetInfoString(values, ZTString("ornuuid"), Text(info.ornUuid));

        // A loaded document goes back to its own file, so that the next reading finds what was written.
        ZTString target = hubPath;
        // A new document needs a place: zeldata/layerData.xml in the package folder, or in a
        // member folder named by uuid for an entry of a type catalog. With package p and uuid u
        // that is p/u/zeldata/layerData.xml.
        if (!loaded) {
            ZTString base = packageFolder;
            if (IsTypeCatalog() && !IsEmpty(uuid)) base = JoinInside(packageFolder, uuid);
            target = JoinedPath(base, {"zeldata", "layerData.xml"});
            // A member folder or zeldata folder that is a link would lead the write outside the package.
            if (!PassesNoLinkBelow(target, packageFolder)) return 0;
        }
        ZTString zeldata;
        GetParentPath(zeldata, target);
        // Comes after the link test, so that no folder is created through a link either.
        if (!PathExists(zeldata)) CreateFolderTree(zeldata);
        // The file is written before the reference to it is added, so a failed write leaves no new
        // reference to a file that is not there.
        if (!WriteHubFile(hub, target)) return 0;
        // Needed for a new document alone, since a loaded one was reached through a reference that
        // already exists.
        if (!loaded && AddOwnHubReference(*this, element, target) == 0) return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
