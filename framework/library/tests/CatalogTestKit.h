#pragma once
// Shared pieces of the catalog tests: a text dump of element trees in the form the Python model writes,
// random trees of every element class, and the Python model itself.
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/tests/ZipTestKit.h"
#include "testkit/PythonOracle.h"

namespace catalogtest {

using namespace Zantor;

inline std::string Hex(const ZTString& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (char16_t u : s.GetView()) {
        out += digits[(u >> 12) & 15];
        out += digits[(u >> 8) & 15];
        out += digits[(u >> 4) & 15];
        out += digits[u & 15];
    }
    return out;
}

inline std::string HexList(const std::vector<ZTString>& list) {
    std::string out = std::to_string(list.size()) + "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + Hex(list[i]);
    return out + "]";
}

inline std::string Mods(const Q4TCatalogElement& e) {
    std::string m;
    for (uint8_t f : {e.modifyName, e.modifyDescription, e.modifyThumbnail, e.modifyInfo}) m += f == 1 ? '1' : '0';
    return m;
}

inline std::string ToolList(const Q4TCatalogTool& t) { return HexList({t.name, t.company, t.version}); }

inline std::string Ascii(const ZTString& s) {
    std::string out;
    for (char16_t u : s.GetView()) out += char(u);
    return out;
}

inline std::string N(int64_t v) { return std::to_string(v); }

inline std::string Fields(const Q4TCatalogElement& e) {
    std::string f;
    auto add = [&](const char* name, const std::string& value) { f += std::string(";") + name + "=" + value; };
    if (auto* a = dynamic_cast<const Q4TCatalogArchive*>(&e)) {
        add("reg", Hex(a->registeredAt));
        add("version", Hex(a->version));
    } else if (auto* c = dynamic_cast<const Q4TCatalog*>(&e)) {
        add("reg", Hex(c->registeredAt));
        add("m", Mods(*c));
        add("ver", Hex(c->ver));
        add("uuid", Hex(c->uuid));
        add("contentId", Hex(c->contentId));
        add("originContentId", Hex(c->originContentId));
        add("url", Hex(c->url));
        add("userId", Hex(c->userId));
        add("type", Hex(c->type));
        add("readonly", N(c->readonly));
        add("shareEdit", N(c->shareEdit));
        add("uploadable", N(c->uploadable));
        add("licensed", N(c->licensed));
        add("eep", N(c->entryEditionPermitted));
        add("tool", ToolList(c->tool));
        add("name", Hex(c->name));
        add("created", Hex(c->createdDate));
        add("modified", Hex(c->modifiedDate));
    } else if (auto* g = dynamic_cast<const Q4TCatalogEntry*>(&e)) {
        add("reg", Hex(g->registeredAt));
        add("m", Mods(*g));
        add("ver", Hex(g->ver));
        add("uuid", Hex(g->uuid));
        add("parentUuid", Hex(g->parentUuid));
        add("tool", ToolList(g->tool));
        add("userId", Hex(g->userId));
        add("serverId", Hex(g->ServerId()));
        add("type", Hex(g->type));
        add("typeVer", Hex(g->typeVer));
        add("name", Hex(g->name));
        add("created", Hex(g->createdDate));
        add("modified", Hex(g->modifiedDate));
        add("required", N(g->required));
        add("eep", N(g->entryEditionPermitted));
        add("exportable", N(g->exportable));
        add("exportPresent", N(g->exportPresent));
        add("reserveId", N(g->reserveId));
        add("reserveWait", N(g->reserveWait));
    } else if (auto* r = dynamic_cast<const Q4TCatalogFileID*>(&e)) {
        add("reg", Hex(r->registeredAt));
        add("refs", HexList(r->fileRefs));
    } else if (auto* d = dynamic_cast<const Q4TCatalogDependents*>(&e)) {
        add("reg", Hex(d->registeredAt));
        add("first", HexList(d->firstDependents));
        add("second", HexList(d->secondDependents));
    } else if (auto* t = dynamic_cast<const Q4TCatalogTags*>(&e)) {
        add("reg", Hex(t->registeredAt));
        add("tags", HexList(t->tags));
    } else if (auto* fs = dynamic_cast<const Q4TCatalogFiles*>(&e)) {
        add("reg", Hex(fs->registeredAt));
        std::string entries = "[";
        for (const auto& [id, entry] : fs->entries) {
            if (entries.size() > 1) entries += ",";
            entries += Hex(id) + "." + Hex(entry.mime) + "." + Hex(entry.encrypt) + "." + Hex(entry.document);
            for (const ZTString& p : entry.paths) entries += "." + Hex(p);
        }
        add("entries", entries + "]");
    } else if (auto* rg = dynamic_cast<const Q4TCatalogRegion*>(&e)) {
        add("reg", Hex(rg->registeredAt));
        std::string services = "[";
        for (const auto& s : rg->services) {
            if (services.size() > 1) services += ",";
            services += N(s.id) + ":" + Hex(s.name);
            for (const auto& t : s.tools) services += "+" + N(t.id) + ":" + Hex(t.name);
        }
        add("services", services + "]");
    } else if (auto* il = dynamic_cast<const Q4TCatalogInfoList*>(&e)) {
        add("version", Hex(il->version));
    } else if (auto* in = dynamic_cast<const Q4TCatalogInfo*>(&e)) {
        add("uuid", Hex(in->uuid));
    } else if (auto* dl = dynamic_cast<const Q4TCatalogDataList*>(&e)) {
        add("key", Hex(dl->key));
        add("values", HexList(dl->values));
    } else if (dynamic_cast<const Q4TCatalogCommands*>(&e)) {
        add("reg", Hex(e.registeredAt));
    } else if (auto* ag = dynamic_cast<const Q4TCatalogAddGroup*>(&e)) {
        add("reg", Hex(ag->registeredAt));
        add("uuid", Hex(ag->uuid));
    } else if (auto* ai = dynamic_cast<const Q4TCatalogAddItem*>(&e)) {
        add("reg", Hex(ai->registeredAt));
        add("uuid", Hex(ai->uuid));
    } else if (auto* cf = dynamic_cast<const Q4TCatalogCloudFiles*>(&e)) {
        add("version", Hex(cf->version));
        std::string entries = "[";
        for (const auto& [path, entry] : cf->entries) {
            if (entries.size() > 1) entries += ",";
            entries += Hex(path) + "." + Hex(entry.serverDate) + "." + Hex(entry.localDate) + "." + Hex(entry.hash) +
                       "." + Hex(entry.versionId);
        }
        add("entries", entries + "]");
    } else if (auto* cl = dynamic_cast<const Q4TCatalogCloud*>(&e)) {
        for (auto [name, value] : std::initializer_list<std::pair<const char*, const ZTString*>>{
                 {"version", &cl->version},       {"name", &cl->name},
                 {"cloudcontentid", &cl->cloudContentId}, {"revision", &cl->revision},
                 {"key", &cl->key},               {"contenttype", &cl->contentType},
                 {"contentsubtype", &cl->contentSubtype}, {"thumbnailurl", &cl->thumbnailUrl},
                 {"subpath", &cl->subPath},       {"basePath", &cl->basePath},
                 {"owner", &cl->owner},           {"acl", &cl->acl},
                 {"createdat", &cl->createdAt},   {"updatedat", &cl->updatedAt},
                 {"dataVersion", &cl->dataVersion}})
            add(name, Hex(*value));
        add("size", N(cl->size));
        add("permit", N(cl->permit));
        add("husk", N(cl->husk));
        add("history", HexList(cl->ownerHistory));
    }
    return f;
}

inline void DumpInto(const Q4TCatalogElement& e, int depth, std::string& out) {
    if (!out.empty()) out += "|";
    const bool cloudFiles = dynamic_cast<const Q4TCatalogCloudFiles*>(&e) != nullptr;
    out += N(depth) + ":" + (cloudFiles ? std::string("cloudfiles") : Ascii(e.tag)) + Fields(e);
    for (const Q4TCatalogElement* c : e.children)
        if (c) DumpInto(*c, depth + 1, out);
}

inline std::string Dump(const Q4TCatalogElement* e) {
    if (!e) return "null";
    std::string out;
    DumpInto(*e, 0, out);
    return out;
}

// ---- random trees ----

class RandomTrees {
public:
    explicit RandomTrees(unsigned seed) : m_random(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }

    // XML specials, a character outside the basic plane, Japanese text, blanks; empty now and then.
    ZTString Text(bool allowEmpty = true) {
        static const char16_t* const pieces[] = {u"&", u"<", u">", u"\"", u"'", u"]]>", u"\U0001F600",
                                                 u"\u65e5\u672c", u" ", u"a", u"Z", u"9", u"-"};
        if (allowEmpty && Chance(0.2)) return ZTString();
        std::u16string s;
        for (int i = Int(1, 6); i > 0; --i) s += pieces[Int(0, 12)];
        return ZTString(std::u16string_view(s));
    }
    ZTString Name() {
        static const char16_t units[] = u"abcXYZ09_\u00e9\u4e00";
        std::u16string s;
        for (int i = Int(1, 5); i > 0; --i) s += units[Int(0, 10)];
        return ZTString(std::u16string_view(s));
    }
    std::vector<ZTString> Texts(int most = 3) {
        std::vector<ZTString> list;
        for (int i = Int(0, most); i > 0; --i) list.push_back(Text());
        return list;
    }
    uint8_t Flag() { return uint8_t(Int(0, 1)); }

    void Base(Q4TCatalogElement& e) {
        e.registeredAt = Text();
        e.modifyName = Flag();
        e.modifyDescription = Flag();
        e.modifyThumbnail = Flag();
        e.modifyInfo = Flag();
    }
    void Tool(Q4TCatalogTool& t) {
        t.name = Text();
        t.company = Text();
        t.version = Text();
    }
    template <class T>
    T* Refs() {
        auto* e = new T;
        Base(*e);
        e->fileRefs = Texts();
        return e;
    }
    Q4TCatalogDependents* Dependents() {
        auto* d = new Q4TCatalogDependents;
        Base(*d);
        d->firstDependents = Texts();
        d->secondDependents = Texts();
        return d;
    }
    void Parts(Q4TCatalogElement& e, bool withData) {
        if (Chance(0.5)) e.AddChild(Refs<Q4TCatalogThumbnail>());
        if (Chance(0.5)) e.AddChild(Refs<Q4TCatalogDescription>());
        if (Chance(0.5)) e.AddChild(Dependents());
        if (withData && Chance(0.5)) e.AddChild(Refs<Q4TCatalogData>());
        if (Chance(0.5)) e.AddChild(Refs<Q4TCatalogMetaData>());
        if (Chance(0.5)) e.AddChild(Refs<Q4TCatalogZelData>());
    }
    void Entry(Q4TCatalogEntry& e) {
        Base(e);
        e.ver = Text();
        // An empty type version reads back as "1.0.0".
        e.typeVer = Text(false);
        e.uuid = Text();
        e.parentUuid = Text();
        e.name = Text();
        e.userId = Text();
        e.ServerId() = Text();
        e.type = Text();
        Tool(e.tool);
        e.required = Flag();
        e.entryEditionPermitted = Flag();
        e.reserveId = Int(INT32_MIN, INT32_MAX);
        e.reserveWait = Flag();
        e.exportable = Flag();
        e.createdDate = Text();
        e.modifiedDate = Text();
    }
    Q4TCatalogItem* Item() {
        auto* i = new Q4TCatalogItem;
        Entry(*i);
        Parts(*i, true);
        return i;
    }
    Q4TCatalogGroup* Group(int depth) {
        auto* g = new Q4TCatalogGroup;
        Entry(*g);
        // Children in any order: the writer puts each class in its place.
        for (int i = Int(0, depth < 3 ? 3 : 0); i > 0; --i) g->AddChild(Item());
        Parts(*g, true);
        for (int i = Int(0, depth < 3 ? 2 : 0); i > 0; --i) g->AddChild(Group(depth + 1));
        return g;
    }
    Q4TCatalogFiles* Files() {
        auto* f = new Q4TCatalogFiles;
        f->registeredAt = Text();
        for (int i = Int(0, 4); i > 0; --i) {
            SCatalogFileEntry entry;
            entry.mime = Text();
            entry.encrypt = ZTString(Chance(0.5) ? "true" : "false");
            const bool document = Chance(0.5);
            entry.document = ZTString(document ? "true" : "false");
            for (int p = Int(0, 2); p > 0; --p) {
                if (document) {
                    entry.paths.push_back(Text());
                } else {
                    ZTString path(".\\");
                    path.Append(Name());
                    path.Append(ZTString("\\"));
                    path.Append(Name());
                    entry.paths.push_back(path);
                }
            }
            f->entries[Text()] = entry;
        }
        return f;
    }
    Q4TCatalog* Catalog() {
        auto* c = new Q4TCatalog;
        Base(*c);
        c->ver = Text();
        c->uuid = Text();
        c->contentId = Text();
        c->originContentId = Text();
        c->url = Text();
        c->userId = Text();
        Tool(c->tool);
        c->type = Text();
        c->readonly = Flag();
        c->uploadable = Flag();
        c->name = Text();
        c->licensed = Flag();
        c->entryEditionPermitted = Flag();
        c->shareEdit = Flag();
        c->createdDate = Text();
        c->modifiedDate = Text();
        for (int i = Int(0, 3); i > 0; --i) c->AddChild(Group(1));
        if (Chance(0.5)) {
            auto* t = new Q4TCatalogTags;
            t->tags = Texts();
            c->AddChild(t);
        }
        Parts(*c, false);
        if (Chance(0.7)) {
            auto* r = new Q4TCatalogRegion;
            r->registeredAt = Text();
            for (int i = Int(0, 2); i > 0; --i) {
                SCatalogRegionService s{Int(-5, 99), Text(), {}};
                for (int t = Int(0, 2); t > 0; --t) s.tools.push_back({Int(0, 99), Text()});
                r->services.push_back(s);
            }
            c->AddChild(r);
        }
        // Out of place: the writer leaves it out.
        if (Chance(0.2)) c->AddChild(Item());
        return c;
    }
    Q4TCatalogElement* Document(int kind) {
        switch (kind % 5) {
        case 0: {
            auto* a = new Q4TCatalogArchive;
            a->version = Text(false);
            a->registeredAt = Text();
            a->AddChild(Catalog());
            if (Chance(0.7)) a->AddChild(Files());
            return a;
        }
        case 1: {
            auto* l = new Q4TCatalogInfoList;
            l->version = Text(false);
            for (int i = Int(0, 3); i > 0; --i) {
                auto* info = new Q4TCatalogInfo;
                info->uuid = Text();
                for (int d = Int(0, 3); d > 0; --d) {
                    auto* list = new Q4TCatalogDataList;
                    list->key = Text();
                    list->values = Texts();
                    info->AddChild(list);
                }
                l->AddChild(info);
            }
            return l;
        }
        case 2: {
            auto* c = new Q4TCatalogCommands;
            for (int i = Int(0, 6); i > 0; --i) {
                switch (Int(0, 7)) {
                case 0: {
                    auto* g = new Q4TCatalogAddGroup;
                    g->uuid = Text();
                    g->AddChild(Group(2));
                    c->AddChild(g);
                    break;
                }
                case 1: {
                    auto* a = new Q4TCatalogAddItem;
                    a->uuid = Text();
                    a->AddChild(Item());
                    c->AddChild(a);
                    break;
                }
                case 2: {
                    auto* m = new Q4TCatalogModifyName;
                    m->uuid = Text();
                    m->name = Text();
                    c->AddChild(m);
                    break;
                }
                case 3: {
                    auto* m = new Q4TCatalogModifyThumbnail;
                    m->uuid = Text();
                    m->AddChild(Refs<Q4TCatalogThumbnail>());
                    c->AddChild(m);
                    break;
                }
                case 4: {
                    auto* m = new Q4TCatalogModifyDescription;
                    m->uuid = Text();
                    m->AddChild(Refs<Q4TCatalogDescription>());
                    c->AddChild(m);
                    break;
                }
                case 5: {
                    auto* m = new Q4TCatalogModifyInfo;
                    m->uuids = Texts();
                    c->AddChild(m);
                    break;
                }
                case 6: {
                    auto* m = new Q4TCatalogModifyVersion;
                    m->version = Text();
                    c->AddChild(m);
                    break;
                }
                default: c->AddChild(Files());
                }
            }
            return c;
        }
        case 3: {
            auto* f = new Q4TCatalogCloudFiles;
            f->version = Text(false);
            for (int i = Int(0, 4); i > 0; --i) {
                ZTString path(".\\");
                path.Append(Name());
                path.Append(ZTString("\\"));
                path.Append(Name());
                f->entries[path] = {Text(), Text(), Text(), Text()};
            }
            return f;
        }
        default: {
            auto* c = new Q4TCatalogCloud;
            c->version = Text(false);
            for (ZTString* s : {&c->name, &c->cloudContentId, &c->revision, &c->key, &c->contentType,
                                &c->contentSubtype, &c->thumbnailUrl, &c->subPath, &c->basePath, &c->owner, &c->acl,
                                &c->createdAt, &c->updatedAt, &c->dataVersion})
                *s = Text();
            c->size = int64_t(Int(INT32_MIN, INT32_MAX)) * Int(1, 4096);
            c->permit = Flag();
            c->husk = Int(0, 1);
            c->ownerHistory = Texts();
            return c;
        }
        }
    }

private:
    std::mt19937 m_random;
};

// Where two long texts part: the first difference with some context, or empty when they are equal.
inline std::string Difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t from = i > 120 ? i - 120 : 0;
    return "at " + std::to_string(i) + ":\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

inline std::string OracleScript() {
    std::ifstream in(std::string(QV_LIBRARY_TESTS_DIR) + "/catalog_xml_oracle.py");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Scratch folders need the process's temporary root; each test gets one in its own data root.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpTemporaryRoot(ZTString("{6C1F3A90-2B4D-4E8F-9A71-05D3C2B8E4F6}")); }
    void TearDown() override { ReleaseTemporaryRoot(); }
};

} // namespace catalogtest
