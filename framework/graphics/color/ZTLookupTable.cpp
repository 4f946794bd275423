/*
 * Builds and combines tone tables, with Set as the single place that writes entries. It takes new
 * storage when the current one is shared, so other copies keep their values, and it rebuilds the
 * 8-bit form each time.
 */
#include "framework/graphics/color/ZTLookupTable.h"

#include <algorithm>
#include <vector>

namespace Zantor {

void ZTLookupTable::Set(const uint16_t* values, int32_t count) {
    count = std::clamp(count, 0, 65536);
    if (!m_owner || m_owner.use_count() > 1) {
        m_owner = std::make_shared<SInternalLookupTable>();
        m_table = m_owner.get();
    }
    // The values may live in this very storage (a table set from its own entries).
    if (count > 0 && values != m_table->table16) std::copy(values, values + count, m_table->table16);
    for (int32_t i = count; i < 65536; ++i) m_table->table16[i] = uint16_t(i);
    // Index 128 reads entry 32896 (0x8080), and 255 reads the last one, 65535.
    for (int32_t i = 0; i < 256; ++i) m_table->table8[i] = uint8_t(m_table->table16[i * 257] >> 8);
}

void ZTLookupTable::MakeIdentity() { Set(nullptr, 0); }

const uint16_t* ZTLookupTable::Get16() {
    if (!m_table) MakeIdentity();
    return m_table->table16;
}

const uint8_t* ZTLookupTable::Get8() {
    if (!m_table) MakeIdentity();
    return m_table->table8;
}

void ZTLookupTable::Compose(const ZTLookupTable& other) {
    if (!m_table || !other.m_table) return;
    // A separate buffer, because other may be this very table and must be read unchanged.
    std::vector<uint16_t> values(65536);
    for (int32_t i = 0; i < 65536; ++i) values[size_t(i)] = other.m_table->table16[m_table->table16[i]];
    Set(values.data(), 65536);
}

void ZTLookupTable::Mirror() {
    if (!m_table) return;
    std::vector<uint16_t> values(65536);
    // If entry 65535 is 60000, entry 0 becomes 5535.
    for (int32_t i = 0; i < 65536; ++i) values[size_t(i)] = uint16_t(65535 - m_table->table16[65535 - i]);
    Set(values.data(), 65536);
}

} // namespace Zantor
