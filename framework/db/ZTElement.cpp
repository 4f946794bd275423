#include "framework/db/ZTElement.h"

#include <algorithm>
#include <utility>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

const ZTString kMainId("MainId");

void OwnerKeysOf(const std::shared_ptr<ZTElement>& owner, ZTElementOwnerIds& keys) {
    keys = ZTElementOwnerIds{};
    if (owner) owner->ComputeKeys(keys);
}

// The linked rows being loaded on this thread, outermost first: a link back to one of them is a cycle.
thread_local std::vector<std::pair<const ZTElementScheme*, uint32_t>> t_loading;

} // namespace

ZTElement::ZTElement() = default;

ZTElement::ZTElement(const ZTElementConstruction& c)
    : m_mainId(c.mainId), m_parent(c.parent), m_scheme(c.scheme) {
    if (m_mainId == 0 && c.scheme) m_mainId = c.scheme->NextIndex();
}

ZTElement::~ZTElement() = default;

void ZTElement::Reassign(const std::shared_ptr<ZTElementScheme>& scheme, const std::shared_ptr<ZTElement>& parent) {
    m_scheme = scheme;
    m_parent = parent;
    if (scheme) m_mainId = scheme->NextIndex();
}

void ZTElement::ComputeKeys(ZTElementOwnerIds& out) const {
    for (const ZTElement* e = this; e;) {
        if (auto scheme = e->m_scheme.lock()) {
            const uint32_t t = scheme->GetElementType();
            if (t & kOwnerLayerObject) out.At(kOwnerLayerObject) = e->m_mainId;
            else if (t & kOwnerLayer) out.At(kOwnerLayer) = e->m_mainId;
            else if (t & kOwnerCanvas) out.At(kOwnerCanvas) = e->m_mainId;
            if (t & kOwnerTrack) out.At(kOwnerTrack) = e->m_mainId;
            else if (t & kOwnerItem) out.At(kOwnerItem) = e->m_mainId;
            else if (t & kOwnerBank) out.At(kOwnerBank) = e->m_mainId;
        }
        auto parent = e->m_parent.lock();
        e = parent.get();
    }
}

bool ZTElement::AnySearchFlag() const {
    std::shared_ptr<const ZTElement> hold;
    for (const ZTElement* e = this; e;) {
        if (e->m_searchFlag) return true;
        auto parent = e->m_parent.lock();
        hold = parent;
        e = parent.get();
    }
    return false;
}

void ZTElement::QueueKeys(ZTDBTableRow& row) const {
    auto scheme = m_scheme.lock();
    ZTElementOwnerIds keys;
    OwnerKeysOf(m_parent.lock(), keys);
    row.SetValue(kMainId, ZTDBVariant(m_mainId));
    if (!scheme) return;
    for (uint32_t bit : kOwnerKeyBits)
        if (scheme->GetOwnerKeyBits() & bit) row.SetValue(OwnerKeyColumn(bit), ZTDBVariant(keys.Get(bit)));
}

bool ZTElement::GetRow(ZTDBTable& table, bool keep, ZTDBTableRow& row, bool& added) {
    table.ClearConditions();
    if (!AnySearchFlag()) {
        if (m_rowId >= 0) {
            table.AttachRow(row, m_rowId);
            added = false;
            return true;
        }
        if (!table.AddRow(row)) return false;
        QueueKeys(row);
        added = true;
        if (!keep) m_rowId = row.GetRowId();
        return true;
    }
    FindOrAddRow(table, row, added);
    if (!keep) m_rowId = row.GetRowId();
    return true;
}

void ZTElement::FindOrAddRow(ZTDBTable& table, ZTDBTableRow& row, bool& added) {
    table.SetCondition(ZTDBConditional(kMainId, 0, ZTDBVariant(m_mainId)));
    auto scheme = m_scheme.lock();
    auto parent = m_parent.lock();
    if (scheme && scheme->GetOwnerKeyBits() && parent) {
        ZTElementOwnerIds keys;
        parent->ComputeKeys(keys);
        for (uint32_t bit : kOwnerKeyBits)
            if (scheme->GetOwnerKeyBits() & bit)
                table.AddCondition(ZTDBConditional(OwnerKeyColumn(bit), 0, ZTDBVariant(keys.Get(bit))));
    }
    added = !table.FindFirstRow(row);
    table.ClearConditions();
    if (added) {
        table.AddRow(row);
        QueueKeys(row);
    }
}

bool ZTElement::IsRowCurrent() const { return m_rowId >= 0 && !AnySearchFlag(); }

void ZTElement::ResetDirty(bool keep) {
    if (!keep) m_searchFlag = false;
}

void ZTElement::DeleteRow(ZTDBTable& table) {
    if (m_rowId >= 0) {
        table.DeleteRowById(m_rowId);
        m_rowId = -1;
    }
    m_searchFlag = false;
}

void ZTElement::MarkRemoved() {
    m_searchFlag = true;
    if (auto scheme = m_scheme.lock()) {
        ZTElementOwnerIds keys;
        ComputeKeys(keys);
        scheme->AddRemoval(m_mainId, keys);
    }
}

void ZTElement::UnmarkRemoved() {
    m_searchFlag = true;
    if (auto scheme = m_scheme.lock()) {
        ZTElementOwnerIds keys;
        ComputeKeys(keys);
        scheme->CancelRemoval(m_mainId, keys);
    }
}

int32_t ZTElement::IsLocked() {
    auto parent = m_parent.lock();
    return parent ? parent->IsLocked() : 0;
}

int32_t ZTElement::GetInheritedValue(int32_t value) {
    auto parent = m_parent.lock();
    return parent ? parent->GetInheritedValue(value) : 0;
}

void ZTElement::LockKinds(uint32_t bits) {
    Lock();
    for (auto e = m_parent.lock(); e; e = e->m_parent.lock()) {
        auto scheme = e->m_scheme.lock();
        if (scheme && (scheme->GetElementType() & bits)) e->Lock();
    }
}

bool ZTElement::ReadUnknownParameters(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool withDeclared) {
    m_rowId = row.GetRowId();
    auto scheme = m_scheme.lock();
    if (!scheme) return row.ReadValues();
    std::vector<std::shared_ptr<ZTParameterScheme>> parameters = scheme->GetUnknownParameters();
    if (withDeclared)
        parameters.insert(parameters.end(), scheme->GetParameters().begin(), scheme->GetParameters().end());
    std::vector<std::shared_ptr<ZTUnknownData>> fresh;
    if (!m_unknownRead) {
        for (const auto& p : parameters) {
            auto datum = std::make_shared<ZTUnknownData>();
            datum->QueueRead(row, p);
            fresh.push_back(datum);
        }
    }
    const bool result = row.ReadValues();
    if (!m_unknownRead) {
        uint32_t base = scheme->GetElementType();
        if (base == 0) {
            auto parent = m_parent.lock();
            auto parentScheme = parent ? parent->m_scheme.lock() : nullptr;
            base = parentScheme ? parentScheme->GetElementType() : 0;
        }
        uint32_t mask = 0;
        auto self = GetSelf();
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (row.GetReadResult(parameters[i]->GetLabel()) != 1) continue;
            mask |= parameters[i]->GetLockMask(base);
            m_unknown.push_back(fresh[i]);
            fresh[i]->LoadLinkedElement(db, table, self);
        }
        if (mask) LockKinds(mask);
        m_unknownRead = true;
    }
    return result;
}

bool ZTElement::WriteUnknownParameters(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added) {
    if (added) {
        auto self = GetSelf();
        for (const auto& datum : m_unknown) {
            datum->QueueWrite(row);
            datum->WriteLinkedElement(db, table, self);
        }
    }
    return row.WriteValues();
}

void ZTElement::CopyUnknownData(const ZTElement& source) {
    for (const auto& d : source.m_unknown) {
        auto copy = std::make_shared<ZTUnknownData>();
        copy->m_parameter = d->m_parameter;
        copy->m_value = d->m_value;
        copy->m_linked = d->m_linked;
        m_unknown.push_back(copy);
    }
}

// ---- Unknown data -------------------------------------------------------------------------------------

void ZTUnknownData::QueueRead(ZTDBTableRow& row, const std::shared_ptr<ZTParameterScheme>& parameter) {
    m_parameter = parameter;
    switch (parameter->GetDataType()) {
    case 1: row.GetValue(parameter->GetLabel(), &m_value.emplace<uint64_t>(0)); break;
    case 2: row.GetValue(parameter->GetLabel(), &m_value.emplace<double>(0)); break;
    case 3: row.GetValue(parameter->GetLabel(), &m_value.emplace<ZTString>()); break;
    case 4: row.GetValue(parameter->GetLabel(), &m_value.emplace<ZTData>()); break;
    default: throw ZTException(1, "", 0, "");
    }
}

void ZTUnknownData::QueueWrite(ZTDBTableRow& row) {
    auto parameter = m_parameter.lock();
    if (!parameter || (parameter->GetOwnerType() & 0x1F07) || parameter->TestFlag(ZTParameterScheme::kFlagNotWritten))
        return;
    switch (parameter->GetDataType()) {
    case 1: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<uint64_t>(m_value))); break;
    case 2: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<double>(m_value))); break;
    case 3: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<ZTString>(m_value))); break;
    case 4: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<ZTData>(m_value))); break;
    default: throw ZTException(1, "", 0, "");
    }
}

void ZTUnknownData::LoadLinkedElement(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& element) {
    auto parameter = m_parameter.lock();
    if (!parameter || !parameter->TestFlag(ZTParameterScheme::kFlagLinkMainId) || parameter->GetDataType() != 1) return;
    if (!element) return;
    const uint32_t mainId = uint32_t(std::get<uint64_t>(m_value));
    std::shared_ptr<ZTElementScheme> linkedScheme;
    ZTDBTable ownTable;
    ZTDBTable* linkedTable = &table;
    if (parameter->TestFlag(ZTParameterScheme::kFlagSelfLink)) {
        linkedScheme = element->GetScheme();
    } else {
        auto scheme = element->GetScheme();
        auto array = scheme ? scheme->GetArray() : nullptr;
        linkedScheme = array ? array->Find(parameter->GetLinkTable()) : nullptr;
        if (!linkedScheme) throw ZTException(1, "", 0, "");
        db.OpenTable(ownTable, linkedScheme->GetTableName());
        linkedTable = &ownTable;
    }
    if (!linkedScheme) return;
    // A file whose links lead back to a row being loaded would recurse for ever: the link stays unloaded.
    const std::pair<const ZTElementScheme*, uint32_t> key{linkedScheme.get(), mainId};
    if (std::find(t_loading.begin(), t_loading.end(), key) != t_loading.end()) return;
    ZTDBTableRow row;
    if (!FindElementRow(*linkedTable, row, linkedScheme, mainId, element)) return;
    auto elementScheme = element->GetScheme();
    auto parent = elementScheme && elementScheme->GetElementType() != 0 ? element : element->GetParent();
    m_linked = ZTUnknownElement::Create(linkedScheme, parent, mainId);
    t_loading.push_back(key);
    struct Pop {
        ~Pop() { t_loading.pop_back(); }
    } pop;
    m_linked->ReadUnknownParameters(db, *linkedTable, row, true);
}

void ZTUnknownData::WriteLinkedElement(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>&) {
    if (!m_linked) return;
    auto parameter = m_parameter.lock();
    ZTDBTable ownTable;
    ZTDBTable* linkedTable = &table;
    if (!parameter || !parameter->TestFlag(ZTParameterScheme::kFlagSelfLink)) {
        auto scheme = m_linked->GetScheme();
        if (!scheme) return;
        db.OpenTable(ownTable, scheme->GetTableName());
        linkedTable = &ownTable;
    }
    ZTDBTableRow row;
    bool added = false;
    m_linked->FindOrAddRow(*linkedTable, row, added);
    m_linked->WriteUnknownParameters(db, *linkedTable, row, added);
}

std::shared_ptr<ZTUnknownElement> ZTUnknownElement::Create(const std::shared_ptr<ZTElementScheme>& scheme,
                                                           const std::shared_ptr<ZTElement>& parent, uint32_t mainId) {
    std::shared_ptr<ZTUnknownElement> e(new ZTUnknownElement(ZTElementConstruction{scheme, parent, mainId}));
    e->m_self = e;
    return e;
}

bool FindElementRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                    uint32_t mainId, const std::shared_ptr<ZTElement>& owner) {
    if (mainId == 0) return false;
    table.SetCondition(ZTDBConditional(kMainId, 0, ZTDBVariant(mainId)));
    if (scheme && scheme->GetOwnerKeyBits()) {
        ZTElementOwnerIds keys;
        OwnerKeysOf(owner, keys);
        for (uint32_t bit : kOwnerKeyBits)
            if (scheme->GetOwnerKeyBits() & bit)
                table.AddCondition(ZTDBConditional(OwnerKeyColumn(bit), 0, ZTDBVariant(keys.Get(bit))));
    }
    const bool found = table.FindFirstRow(row);
    table.ClearConditions();
    return found;
}

} // namespace Zantor
