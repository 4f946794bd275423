#pragma once
// Ordered lists of elements stored as index chains: the owner's row names the first element, each element
// row names the next in its "NextIndex" column, 0 ends the list. Reading stops at a missing row and at
// the first index already read, so a damaged file whose chain loops back cannot hold the reader; either link
// is kept as stored, since the rows it stands for are not read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

namespace Zantor {

class ZTDBTable;
class ZTElement;
class ZTElementScheme;

// Whether a row of the scheme's table that the owner's keys select holds a MainId outside `passed`: a row no
// link of the owner's chain reached, which a reader tells. False for a scheme without owner keys, whose rows
// cannot be told apart by owner.
bool AnyOwnedRowUnreached(ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                          const std::shared_ptr<ZTElement>& owner, const std::set<uint32_t>& passed);

// read(index, next) returns the element (empty when its row is missing) and stores its "NextIndex" into
// next; append takes each element read, in chain order. Answers the index at which reading stopped, its row
// missing or read before (0 when the chain ended at 0), for the owner to tell and to write back after the
// elements it holds. `passed`, when given, receives every index the chain named.
template <class Read, class Append>
uint32_t ReadElementChain(uint32_t head, Read&& read, Append&& append, std::set<uint32_t>* passed = nullptr) {
    std::set<uint32_t> local;
    std::set<uint32_t>& seen = passed ? *passed : local;
    for (uint32_t v = head; v != 0;) {
        if (!seen.insert(v).second) return v;
        uint32_t next = 0;
        auto element = read(v, next);
        if (!element) return v;
        append(element);
        v = next;
    }
    return 0;
}

// write(element, next) for each element in order, next being the following element's MainId, `unread` last.
template <class List, class Write>
void WriteElementChain(const List& list, Write&& write, uint32_t unread = 0) {
    for (size_t i = 0; i < list.size(); ++i) write(list[i], i + 1 < list.size() ? list[i + 1]->GetMainId() : unread);
}

} // namespace Zantor
