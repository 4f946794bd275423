#include "framework/app/ZTIdentifier.h"

#include <string>
#include <unordered_map>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {
std::atomic<ZTIdentifierRegistry*> g_registry{nullptr};
// Creation and destruction of the registry itself.
ZTCriticalSection& RegistrySlotLock() {
    static ZTCriticalSection lock;
    return lock;
}
} // namespace

struct ZTIdentifierRegistry::Maps {
    ZTCriticalSection lock;
    std::unordered_map<std::string, std::unordered_map<std::string, uint32_t>> namespaces;
    std::atomic<uint32_t> counter{kCounterStart};
};

uint32_t ZTIdentifier::ResolveSlow() const {
    for (;;) {
        uint32_t state = m_onceState.load(std::memory_order_seq_cst);
        if (state == kResolved) {
            if (m_generation == ZTIdentifierRegistry::GetGeneration()) return m_id;
            // Resolved by an earlier registry: resolve again.
            m_onceState.compare_exchange_strong(state, kUnresolved, std::memory_order_seq_cst);
            continue;
        }
        if (state == kUnresolved) {
            if (!m_onceState.compare_exchange_strong(state, kResolving, std::memory_order_seq_cst)) continue;
            try {
                Resolve();
            } catch (...) {
                // Unresolved again, so that a later call tries once more.
                m_onceState.store(kUnresolved, std::memory_order_seq_cst);
                if (m_onceWaiters.load(std::memory_order_seq_cst) != 0) m_onceState.notify_all();
                throw;
            }
            m_onceState.store(kResolved, std::memory_order_seq_cst);
            if (m_onceWaiters.load(std::memory_order_seq_cst) != 0) m_onceState.notify_all();
            return m_id;
        }
        m_onceWaiters.fetch_add(1, std::memory_order_seq_cst);
        m_onceState.wait(kResolving, std::memory_order_seq_cst);
        m_onceWaiters.fetch_sub(1, std::memory_order_seq_cst);
    }
}

void ZTIdentifier::Resolve() const {
    const uint32_t generation = ZTIdentifierRegistry::GetGeneration();
    m_id = ZTIdentifierRegistry::Register(m_namespace ? m_namespace : "", m_name ? m_name : "", m_kindFlag, 1);
    m_generation = generation;
}

ZTIdentifierRegistry::ZTIdentifierRegistry() : m_maps(new Maps) {}

ZTIdentifierRegistry::~ZTIdentifierRegistry() { delete m_maps; }

void ZTIdentifierRegistry::Create() {
    ZTAutoCriticalSection hold(RegistrySlotLock());
    if (!g_registry.load()) {
        g_registry.store(new ZTIdentifierRegistry);
        s_generation.fetch_add(1, std::memory_order_acq_rel);
    }
}

void ZTIdentifierRegistry::Destroy() {
    ZTAutoCriticalSection hold(RegistrySlotLock());
    delete g_registry.exchange(nullptr);
}

ZTIdentifierRegistry* ZTIdentifierRegistry::GetInstance() noexcept { return g_registry.load(); }

uint32_t ZTIdentifierRegistry::RegisterName(const char* nameSpace, const char* name, int32_t kindFlag,
                                            int32_t declared) {
    (void)declared;
    if (kindFlag == 0) return m_maps->counter.fetch_add(1) + 1;
    ZTAutoCriticalSection hold(m_maps->lock);
    auto& names = m_maps->namespaces[nameSpace ? nameSpace : ""];
    const std::string key(name ? name : "");
    auto found = names.find(key);
    if (found != names.end()) return found->second;
    const uint32_t id = m_maps->counter.fetch_add(1) + 1;
    names.emplace(key, id);
    return id;
}

uint32_t ZTIdentifierRegistry::RegisterString(const ZTString& nameSpace, const ZTString& name) {
    ZTData nameSpaceBytes, nameBytes;
    StringToUTF8(nameSpaceBytes, nameSpace);
    StringToUTF8(nameBytes, name);
    const std::string nameSpaceText(reinterpret_cast<const char*>(nameSpaceBytes.GetBytes()),
                                    static_cast<size_t>(nameSpaceBytes.GetSize()));
    const std::string nameText(reinterpret_cast<const char*>(nameBytes.GetBytes()),
                               static_cast<size_t>(nameBytes.GetSize()));
    return RegisterName(nameSpaceText.c_str(), nameText.c_str(), 1, 0);
}

uint32_t ZTIdentifierRegistry::Register(const char* nameSpace, const char* name, int32_t kindFlag,
                                        int32_t declared) {
    ZTIdentifierRegistry* registry = g_registry.load();
    if (!registry) throw ZTException(1, "", 0, "");
    return registry->RegisterName(nameSpace, name, kindFlag, declared);
}

uint32_t ZTIdentifierRegistry::RegisterStringGlobal(const ZTString& nameSpace, const ZTString& name) {
    ZTIdentifierRegistry* registry = g_registry.load();
    if (!registry) throw ZTException(1, "", 0, "");
    return registry->RegisterString(nameSpace, name);
}

int InitializeIdentifiers() {
    ZTIdentifierRegistry::Create();
    return 1;
}

} // namespace Zantor
