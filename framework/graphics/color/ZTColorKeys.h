#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zantor {

// The distinct colours (low 24 bits) among `count` keys in ascending order, and for each key the place of its
// colour among them. A colour module converts each distinct colour once; the places carry the answers back.
void GroupColorKeys(const uint32_t* keys, size_t count, std::vector<uint32_t>& distinct,
                    std::vector<uint32_t>& placeOf);

} // namespace Zantor
