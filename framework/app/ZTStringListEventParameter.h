#pragma once
// The record shared by the payloads that carry a list of strings (paths, URLs, handed-over arguments),
// and the operations they share. Copies of a payload share the list.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEventParameter.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SStringListEventParameter {
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> strings;
};

template <class Derived, class Record = SStringListEventParameter>
class ZTStringListEventParameter : public ZTEventParameter<Derived, Record> {
public:
    // A new list holding a new copy of each string.
    void SetStrings(const std::vector<ZTString>& strings) {
        auto list = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
        list->reserve(strings.size());
        for (const ZTString& s : strings) list->push_back(std::make_shared<ZTString>(s));
        this->m_record.strings = std::move(list);
    }
    // 0 without a list.
    int32_t GetCount() const noexcept {
        return this->m_record.strings ? static_cast<int32_t>(this->m_record.strings->size()) : 0;
    }
    // The entry, or out emptied outside the list.
    void GetString(int32_t index, ZTString& out) const {
        if (index >= 0 && index < GetCount() && (*this->m_record.strings)[static_cast<size_t>(index)])
            out = *(*this->m_record.strings)[static_cast<size_t>(index)];
        else
            out = ZTString();
    }

protected:
    using ZTEventParameter<Derived, Record>::ZTEventParameter;
};

} // namespace Zantor
