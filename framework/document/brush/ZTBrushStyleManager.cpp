/*
 * Keeps the brush records of one owner in six lists without duplicates and moves them to and from
 * the database. The lists hold weak references, so a record lives as long as something uses it;
 * while reading, a second set of strong references keeps records alive until
 * ReleaseLoadedElements. ReadRecord walks one stored chain per list, and WriteRecord writes the
 * chains back along with the row that names their first records. FindOrAdd reuses an equal record
 * or lists a copy. A change count, raised by additions and purges, decides whether WriteRecord has
 * work to do.
 */
#include "framework/document/brush/ZTBrushStyleManager.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTElementChain.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
// These names, and the column names below, are looked up in stored projects, so changing one cuts
// existing files off from their records.
const ZTString kTable("BrushStyleManager");
const ZTString kGraphDataTable("BrushEffectorGraphData");
const ZTString kPatternImageTable("BrushPatternImage");
const ZTString kPatternStyleTable("BrushPatternStyle");
const ZTString kFixedSprayTable("BrushFixedSpray");
const ZTString kBrushStyleTable("BrushStyle");
const ZTString kFillStyleTable("FillStyle");

const ZTString kFirstGraphData("FirstGraphData");
const ZTString kFirstPatternImage("FirstPatternImage");
const ZTString kFirstPattern("FirstPattern");
const ZTString kFirstPatternStyle("FirstPatternStyle");
const ZTString kFirstFixedSpray("FirstFixedSpray");
const ZTString kFirstBrushStyle("FirstBrushStyle");
const ZTString kFirstFillStyle("FirstFillStyle");

// The first live element's MainId, else the stored id its chain did not find.
template <class T>
uint32_t FirstId(const ZTBrushStyleManager::SList<T>& list) {
    // Must choose the same element that WriteChain writes first, because ReadChain starts from
    // this id.
    for (const auto& slot : list.list)
        if (auto element = slot.lock()) return element->GetMainId();
    // With nothing live, this is 0 for an empty chain, or the unread id, so that the stored
    // records stay reachable after a save.
    return list.unread;
}

template <class T>
bool PurgeList(ZTBrushStyleManager::SList<T>& list) {
    const size_t before = list.list.size();
    std::erase_if(list.list, [](const std::weak_ptr<T>& slot) { return slot.expired(); });
    if (list.list.size() == before) return false;
    // Erasing moves the later elements down, so the positions held for lookups no longer match and
    // are rebuilt.
    list.Reindex();
    return true;
}

// Writes a list's chain: each live element's row with the MainId of the next live one, the last naming the
// stored id its chain did not find.
template <class T, class Write>
void WriteChain(ZTDB& db, const std::shared_ptr<ZTElement>& owner, const ZTString& tableName,
                const ZTBrushStyleManager::SList<T>& list, Write write) {
    // The strong references keep every element alive until the chain is written, so no link can
    // name a record that dies halfway.
    std::vector<std::shared_ptr<T>> live;
    for (const auto& slot : list.list)
        if (auto element = slot.lock()) live.push_back(element);
    // An unread id needs nothing here: FirstId has already put it in the manager's row.
    if (live.empty()) return;
    ZTDBTable table;
    db.OpenTable(table, tableName);
    if (auto scheme = SchemeInFile(owner, tableName)) EnsureDeclaredColumns(db, *scheme);
    // For live ids 3 and 7 with unread 9, row 3 links to 7 and row 7 links to 9, which joins the
    // new chain to the stored remainder.
    WriteElementChain(live, [&](const std::shared_ptr<T>& e, uint32_t next) { write(*e, table, next); }, list.unread);
}

// Walks a stored chain from `first`, stopping at a missing row or a record that fails to read (kept in
// list.unread, its row and what it links to left as stored) or at a MainId the chain already passed.
template <class T, class Load>
void ReadChain(ZTDB& db, const std::shared_ptr<ZTElement>& owner, const ZTString& tableName, uint32_t first,
               ZTBrushStyleManager::SList<T>& list, Load load) {
    list.unread = 0;
    ZTDBTable table;
    // An id of 0 means that no chain was stored.
    if (first == 0) return;
    if (!db.OpenExistingTable(table, tableName)) {
        // Without the table the link can't be followed, but keeping its id lets the next save
        // write it back.
        list.unread = first;
        return;
    }
    auto scheme = SchemeInFile(owner, tableName);
    ZTElementRowIndexScope index;
    list.unread = ReadElementChain(
        first,
        [&](uint32_t id, uint32_t& next) -> decltype(load(table, scheme, id, next)) {
            try {
                return load(table, scheme, id, next);
            } catch (const ZTException& e) {
                // A damaged record (code 1) costs that record only: the project still opens.
                if (e.GetCode() != 1) throw;
                // Null ends the walk as a missing row does, so the id of the damaged record
                // becomes the unread one.
                return nullptr;
            }
        },
        [&](const std::shared_ptr<T>& element) {
            // The weak slot alone would not keep the element alive after the walk. The strong
            // reference in loaded does, until the objects that use it have been read. Put comes
            // after push_back, so the new element's position is size - 1.
            list.list.push_back(element);
            list.Put(list.list.size() - 1, element->GetMainId());
            list.loaded.push_back(element);
        });
}
} // namespace

ZTBrushStyleManager::~ZTBrushStyleManager() = default;

std::shared_ptr<ZTBrushStyleManager> ZTBrushStyleManager::Create(const std::shared_ptr<ZTElement>& owner) {
    std::shared_ptr<ZTBrushStyleManager> manager(
        new ZTBrushStyleManager(ZTElementConstruction{SchemeInFile(owner, kTable), owner, 0}));
    // GetSelf locks this reference and would return null if it were not set.
    manager->m_self = manager;
    return manager;
}

std::shared_ptr<ZTElementScheme> ZTBrushStyleManager::DeclareTable(ZTElementSchemeArray& schemes) {
    // Reuses a scheme that is already in the array, so a table declared earlier by another route
    // is not declared twice.
    auto declared = [&](const ZTString& name, auto declare) {
        auto scheme = schemes.Find(name);
        return scheme ? scheme : declare(schemes);
    };
    // The six record schemes come first because the manager's linked columns refer to them.
    auto graph = declared(kGraphDataTable, ZTBrushEffectorGraphData::DeclareTable);
    auto image = declared(kPatternImageTable, ZTBrushPatternImage::DeclareTable);
    auto pattern = declared(kPatternStyleTable, ZTBrushPatternStyle::DeclareTable);
    auto spray = declared(kFixedSprayTable, ZTBrushFixedSpray::DeclareTable);
    auto style = declared(kBrushStyleTable, ZTBrushStyle::DeclareTable);
    auto fill = declared(kFillStyleTable, ZTFillStyle::DeclareTable);
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // The columns are added only to a scheme that has none, so calling this again returns the same
    // scheme without doubling them.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(3);
        scheme->AddLinkedParameter(kFirstGraphData, graph, 4, 1, 0);
        scheme->AddLinkedParameter(kFirstPatternImage, image, 4, 1, 0);
        scheme->AddLinkedParameter(kFirstPattern, pattern, 4, 1, 0);
        scheme->AddLinkedParameter(kFirstPatternStyle, pattern, 4, 1, 0);
        scheme->AddLinkedParameter(kFirstFixedSpray, spray, 4, 1, 0);
        scheme->AddLinkedParameter(kFirstBrushStyle, style, 4, 1, 0);
        scheme->AddLinkedParameter(kFirstFillStyle, fill, 4, 1, 0);
    }
    return scheme;
}

void ZTBrushStyleManager::WriteRecord(ZTDB& db, bool keep) {
    // Has to run before the change count is tested: a purge that removes something raises the
    // count, and the shortened chains are then written.
    PurgeExpired();
    ZTDBTable table;
    db.OpenTable(table, kTable);
    if (auto scheme = GetScheme()) EnsureDeclaredColumns(db, *scheme);
    ZTDBTableRow row;
    bool added = false;
    // Leaves before ResetDirty, so without a row the pending changes remain pending.
    if (!GetRow(table, keep, row, added)) return;
    // A new row needs its links even when nothing changed. Otherwise an unchanged manager skips
    // its row and all six chains together.
    if (m_changes != 0 || added) {
        row.SetValue(kFirstGraphData, ZTDBVariant(FirstId(m_graphData)));
        row.SetValue(kFirstPatternImage, ZTDBVariant(FirstId(m_patternImages)));
        // The pattern style chain starts from FirstPattern here and in ReadRecord; the two must
        // name the same column.
        row.SetValue(kFirstPattern, ZTDBVariant(FirstId(m_patternStyles)));
        row.SetValue(kFirstFixedSpray, ZTDBVariant(FirstId(m_fixedSprays)));
        row.SetValue(kFirstBrushStyle, ZTDBVariant(FirstId(m_brushStyles)));
        row.SetValue(kFirstFillStyle, ZTDBVariant(FirstId(m_fillStyles)));
        WriteUnknownParameters(db, table, row, added);
        auto owner = GetFileOwner();
        WriteChain(db, owner, kGraphDataTable, m_graphData, [&](auto& e, ZTDBTable& t, uint32_t next) {
            e.WriteRecord(db, t, keep, next);
        });
        WriteChain(db, owner, kPatternImageTable, m_patternImages, [&](auto& e, ZTDBTable& t, uint32_t next) {
            e.WriteRecord(db, t, keep, next);
        });
        WriteChain(db, owner, kPatternStyleTable, m_patternStyles, [&](auto& e, ZTDBTable& t, uint32_t next) {
            e.WriteRecord(db, t, keep, next);
        });
        WriteChain(db, owner, kFixedSprayTable, m_fixedSprays, [&](auto& e, ZTDBTable& t, uint32_t next) {
            e.WriteRecord(db, t, keep, next);
        });
        WriteChain(db, owner, kBrushStyleTable, m_brushStyles, [&](auto& e, ZTDBTable& t, uint32_t next) {
            e.WriteRow(db, t, keep, next);
        });
        WriteChain(db, owner, kFillStyleTable, m_fillStyles, [&](auto& e, ZTDBTable& t, uint32_t next) {
            e.WriteRecord(db, t, keep, next);
        });
    }
    // Comes last, so an exception during the writes above leaves the changes marked as unsaved.
    ResetDirty(keep);
}

// Reads the row's six first ids, then each chain into its list. The records come back held by
// loaded, so the caller should call ReleaseLoadedElements once the objects that use them have been
// read.
std::shared_ptr<ZTBrushStyleManager> ZTBrushStyleManager::ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                                     uint32_t mainId) {
    auto scheme = SchemeInFile(owner, kTable);
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kTable) || !FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZTBrushStyleManager> manager(new ZTBrushStyleManager(ZTElementConstruction{scheme, owner, mainId}));
    manager->m_self = manager;
    // A link that the row does not fill in stays 0, which ReadChain takes as an empty chain.
    uint32_t first[6] = {0, 0, 0, 0, 0, 0};
    row.GetValue(kFirstGraphData, ZTDBRecvVariant::Link(&first[0]));
    row.GetValue(kFirstPatternImage, ZTDBRecvVariant::Link(&first[1]));
    row.GetValue(kFirstPattern, ZTDBRecvVariant::Link(&first[2]));
    row.GetValue(kFirstFixedSpray, ZTDBRecvVariant::Link(&first[3]));
    row.GetValue(kFirstBrushStyle, ZTDBRecvVariant::Link(&first[4]));
    row.GetValue(kFirstFillStyle, ZTDBRecvVariant::Link(&first[5]));
    manager->ReadUnknownParameters(db, table, row, false);
    ZTBrushStyleManager& m = *manager;
    ReadChain(db, owner, kGraphDataTable, first[0], m.m_graphData, [&](ZTDBTable& t, auto& s, uint32_t id, uint32_t& next) {
        return ZTBrushEffectorGraphData::ReadRecord(db, t, s, owner, id, next);
    });
    ReadChain(db, owner, kPatternImageTable, first[1], m.m_patternImages,
              [&](ZTDBTable& t, auto& s, uint32_t id, uint32_t& next) {
                  return ZTBrushPatternImage::ReadRecord(db, t, s, owner, id, true, next);
              });
    // Pattern styles receive the manager, so the pattern images must already be listed when they
    // load.
    ReadChain(db, owner, kPatternStyleTable, first[2], m.m_patternStyles,
              [&](ZTDBTable& t, auto& s, uint32_t id, uint32_t& next) {
                  return ZTBrushPatternStyle::ReadRecord(db, t, s, owner, id, m, next);
              });
    ReadChain(db, owner, kFixedSprayTable, first[3], m.m_fixedSprays, [&](ZTDBTable& t, auto& s, uint32_t id, uint32_t& next) {
        return ZTBrushFixedSpray::ReadRecord(db, t, s, owner, id, next);
    });
    // Brush styles also look into the manager, so the graph data, images, pattern styles and fixed
    // sprays are read before them.
    ReadChain(db, owner, kBrushStyleTable, first[4], m.m_brushStyles, [&](ZTDBTable& t, auto& s, uint32_t id, uint32_t& next) {
        return ZTBrushStyle::Load(db, t, s, owner, id, m, next);
    });
    ReadChain(db, owner, kFillStyleTable, first[5], m.m_fillStyles, [&](ZTDBTable& t, auto& s, uint32_t id, uint32_t& next) {
        return ZTFillStyle::ReadRecord(db, t, s, owner, id, next);
    });
    return manager;
}

// This and the Find methods below search only the listed elements and read nothing from the
// database. An id that is not listed, or whose element has died, gives null.
std::shared_ptr<ZTBrushEffectorGraphData> ZTBrushStyleManager::FindGraphData(uint32_t id) const {
    return m_graphData.Find(id);
}
std::shared_ptr<ZTBrushStyle> ZTBrushStyleManager::FindBrushStyle(uint32_t id) const {
    return m_brushStyles.Find(id);
}
std::shared_ptr<ZTBrushPatternImage> ZTBrushStyleManager::FindPatternImage(uint32_t id) const {
    return m_patternImages.Find(id);
}
std::shared_ptr<ZTBrushPatternStyle> ZTBrushStyleManager::FindPatternStyle(uint32_t id) const {
    return m_patternStyles.Find(id);
}
std::shared_ptr<ZTBrushFixedSpray> ZTBrushStyleManager::FindFixedSpray(uint32_t id) const {
    return m_fixedSprays.Find(id);
}
std::shared_ptr<ZTFillStyle> ZTBrushStyleManager::FindFillStyle(uint32_t id) const {
    return m_fillStyles.Find(id);
}

// Compares the source with each live element in turn, so the cost grows with the list. The copy
// callback runs only when none is equal.
template <class T, class Copy>
std::shared_ptr<T> ZTBrushStyleManager::FindOrAdd(SList<T>& list, const T& source, Copy copy) {
    for (const auto& slot : list.list)
        if (auto element = slot.lock(); element && element->Equals(source)) return element;
    auto owner = GetFileOwner();
    // Tested after the search, so a manager without a file can still return an equal element but
    // can't make a new one.
    if (!FileOfElement(owner)) return nullptr;
    std::shared_ptr<T> made = copy(owner);
    // A failed copy leaves the list and the change count untouched.
    if (!made) return nullptr;
    // The copy may take an expired slot, while positions still maps the dead element's id to it.
    // Find copes by checking the MainId of what it meets there.
    list.Put(AddToWeakList(list.list, made), made->GetMainId());
    // Without this, WriteRecord could skip the save and lose the new record.
    NotifyChanged();
    return made;
}

std::shared_ptr<ZTBrushEffectorGraphData> ZTBrushStyleManager::FindOrAddGraphData(const ZTBrushEffectorGraphData& source) {
    return FindOrAdd(m_graphData, source, [&](const std::shared_ptr<ZTElement>& owner) {
        return ZTBrushEffectorGraphData::CloneInto(owner, source, false);
    });
}

// The copy is given this manager as well as the owner, so it can reach the lists that the style's
// links point into.
std::shared_ptr<ZTBrushStyle> ZTBrushStyleManager::FindOrAddBrushStyle(const ZTBrushStyle& source) {
    return FindOrAdd(m_brushStyles, source, [&](const std::shared_ptr<ZTElement>& owner) {
        return ZTBrushStyle::CreateCopy(owner, source, *this, false);
    });
}

std::shared_ptr<ZTBrushPatternImage> ZTBrushStyleManager::FindOrAddPatternImage(const ZTBrushPatternImage& source) {
    return FindOrAdd(m_patternImages, source, [&](const std::shared_ptr<ZTElement>& owner) {
        return ZTBrushPatternImage::CloneInto(owner, source, false);
    });
}

std::shared_ptr<ZTBrushPatternStyle> ZTBrushStyleManager::FindOrAddPatternStyle(const ZTBrushPatternStyle& source) {
    return FindOrAdd(m_patternStyles, source, [&](const std::shared_ptr<ZTElement>& owner) {
        return ZTBrushPatternStyle::CloneInto(owner, source, false, *this);
    });
}

std::shared_ptr<ZTBrushFixedSpray> ZTBrushStyleManager::FindOrAddFixedSpray(const ZTBrushFixedSpray& source) {
    return FindOrAdd(m_fixedSprays, source, [&](const std::shared_ptr<ZTElement>& owner) {
        return ZTBrushFixedSpray::CloneInto(owner, source, false);
    });
}

std::shared_ptr<ZTFillStyle> ZTBrushStyleManager::FindOrAddFillStyle(const ZTFillStyle& source) {
    return FindOrAdd(m_fillStyles, source, [&](const std::shared_ptr<ZTElement>& owner) {
        return ZTFillStyle::CreateCopy(owner, source, *this);
    });
}

bool ZTBrushStyleManager::HasUnreadElements() const {
    if (m_graphData.unread || m_patternImages.unread || m_patternStyles.unread || m_fixedSprays.unread ||
        m_brushStyles.unread || m_fillStyles.unread)
        return true;
    // These loops look at the records still held from the read, so ask before
    // ReleaseLoadedElements, which drops those that have another owner.
    for (const auto& style : m_brushStyles.loaded)
        if (style->HasUnreadLinks()) return true;
    for (const auto& pattern : m_patternStyles.loaded)
        if (pattern->HasUnreadImages()) return true;
    // A pattern's level chain that loops back or goes on past its count, kept as stored.
    for (const auto& image : m_patternImages.loaded)
        if (image->GetMipmap() && image->GetMipmap()->GetUnreadLevelLink() != 0) return true;
    return false;
}

// Goes through the weak lists and not loaded, so the answer does not depend on whether
// ReleaseLoadedElements has run.
bool ZTBrushStyleManager::HasPatternStyles() const {
    if (m_patternStyles.unread != 0) return true;
    for (const auto& slot : m_patternStyles.list)
        if (!slot.expired()) return true;
    for (const auto& slot : m_brushStyles.list)
        if (auto style = slot.lock(); style && style->HasUnreadPatternStyle()) return true;
    return false;
}

void ZTBrushStyleManager::PurgeExpired() {
    bool removed = PurgeList(m_graphData);
    // PurgeList stands to the left of the || so that it runs even when an earlier list has already
    // lost something.
    removed = PurgeList(m_brushStyles) || removed;
    removed = PurgeList(m_patternImages) || removed;
    removed = PurgeList(m_patternStyles) || removed;
    removed = PurgeList(m_fixedSprays) || removed;
    removed = PurgeList(m_fillStyles) || removed;
    // Counts once however many slots went; WriteRecord only asks whether the count is zero.
    if (removed) NotifyChanged();
}

// With the count at 0, WriteRecord leaves an existing row and its chains alone until something is
// added, purged or reported as changed.
void ZTBrushStyleManager::ClearModified() {
    m_changes = 0;
    auto clear = [](const auto& list) {
        for (const auto& slot : list)
            if (auto element = slot.lock()) element->ClearChanged();
    };
    clear(m_graphData.list);
    clear(m_patternImages.list);
    clear(m_patternStyles.list);
    clear(m_fixedSprays.list);
}

void ZTBrushStyleManager::MarkGraphDataReleased() {
    for (const auto& slot : m_graphData.list)
        if (auto graph = slot.lock()) graph->SetDetached();
}

void ZTBrushStyleManager::ReleaseLoadedElements() {
    // Only what something read holds besides: the rest has no other owner.
    const auto release = [](auto& list) {
        // The entry in loaded counts as one owner. A record also held by a stroke has a count of 2
        // and is let go, and from then on lives as long as the stroke does. At a count of 1
        // letting go would destroy the record, its slot would expire, and the next save would
        // purge it from the chain.
        std::erase_if(list.loaded, [](const auto& element) { return element.use_count() > 1; });
    };
    release(m_brushStyles);
    release(m_fillStyles);
    release(m_patternStyles);
    release(m_fixedSprays);
    release(m_patternImages);
    release(m_graphData);
}

} // namespace Zantor
