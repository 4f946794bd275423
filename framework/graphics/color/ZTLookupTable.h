#pragma once
// A tone lookup table: 65536 16-bit entries with a derived 256-entry 8-bit form. Copies share the storage;
// every write first makes it the writer's own.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTLookupTable {
public:
    struct SInternalLookupTable {
        uint16_t table16[65536];
        // Entry i is the high byte of 16-bit entry i * 257.
        uint8_t table8[256];
    };

    ZTLookupTable() = default;
    ZTLookupTable(const ZTLookupTable& other) = default;
    ZTLookupTable& operator=(const ZTLookupTable& other) = default;
    virtual ~ZTLookupTable() = default;

    // count capped at 65536; entries count..65535 take their own index.
    void Set(const uint16_t* values, int32_t count);
    // The entries; identity storage is made first when there is none.
    const uint16_t* Get16();
    const uint8_t* Get8();
    // Every entry e becomes other[e]; nothing when either table has no storage.
    void Compose(const ZTLookupTable& other);
    // Entry x becomes 65535 - entry(65535 - x); nothing without storage.
    void Mirror();
    bool HasStorage() const noexcept { return m_table != nullptr; }

private:
    void MakeIdentity();

    SInternalLookupTable* m_table = nullptr;
    std::shared_ptr<SInternalLookupTable> m_owner;
};

} // namespace Zantor
