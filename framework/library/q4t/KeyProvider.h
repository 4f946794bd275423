#pragma once
// Who supplies the cipher key of a container. The key is given by the owner; the library holds none.
#include <memory>
#include <string>

namespace Q4T {

class WillGetKey {
public:
    virtual ~WillGetKey() = default;
    virtual std::unique_ptr<WillGetKey> Clone() const = 0;
    virtual std::string GetKey() const = 0;
};

class WillGetFixedKey : public WillGetKey {
public:
    explicit WillGetFixedKey(std::string key) : m_key(std::move(key)) {}
    ~WillGetFixedKey() override;
    std::unique_ptr<WillGetKey> Clone() const override { return std::make_unique<WillGetFixedKey>(m_key); }
    std::string GetKey() const override { return m_key; }

private:
    std::string m_key;
};

// Overwrites a key's bytes in a way the compiler keeps.
void WipeKey(std::string& key);

} // namespace Q4T
