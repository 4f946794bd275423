#pragma once
// Identifiers: static records that turn, on first use, into process-wide 32-bit ids. Named records with
// equal namespace and name texts share one id; anonymous records get one of their own.
#include <atomic>
#include <cstdint>

namespace Zantor {

class ZTString;

class ZTIdentifier {
public:
    // Anonymous.
    constexpr ZTIdentifier() noexcept : ZTIdentifier(nullptr, nullptr, 0) {}
    // kindFlag 1 named, 0 anonymous; the texts are not copied and may be null (read as empty).
    constexpr ZTIdentifier(const char* nameSpace, const char* name, int32_t kindFlag) noexcept
        : m_kindFlag(kindFlag), m_namespace(nameSpace), m_name(name) {}
    ~ZTIdentifier() = default;
    ZTIdentifier(const ZTIdentifier&) = delete;
    ZTIdentifier& operator=(const ZTIdentifier&) = delete;

    // Resolves once per registry (ZTException code 1 without registry; a later call tries again).
    uint32_t Get() const;
    operator uint32_t() const { return Get(); }

    bool operator==(uint32_t id) const { return Get() == id; }
    bool operator!=(uint32_t id) const { return Get() != id; }

    int32_t GetKindFlag() const noexcept { return m_kindFlag; }
    const char* GetNamespace() const noexcept { return m_namespace; }
    const char* GetName() const noexcept { return m_name; }

private:
    static constexpr uint32_t kUnresolved = 0;
    static constexpr uint32_t kResolving = 1;
    static constexpr uint32_t kResolved = 2;

    uint32_t ResolveSlow() const;
    void Resolve() const;

    int32_t m_kindFlag;
    const char* m_namespace;
    const char* m_name;
    // The once-only state and the count of threads waiting for it.
    mutable std::atomic<uint32_t> m_onceState{0};
    mutable std::atomic<uint32_t> m_onceWaiters{0};
    mutable uint32_t m_id = 0;
    // The registry the id came from (see ZTIdentifierRegistry::GetGeneration).
    mutable uint32_t m_generation = 0;
};

class ZTIdentifierRegistry {
public:
    static constexpr uint32_t kCounterStart = 0x10000000;

    virtual ~ZTIdentifierRegistry();

    // The process-wide registry: created unless one exists; destroyed with its maps.
    static void Create();
    static void Destroy();
    static ZTIdentifierRegistry* GetInstance() noexcept;
    // Counts the registries made so far. A program makes one; tests that share a process make one each, and
    // an id resolved from an earlier registry would name something else in the next.
    static uint32_t GetGeneration() noexcept { return s_generation.load(std::memory_order_acquire); }

    // kindFlag 0 hands out a fresh id without looking at the texts. declared is 1 for records, 0 for
    // run-time lookups; the id comes out the same either way.
    uint32_t RegisterName(const char* nameSpace, const char* name, int32_t kindFlag, int32_t declared);
    uint32_t RegisterString(const ZTString& nameSpace, const ZTString& name);

    // The same on the process-wide registry; throws ZTException code 1 if that registry is missing.
    static uint32_t Register(const char* nameSpace, const char* name, int32_t kindFlag, int32_t declared);
    static uint32_t RegisterStringGlobal(const ZTString& nameSpace, const ZTString& name);

private:
    ZTIdentifierRegistry();
    struct Maps;
    Maps* m_maps;
    static inline std::atomic<uint32_t> s_generation{0};
};

inline uint32_t ZTIdentifier::Get() const {
    if (m_onceState.load(std::memory_order_acquire) == kResolved &&
        m_generation == ZTIdentifierRegistry::GetGeneration())
        return m_id;
    return ResolveSlow();
}

// The first step of a program: creates the identifier registry; answers 1.
int InitializeIdentifiers();

} // namespace Zantor
