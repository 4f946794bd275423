#pragma once
// The kinds whose row is their plain members name each column once, with its member: the table's
// declaration, the row's writes and reads and the copy all follow that one list.
#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/vector/ZTSpecialRuler.h"

namespace Zantor {

// A column without a member is its family's to write and read (a curve's kind and blob).
template <class R>
struct SRulerField {
    SRulerColumn column;
    std::variant<std::monostate, uint32_t R::*, int32_t R::*, double R::*> member;
};

template <class R>
std::vector<SRulerColumn> RulerColumnsOf(std::span<const SRulerField<R>> fields) {
    std::vector<SRulerColumn> columns;
    for (const SRulerField<R>& field : fields) columns.push_back(field.column);
    return columns;
}

template <class R, class Visit>
void ForEachRulerMember(std::span<const SRulerField<R>> fields, Visit&& visit) {
    for (const SRulerField<R>& field : fields) {
        std::visit(
            [&](auto member) {
                if constexpr (!std::is_same_v<decltype(member), std::monostate>) visit(field.column.label, member);
            },
            field.member);
    }
}

template <class R>
void QueueRulerWrites(ZTDBTableRow& row, const R& ruler, std::span<const SRulerField<R>> fields) {
    ForEachRulerMember(
        fields, [&](const char* label, auto member) { row.SetValue(ZTString(label), ZTDBVariant(ruler.*member)); });
}

template <class R>
void QueueRulerReads(ZTDBTableRow& row, R& ruler, std::span<const SRulerField<R>> fields) {
    ForEachRulerMember(fields,
                       [&](const char* label, auto member) { row.GetValue(ZTString(label), &(ruler.*member)); });
}

template <class R>
void CopyRulerMembers(R& to, const R& from, std::span<const SRulerField<R>> fields) {
    ForEachRulerMember(fields, [&](const char*, auto member) { to.*member = from.*member; });
}

} // namespace Zantor
