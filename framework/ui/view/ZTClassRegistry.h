#pragma once
// A registry from a class name to a creator, the common part of the view, window and attachment
// factories. Names are compared exactly (no case folding).
#include <unordered_map>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

template <class Creator>
class ZTClassRegistry {
public:
    ZTClassRegistry() = default;
    ZTClassRegistry(const ZTClassRegistry&) = delete;
    ZTClassRegistry& operator=(const ZTClassRegistry&) = delete;
    virtual ~ZTClassRegistry() = default;

    // A name registered before keeps its creator and throws ZTException code 2.
    void Register(const ZTString& name, const Creator& creator) {
        if (!m_creators.emplace(name, creator).second) throw ZTException(2, "", 0, "");
    }
    // ZTException code 1 for a name without creator.
    const Creator& Find(const ZTString& name) const {
        auto found = m_creators.find(name);
        if (found == m_creators.end() || !found->second) throw ZTException(1, "", 0, "");
        return found->second;
    }
    size_t GetCount() const noexcept { return m_creators.size(); }

private:
    std::unordered_map<ZTString, Creator, ZTStringHash, ZTStringEqual> m_creators;
};

// The factory behind a global pointer; ZTException code 1 while it does not exist.
template <class Factory>
Factory& RequireFactory(Factory* factory) {
    if (!factory) throw ZTException(1, "", 0, "");
    return *factory;
}

} // namespace Zantor
