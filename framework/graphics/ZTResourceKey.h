#pragma once
// A reference to an identifier of a resource package's identifier table, turned into the process-wide
// identifier id the first time the id is needed; afterwards only the id is kept. A key can also be given
// an id directly.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTResource;

class ZTResourceKey {
public:
    ZTResourceKey() = default;
    ZTResourceKey(const ZTResourceKey& other) = default;
    ZTResourceKey& operator=(const ZTResourceKey& other) = default;
    virtual ~ZTResourceKey() = default;

    // entry is 1-based; the id is 0 until resolved.
    void SetPackageEntry(const std::shared_ptr<ZTResource>& package, int32_t entry);
    // Releases the package.
    void SetId(uint32_t id);
    // Resolves first when package and entry are both set (an entry beyond the table gives 0); without an
    // identifier registry ZTException code 1, and the key stays unresolved.
    uint32_t GetId();

    bool IsResolved() const noexcept { return !m_package && m_entry == 0; }
    const std::shared_ptr<ZTResource>& GetPackage() const noexcept { return m_package; }

private:
    std::shared_ptr<ZTResource> m_package;
    int32_t m_entry = 0;
    uint32_t m_id = 0;
};

} // namespace Zantor
