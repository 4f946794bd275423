#pragma once
// The first part of every catalog information record: a name and a comment.
#include <algorithm>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "velkor/core/VKDName.h"

namespace Velkor {

struct VKDCatalogInfoBase {
    VKDName name;
    Zantor::ZTString comment;

    const VKDName& GetName() const noexcept { return name; }
    void SetName(const VKDName& value) { name = value; }
    const Zantor::ZTString& GetComment() const noexcept { return comment; }
    void SetComment(const Zantor::ZTString& value) { comment = value; }
};

using VKDNameSet = std::unordered_set<VKDName, VKDNameHash>;

// The entries' keys in identifier order, for writing the same bytes whatever the hash order.
template <class Container>
std::vector<const typename Container::value_type*> SortedByName(const Container& container) {
    std::vector<const typename Container::value_type*> sorted;
    sorted.reserve(container.size());
    for (const auto& entry : container) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(*a)>, VKDName>)
            return *a < *b;
        else
            return a->first < b->first;
    });
    return sorted;
}

} // namespace Velkor
