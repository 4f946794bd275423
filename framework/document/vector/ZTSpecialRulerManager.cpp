/*
 * Keeps a ruler layer's special rulers in nine lists and stores them as one manager row plus one
 * chain of rows per kind. The Kinds table drives the work: list i, unread link i and manager
 * column i belong to entry i, so copying, moving, reading and writing are loops over the slots.
 * Callers address a kind by its code, which SlotOf turns into a slot. ReadRecord also remembers
 * what it could not load, namely the id at which a chain broke off and whether rows were left
 * over; WriteRecord puts that id back and HasUnreadRulers reports both.
 */
#include "framework/document/vector/ZTSpecialRulerManager.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/vector/ZTElementChain.h"

namespace Zantor {

namespace {

using RulerPtr = std::shared_ptr<ZTSpecialRuler>;

// One kind in list order: how it is declared, read and copied, and how its manager column is written.
struct SRulerKind {
    int32_t code;
    const char* table;
    const char* column;
    bool moved;
    // When set, an empty list with no unread link is stored as NULL instead of 0; ReadRecord
    // accepts NULL on the same condition.
    bool nullWhenEmpty;
    std::shared_ptr<ZTElementScheme> (*declare)(ZTElementSchemeArray&);
    RulerPtr (*read)(ZTDB&, ZTDBTable&, const std::shared_ptr<ZTElementScheme>&, const std::shared_ptr<ZTElement>&,
                     uint32_t, uint32_t&);
    RulerPtr (*clone)(const std::shared_ptr<ZTElement>&, const ZTSpecialRuler&, bool);
};

// Wraps the static functions of R in lambdas without captures, which convert to the plain function
// pointers of SRulerKind. The clone lambda casts the source to R, so a list may hold only rulers
// of its own entry's class.
template <class R>
SRulerKind KindOf(int32_t code, const char* column, bool moved, bool nullWhenEmpty) {
    return SRulerKind{code, R::kTable, column, moved, nullWhenEmpty, &R::DeclareTable,
                      [](ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                         const std::shared_ptr<ZTElement>& owner, uint32_t index, uint32_t& next) -> RulerPtr {
                          return R::ReadRecord(db, table, scheme, owner, index, next);
                      },
                      [](const std::shared_ptr<ZTElement>& owner, const ZTSpecialRuler& source, bool keep) -> RulerPtr {
                          return R::Clone(owner, static_cast<const R&>(source), keep);
                      }};
}

// The position in this array is the slot used for m_lists, m_unreadLinks and the manager's
// columns, and it differs from the kind code: perspective has code 5 but slot 7. The order has to
// agree with kListKinds, and it also sets the column order of a newly declared manager table.
const std::array<SRulerKind, ZTSpecialRulerManager::kListCount>& Kinds() {
    static const std::array<SRulerKind, ZTSpecialRulerManager::kListCount> kinds = {
        KindOf<ZTRulerParallel>(kRulerKindParallel, "FirstParallel", false, false),
        KindOf<ZTRulerCurveParallel>(kRulerKindCurveParallel, "FirstCurveParallel", true, true),
        KindOf<ZTRulerMultiCurve>(kRulerKindMultiCurve, "FirstMultiCurve", true, true),
        KindOf<ZTRulerEmit>(kRulerKindEmit, "FirstEmit", true, false),
        KindOf<ZTRulerCurveEmit>(kRulerKindCurveEmit, "FirstCurveEmit", true, false),
        KindOf<ZTRulerConcentricCircle>(kRulerKindConcentricCircle, "FirstConcentricCircle", true, false),
        KindOf<ZTRulerGuide>(kRulerKindGuide, "FirstGuide", true, false),
        KindOf<ZTRulerPerspective>(kRulerKindPerspective, "FirstPerspective", true, false),
        KindOf<ZTRulerSymmetry>(kRulerKindSymmetry, "FirstSymmetry", true, true),
    };
    return kinds;
}

// The list slot of a kind code; kListCount for an unknown code.
size_t SlotOf(int32_t code) {
    for (size_t i = 0; i < ZTSpecialRulerManager::kListCount; ++i)
        if (Kinds()[i].code == code) return i;
    return ZTSpecialRulerManager::kListCount;
}

} // namespace

const char* const ZTSpecialRulerManager::kTable = "SpecialRulerManager";
const std::array<int32_t, ZTSpecialRulerManager::kListCount> ZTSpecialRulerManager::kListKinds = {
    kRulerKindParallel,        kRulerKindCurveParallel, kRulerKindMultiCurve,   kRulerKindEmit,     kRulerKindCurveEmit,
    kRulerKindConcentricCircle, kRulerKindGuide,        kRulerKindPerspective, kRulerKindSymmetry};

ZTSpecialRulerManager::~ZTSpecialRulerManager() {
    for (size_t i = kListCount; i-- > 0;) m_lists[i].clear();
}

std::shared_ptr<ZTSpecialRulerManager> ZTSpecialRulerManager::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                                   const std::shared_ptr<ZTElement>& owner,
                                                                   uint32_t mainId) {
    std::shared_ptr<ZTSpecialRulerManager> manager(
        new ZTSpecialRulerManager(ZTElementConstruction{scheme, owner, mainId}));
    manager->m_self = manager;
    return manager;
}

// The ruler schemes are found or declared first because AddLinkedParameter takes them as link
// targets. A manager scheme that already has parameters is then returned as it stands.
std::shared_ptr<ZTElementScheme> ZTSpecialRulerManager::DeclareTable(ZTElementSchemeArray& schemes) {
    std::array<std::shared_ptr<ZTElementScheme>, kListCount> rulers;
    for (size_t i = 0; i < kListCount; ++i) {
        rulers[i] = schemes.Find(ZTString(Kinds()[i].table));
        if (!rulers[i]) rulers[i] = Kinds()[i].declare(schemes);
    }
    auto scheme = schemes.FindOrAdd(ZTString(kTable), 0);
    if (!scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(kRulerOwnerKeys);
    for (size_t i = 0; i < kListCount; ++i) scheme->AddLinkedParameter(ZTString(Kinds()[i].column), rulers[i], 4, 1, 0);
    return scheme;
}

std::shared_ptr<ZTSpecialRulerManager> ZTSpecialRulerManager::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(SchemeInFile(owner, ZTString(kTable)), owner, 0);
}

std::shared_ptr<ZTSpecialRulerManager> ZTSpecialRulerManager::Clone(const std::shared_ptr<ZTElement>& owner,
                                                                    const ZTSpecialRulerManager& source,
                                                                    bool keepIndex) {
    auto manager = Make(SchemeInFile(owner, ZTString(kTable)), owner, keepIndex ? source.GetMainId() : 0);
    manager->CopyFrom(source, keepIndex, false);
    return manager;
}

// The clones get this manager's parent as their owner, not the manager itself. Only loaded rulers
// are copied: the source's unread links and its note of unreached rows stay behind. The source has
// to be another manager, since the loop appends to m_lists while it walks the source's lists.
void ZTSpecialRulerManager::CopyFrom(const ZTSpecialRulerManager& source, bool keepIndex, bool clearFirst) {
    if (clearFirst) RemoveAll();
    const auto owner = GetParent();
    for (size_t i = 0; i < kListCount; ++i)
        for (const auto& ruler : source.m_lists[i]) m_lists[i].push_back(Kinds()[i].clone(owner, *ruler, keepIndex));
}

void ZTSpecialRulerManager::AppendCopies(const ZTSpecialRulerManager& source,
                                         std::vector<std::pair<int32_t, int32_t>>& results) {
    const auto owner = GetParent();
    for (size_t i = 0; i < kListCount; ++i)
        for (const auto& ruler : source.m_lists[i]) {
            m_lists[i].push_back(Kinds()[i].clone(owner, *ruler, false));
            // Taken after the push, so the position counts rulers already there: a first clone
            // added to a list of two is reported at position 2.
            results.emplace_back(Kinds()[i].code, int32_t(m_lists[i].size() - 1));
        }
}

// Marks each loaded ruler as removed before its list lets go of it. The unread links are zeroed
// too, so the next WriteRecord no longer names those rows. m_unreachedRows is left alone, and
// HasUnreadRulers can therefore still be true afterwards.
void ZTSpecialRulerManager::RemoveAll() {
    for (auto& list : m_lists) {
        for (const auto& ruler : list) ruler->MarkRemoved();
        list.clear();
    }
    m_unreadLinks.fill(0);
}

bool ZTSpecialRulerManager::HasUnreadRulers() const {
    if (m_unreachedRows) return true;
    for (size_t i = 0; i < kListCount; ++i) {
        if (m_unreadLinks[i] != 0) return true;
        if (Kinds()[i].code != kRulerKindPerspective) continue;
        for (const auto& ruler : m_lists[i])
            if (static_cast<const ZTRulerPerspective&>(*ruler).HasUnreadVanishPoints()) return true;
    }
    return false;
}

bool ZTSpecialRulerManager::HasRulers() const {
    for (const auto& list : m_lists)
        if (!list.empty()) return true;
    return false;
}

void ZTSpecialRulerManager::Translate(int32_t dx, int32_t dy, bool onlySelected) {
    for (size_t i = 0; i < kListCount; ++i) {
        if (!Kinds()[i].moved) continue;
        for (const auto& ruler : m_lists[i])
            if (!onlySelected || ruler->IsSelected()) ruler->Translate(dx, dy);
    }
}

void ZTSpecialRulerManager::TranslateRulerAt(int32_t kind, int32_t position, int32_t dx, int32_t dy) {
    const size_t slot = SlotOf(kind);
    if (slot == kListCount || !Kinds()[slot].moved || position < 0) return;
    if (auto ruler = At(kind, size_t(position))) ruler->Translate(dx, dy);
}

std::shared_ptr<ZTSpecialRuler> ZTSpecialRulerManager::At(int32_t kind, size_t position) const {
    const auto& list = GetList(kind);
    return position < list.size() ? list[position] : nullptr;
}

// The result refers to the manager's own list and so follows later changes to it; an unknown code
// gets a static empty list, which outlives the call.
const std::vector<std::shared_ptr<ZTSpecialRuler>>& ZTSpecialRulerManager::GetList(int32_t kind) const {
    static const std::vector<std::shared_ptr<ZTSpecialRuler>> kNone;
    const size_t slot = SlotOf(kind);
    return slot == kListCount ? kNone : m_lists[slot];
}

// The caller has to pair the code with the matching ruler class, because the typed getters, the
// clone entries and the perspective handling cast on the strength of it. An unknown code or a null
// ruler is ignored.
void ZTSpecialRulerManager::Append(int32_t kind, const std::shared_ptr<ZTSpecialRuler>& ruler) {
    const size_t slot = SlotOf(kind);
    if (slot != kListCount && ruler) m_lists[slot].push_back(ruler);
}

// At gives null past the end of the list and the pointer cast passes null through, so these
// getters return null for a position that does not exist.
#define QV_RULER_AT(Name, Class, Kind)                                                                          \
    std::shared_ptr<Class> ZTSpecialRulerManager::Name(size_t position) const {                                 \
        return std::static_pointer_cast<Class>(At(Kind, position));                                             \
    }
QV_RULER_AT(GetCurveParallelAt, ZTRulerCurveParallel, kRulerKindCurveParallel)
QV_RULER_AT(GetMultiCurveAt, ZTRulerMultiCurve, kRulerKindMultiCurve)
QV_RULER_AT(GetEmitAt, ZTRulerEmit, kRulerKindEmit)
QV_RULER_AT(GetCurveEmitAt, ZTRulerCurveEmit, kRulerKindCurveEmit)
QV_RULER_AT(GetConcentricCircleAt, ZTRulerConcentricCircle, kRulerKindConcentricCircle)
QV_RULER_AT(GetGuideAt, ZTRulerGuide, kRulerKindGuide)
QV_RULER_AT(GetPerspectiveAt, ZTRulerPerspective, kRulerKindPerspective)
QV_RULER_AT(GetSymmetryAt, ZTRulerSymmetry, kRulerKindSymmetry)
#undef QV_RULER_AT

void ZTSpecialRulerManager::MarkRemoved() {
    for (const auto& list : m_lists)
        for (const auto& ruler : list) ruler->MarkRemoved();
    ZTElement::MarkRemoved();
}

void ZTSpecialRulerManager::UnmarkRemoved() {
    for (const auto& list : m_lists)
        for (const auto& ruler : list) ruler->UnmarkRemoved();
    ZTElement::UnmarkRemoved();
}

// Writes the manager row first, in a block of its own so that its table and row objects are gone
// before the ruler tables are opened, then one chain per non-empty list. If GetRow yields no row,
// the rulers are not written either and the dirty state is not reset.
void ZTSpecialRulerManager::WriteRecord(ZTDB& db, bool keep) {
    {
        ZTDBTable table;
        ZTDBTableRow row;
        bool added = false;
        db.OpenTable(table, ZTString(kTable));
        // A new table gets the declared columns in their order before the first row.
        if (auto scheme = GetScheme()) EnsureDeclaredColumns(db, *scheme);
        if (!GetRow(table, keep, row, added)) return;
        for (size_t i = 0; i < kListCount; ++i) {
            // The first loaded ruler is the head. An empty list falls back to the id its chain
            // stopped at, so a link to a ruler that could not be read survives saving: a stored
            // head of 5 whose row was missing is written as 5 again.
            const uint32_t first = m_lists[i].empty() ? m_unreadLinks[i] : m_lists[i].front()->GetMainId();
            const ZTString column(Kinds()[i].column);
            if (first == 0 && Kinds()[i].nullWhenEmpty) row.SetValue(column, ZTDBVariant());
            else row.SetValue(column, ZTDBVariant(first));
        }
        WriteUnknownParameters(db, table, row, added);
    }
    for (size_t i = 0; i < kListCount; ++i) {
        if (m_lists[i].empty()) continue;
        ZTDBTable table;
        db.OpenTable(table, ZTString(Kinds()[i].table));
        if (auto scheme = m_lists[i].front()->GetScheme()) EnsureDeclaredColumns(db, *scheme);
        // The unread link goes along as the end of the chain: with 5 and 7 loaded and 9 not found,
        // 7 keeps 9 as its next id.
        WriteElementChain(
            m_lists[i], [&](const RulerPtr& ruler, uint32_t next) { ruler->WriteRecord(db, table, keep, next); },
            m_unreadLinks[i]);
    }
    ResetDirty(keep);
}

std::shared_ptr<ZTSpecialRulerManager> ZTSpecialRulerManager::ReadRecord(ZTDB& db,
                                                                         const std::shared_ptr<ZTElement>& owner,
                                                                         uint32_t index) {
    auto scheme = SchemeInFile(owner, ZTString(kTable));
    ZTDBTable table;
    ZTDBTableRow row;
    if (!scheme || !db.OpenExistingTable(table, ZTString(kTable)) || !FindLinkedElementRow(table, row, scheme, index, owner))
        return nullptr;
    auto manager = Make(scheme, owner, index);
    std::array<uint32_t, kListCount> heads{};
    // A kind written as NULL when empty reads NULL as none.
    for (size_t i = 0; i < kListCount; ++i)
        row.GetValue(ZTString(Kinds()[i].column), ZTDBRecvVariant::Link(&heads[i], Kinds()[i].nullWhenEmpty));
    manager->ReadUnknownParameters(db, table, row, false);
    for (size_t i = 0; i < kListCount; ++i) {
        ZTDBTable rulers;
        // A head of 0 reads no ruler, but the layer's rows of the kind are still looked for.
        if (!db.OpenExistingTable(rulers, ZTString(Kinds()[i].table))) continue;
        auto rulerScheme = SchemeInFile(owner, ZTString(Kinds()[i].table));
        // Collects the ids the chain went through, against which the layer's rows are compared.
        // With 5 and 7 passed, a further row 8 of the same layer sets m_unreachedRows.
        std::set<uint32_t> passed;
        manager->m_unreadLinks[i] = ReadElementChain(
            heads[i],
            [&](uint32_t v, uint32_t& next) { return Kinds()[i].read(db, rulers, rulerScheme, owner, v, next); },
            [&](const RulerPtr& ruler) { manager->m_lists[i].push_back(ruler); }, &passed);
        // The layer's rows of the kind that the chain passed over stay as stored and are told.
        if (AnyOwnedRowUnreached(rulers, rulerScheme, owner, passed)) manager->m_unreachedRows = true;
    }
    // The perspective rulers of a layer share its vanishing point rows: each chain's are looked for among all.
    const auto& perspectives = manager->m_lists[SlotOf(kRulerKindPerspective)];
    ZTDBTable points;
    const ZTString pointTable(ZTRulerVanishPoint::kTable);
    if (!perspectives.empty() && db.OpenExistingTable(points, pointTable)) {
        // One set serves the whole layer: if one ruler names points 1 and 2 and another 3 and 4,
        // checking each ruler by itself would report the other's points as unreached.
        std::set<uint32_t> named;
        for (const auto& ruler : perspectives) static_cast<const ZTRulerPerspective&>(*ruler).CollectNamedVanishPoints(named);
        if (AnyOwnedRowUnreached(points, SchemeInFile(owner, pointTable), owner, named)) manager->m_unreachedRows = true;
    }
    return manager;
}

} // namespace Zantor
