// Rows for the pages of the info area: a group's face presets, a catalog's material groups or a model's
// part groups, and the parts added here to a shared catalog.
#include <algorithm>
#include <memory>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

bool IsType(const Q4TCatalogElement* e, std::u16string_view type) {
    const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(e);
    return entry && entry->type.GetView() == type;
}

const ZTString& TypeOf(const Q4TCatalogElement* e) {
    static const ZTString none;
    const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(e);
    return entry ? entry->type : none;
}

const ZTString& NameOf(const Q4TCatalogElement* e) {
    static const ZTString none;
    if (const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(e)) return entry->name;
    if (const auto* catalog = dynamic_cast<const Q4TCatalog*>(e)) return catalog->name;
    return none;
}

const ZTString& UuidOf(const Q4TCatalogElement* e) {
    static const ZTString none;
    const ZTString* own = e ? e->OwnUuid() : nullptr;
    return own ? *own : none;
}

ZTString IdOf(const Q4TCatalogElement* e, bool serialIds) { return serialIds ? e->serial : UuidOf(e); }

// "1" before the group is on the server, "2" after.
ZTString ServerStateOf(const Q4TCatalogElement* e) {
    const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(e);
    return ZTString(entry && !IsEmpty(entry->ServerId()) ? "2" : "1");
}

bool IsMarked(const Q4TCatalogElement* e) { return e->overrideMarked == 1; }

// Asked of the element itself: a search by uuid would walk the tree once per row.
bool IsNewerTool(const Q4TCatalogElement* group) {
    const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(group);
    return entry && HasTag(group, u"group") && IsLaterToolVersion(entry->tool.version);
}

void Push(const ZTSharedStringList& list, const ZTString& text) { list->push_back(std::make_shared<ZTString>(text)); }

// The page's address of a thumbnail: the file in the package folder when it is there, else the server's
// address from template templateIndex.
ZTString ThumbnailAddress(const ZTCatalogData& data, const ZTString& relative, const ZTString& contentId,
                          const ZTString& id, int32_t templateIndex) {
    ZTString resolved;
    ResolveRelativePathInside(resolved, relative, data.packageFolder);
    ZTString address;
    if (PathExists(resolved)) {
        BackslashesToSlashes(address, resolved);
        address.Insert(0, ZTString("file://"));
    } else {
        ZTString::Format(address, GetCatalogThumbnailTemplate(templateIndex), contentId, id);
    }
    return address;
}

// Lines with "\n" between them and none after the last.
class LineBlock {
public:
    void Add(const ZTString& line) {
        if (m_count++) m_text.Append(ZTString("\n"));
        m_text.Append(line);
    }
    bool IsEmpty() const { return m_count == 0; }
    const ZTString& Text() const { return m_text; }

private:
    ZTString m_text;
    int m_count = 0;
};

struct PartLines {
    const ZTCatalogData& data;
    const ZTString& contentId;
    bool withServerState;
    bool serialIds;
    LineBlock block;

    bool Add(const Q4TCatalogElement* e, const ZTString& rowId, bool topLevel, bool editMark, bool featurePoint) {
        ZTString line;
        if (!data.MakePartLine(line, e, contentId, rowId, topLevel, withServerState, serialIds, editMark,
                               featurePoint))
            return false;
        block.Add(line);
        return true;
    }
};

void PushRow(const ZTSharedStringList& names, const ZTSharedStringList& ids, const ZTSharedStringList& parts,
             const ZTSharedStringList& states, const ZTString& name, const ZTString& id, const ZTString& text,
             const ZTString& state) {
    Push(names, name);
    Push(ids, id);
    Push(parts, text);
    Push(states, state);
}

} // namespace

bool ZTCatalogData::AppendTypeLines(const ZTSharedStringList& types, const ZTSharedStringList& blocks,
                                    const ZTCatalogElementList& items, const ZTString& type,
                                    const ZTString& contentId) const {
    try {
        LineBlock block;
        for (const Q4TCatalogElement* e : items) {
            if (!HasTag(e, u"item") || TypeOf(e).GetView() != type.GetView()) continue;
            if (block.IsEmpty()) Push(types, type);
            auto paths = std::make_shared<ZTStringList>();
            auto ids = std::make_shared<ZTStringList>();
            if (CollectFileRefs(paths, e, 1) == 0 || CollectFileRefIds(ids, e, 1) == 0) return false;
            ZTString line = NameOf(e);
            line.Append(ZTString(","));
            if (!paths->empty() && (*paths)[0]) {
                const ZTString id = !ids->empty() && (*ids)[0] ? *(*ids)[0] : ZTString();
                line.Append(ThumbnailAddress(*this, *(*paths)[0], contentId, id, 0));
            }
            block.Add(line);
        }
        Push(blocks, block.Text());
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::ListFacePresets(ZTString& name, const ZTSharedStringList& types, const ZTSharedStringList& blocks,
                                    const ZTString& groupUuid) const {
    try {
        const Q4TCatalog* catalog = GetCatalogElement();
        if (!catalog) return false;
        Q4TCatalogElement* group = FindElement(nullptr, groupUuid);
        if (!HasTag(group, u"group")) return false;
        name = NameOf(group);
        ZTCatalogElementList items;
        CollectItems(items, group);
        for (const char* type : {"facepresetbase", "facepresetupper", "facepresetlower"})
            if (!AppendTypeLines(types, blocks, items, ZTString(type), catalog->contentId)) return false;
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::ListMaterialGroups(const ZTSharedStringList& names, const ZTSharedStringList& ids,
                                       const ZTSharedStringList& parts, const ZTSharedStringList& states,
                                       const ZTString& uuid, int32_t withServerState, int32_t serialIds) const {
    try {
        const Q4TCatalog* catalog = GetCatalogElement();
        if (!catalog) return false;
        const Q4TCatalogElement* element = FindElement(nullptr, uuid);
        if (!element) return false;
        const bool serial = serialIds != 0;
        const auto lines = [&] { return PartLines{*this, catalog->contentId, withServerState != 0, serial, {}}; };

        if (HasTag(element, u"catalog")) {
            for (Q4TCatalogElement* g : element->children) {
                if (!g) return false;
                if (!HasTag(g, u"group")) continue;
                Push(names, NameOf(g));
                Push(ids, IdOf(g, serial));
                Push(states, ServerStateOf(g));
                PartLines text = lines();
                for (Q4TCatalogElement* s : g->children) {
                    if (!s) return false;
                    if (!HasTag(s, u"group")) continue;
                    const ZTString rowId = IdOf(s, serial);
                    ZTCatalogElementList items;
                    CollectItems(items, s);
                    if (IsType(s, u"material")) {
                        if (items.empty() || !text.Add(items.front(), rowId, true, IsMarked(items.front()), false))
                            return false;
                        continue;
                    }
                    if (!text.Add(s, rowId, true, IsMarked(s), false)) return false;
                    if (IsNewerTool(s)) {
                        for (Q4TCatalogElement* p : s->children) {
                            if (!p) return false;
                            if (!HasTag(p, u"group")) continue;
                            if (IsType(p, u"featurepointgroup")) {
                                if (!text.Add(p, rowId, false, IsMarked(p), true)) return false;
                                continue;
                            }
                            ZTCatalogElementList below;
                            if (IsType(p, u"face"))
                                CollectGroups(below, p);
                            else
                                CollectItems(below, p);
                            for (const Q4TCatalogElement* b : below)
                                if (!text.Add(b, rowId, false, IsMarked(b), false)) return false;
                        }
                    } else {
                        for (const Q4TCatalogElement* i : items)
                            if (!text.Add(i, rowId, false, IsMarked(i), false)) return false;
                    }
                }
                Push(parts, text.block.Text());
            }
            return true;
        }
        if (!HasTag(element, u"group")) return false;

        const bool newer = IsNewerTool(element);
        const ZTString& type = TypeOf(element);
        const bool room = type.GetView() == u"room" || type.GetView() == u"room_v2" ||
                          type.GetView() == u"room_v3" || type.GetView() == u"room_v4";
        const bool mark = element->overrideMarked != 0;
        for (Q4TCatalogElement* c : element->children) {
            if (!c) return false;
            if (!HasTag(c, u"group") || IsType(c, u"smallobjectparts")) continue;
            Push(names, TypeOf(c));
            Push(ids, IdOf(c, serial));
            Push(states, ZTString(IsType(c, u"face") && newer ? "3" : "0"));
            PartLines text = lines();
            if (IsType(c, u"featurepointgroup")) {
                if (!text.Add(c, IdOf(c, serial), true, mark, true)) return false;
            } else {
                for (Q4TCatalogElement* k : c->children) {
                    if (!k) return false;
                    if (HasTag(k, u"group")) {
                        const ZTString rowId = IdOf(k, serial);
                        if (!text.Add(k, rowId, true, mark, false)) return false;
                        for (Q4TCatalogElement* sub : k->children) {
                            if (!sub) return false;
                            if (HasTag(sub, u"group") && !IsType(sub, u"featurepointgroup") &&
                                !text.Add(sub, rowId, true, mark, false))
                                return false;
                        }
                    } else if (!text.Add(k, ZTString(), !(room && IsType(c, u"roomparts")), mark, false)) {
                        return false;
                    }
                }
            }
            Push(parts, text.block.Text());
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::ListShareEditParts(const ZTSharedStringList& names, const ZTSharedStringList& ids,
                                       const ZTSharedStringList& parts, const ZTSharedStringList& states,
                                       ZTString& name, ZTString& thumbnails, const ZTString& uuid,
                                       int32_t serialIds) const {
    try {
        const Q4TCatalog* catalog = GetCatalogElement();
        if (!catalog || !catalog->readonly || !catalog->shareEdit) return false;
        const ZTString& contentId = catalog->contentId;
        const bool serial = serialIds != 0;
        Q4TCatalogElement* e = FindElement(nullptr, uuid);
        if (!e) return false;
        const auto single = [&](const Q4TCatalogElement* row, const ZTString& rowId, const ZTString& state) {
            PartLines text{*this, contentId, false, serial, {}};
            if (!text.Add(e, rowId, true, IsMarked(e), false)) return false;
            PushRow(names, ids, parts, states, NameOf(row), IdOf(row, serial), text.block.Text(), state);
            return true;
        };
        if (HasTag(e, u"item")) {
            const Q4TCatalogElement* p = e->parent;
            const Q4TCatalogElement* q = p ? p->parent : nullptr;
            return q && single(q, IdOf(p, serial), ServerStateOf(q));
        }
        if (!HasTag(e, u"group")) return false;
        const auto* group = dynamic_cast<const Q4TCatalogEntry*>(e);
        if (!group) return false;
        const bool newer = IsNewerTool(e);
        if (!IsConvertibleModelType(group->type, group->tool.version)) {
            return e->parent && single(e->parent, IdOf(e, serial), ServerStateOf(e->parent));
        }
        const bool collection = IsTypeCatalog();
        if (collection && !HasServerId(e)) {
            const Q4TCatalogElement* p = e->parent;
            if (!p) return false;
            return single(p, IdOf(e, serial), IsType(p, u"face") && newer ? ZTString("3") : ServerStateOf(p));
        }
        if (collection && IsInUploadState(e, 1)) {
            name = group->name;
            auto paths = std::make_shared<ZTStringList>();
            auto fileIds = std::make_shared<ZTStringList>();
            if (CollectFileRefs(paths, e, 1) == 0 || CollectFileRefIds(fileIds, e, 1) == 0) return false;
            // A reference without its files entry has no id: the two lists pair up only as far as both go.
            const size_t count = std::min(paths->size(), fileIds->size());
            for (size_t i = 0; i < count; ++i) {
                const ZTString relative = (*paths)[i] ? *(*paths)[i] : ZTString();
                const ZTString id = (*fileIds)[i] ? *(*fileIds)[i] : ZTString();
                thumbnails.Append(ThumbnailAddress(*this, relative, contentId, id, i == 0 ? 0 : 1));
            }
        }
        const bool mark = e->overrideMarked != 0;
        for (Q4TCatalogElement* c : e->children) {
            if (!c || !HasTag(c, u"group")) continue;
            const bool face = IsType(c, u"face");
            PartLines text{*this, contentId, false, serial, {}};
            if (c->children.empty()) continue;
            if (IsType(c, u"featurepointgroup")) {
                if ((GetUploadState(c) == 1 || IsInUploadState(c, 1)) &&
                    !text.Add(c, IdOf(c, serial), true, mark, false))
                    return false;
            } else {
                for (Q4TCatalogElement* k : c->children) {
                    if (!k) continue;
                    if (HasTag(k, u"group")) {
                        if (GetUploadState(k) != 1 && !(face && IsInUploadState(k, 1))) continue;
                        const ZTString rowId = IdOf(k, serial);
                        if (!text.Add(k, rowId, true, mark, false)) return false;
                        for (Q4TCatalogElement* sub : k->children)
                            if (HasTag(sub, u"group") && !text.Add(sub, rowId, true, mark, false)) return false;
                    } else if (HasTag(k, u"item") && GetUploadState(k) == 1) {
                        if (!text.Add(k, ZTString(), true, mark, false)) return false;
                    }
                }
            }
            if (!text.block.IsEmpty())
                PushRow(names, ids, parts, states, TypeOf(c), IdOf(c, serial), text.block.Text(),
                        ZTString(face && newer ? "3" : "0"));
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
