/*
 * Maps keys to owned prototypes and answers each Create with a fresh clone, so callers never share
 * an object with the factory. CloneCreator gives a single prototype value semantics by cloning on
 * copy, which is what lets the map, and with it a whole Factory, be copied deeply. A key that is
 * not in the map goes to a replaceable policy object, which is cloned along with the factory. With
 * the default policies, T needs a const Clone() that returns an owning pointer, and deletion
 * through T* must be valid.
 */
#pragma once
// Prototype factories keyed by a value: each key holds one prototype that is cloned on request, and a
// policy decides what an unknown key yields. Every object is owned by exactly one holder.
#include <map>
#include <memory>
#include <utility>

namespace Common {

template <class T>
struct DefaultCloneCreatorCloningPolicy {
    static std::unique_ptr<T> Clone(const T* prototype) { return prototype ? prototype->Clone() : nullptr; }
};

template <class T>
struct DefaultCloneCreatorFreeingPolicy {
    static void Free(T* object) { delete object; }
};

// Holds a raw pointer so that the Freeing policy, not a smart pointer, decides how the prototype
// is released.
template <class T, class Cloning = DefaultCloneCreatorCloningPolicy<T>,
          class Freeing = DefaultCloneCreatorFreeingPolicy<T>>
class CloneCreator {
public:
    explicit CloneCreator(std::unique_ptr<T> prototype = nullptr) : m_prototype(prototype.release()) {}
    CloneCreator(const CloneCreator& other) : m_prototype(Cloning::Clone(other.m_prototype).release()) {}
    // The source is left null, so its destructor frees nothing and the prototype keeps one owner.
    CloneCreator(CloneCreator&& other) noexcept : m_prototype(std::exchange(other.m_prototype, nullptr)) {}
    // The by-value parameter is already a copy or a moved value. After the swap it carries the old
    // prototype away and frees it, which also makes self-assignment work.
    CloneCreator& operator=(CloneCreator other) noexcept {
        std::swap(m_prototype, other.m_prototype);
        return *this;
    }
    virtual ~CloneCreator() {
        if (m_prototype) Freeing::Free(m_prototype);
    }

    // Null when no prototype is held.
    std::unique_ptr<T> Create() const { return Cloning::Clone(m_prototype); }

private:
    T* m_prototype;
};

template <class T, class Key>
class WillCreateForUnknownKey {
public:
    virtual ~WillCreateForUnknownKey() = default;
    virtual std::unique_ptr<WillCreateForUnknownKey> Clone() const = 0;
    virtual std::unique_ptr<T> CreateForUnknownKey(const Key& key) const = 0;
};

template <class T, class Key>
class WillCreateNullForUnknownKey : public WillCreateForUnknownKey<T, Key> {
public:
    std::unique_ptr<WillCreateForUnknownKey<T, Key>> Clone() const override {
        return std::make_unique<WillCreateNullForUnknownKey>();
    }
    std::unique_ptr<T> CreateForUnknownKey(const Key&) const override { return nullptr; }
};

template <class T, class Key, class Cloning = DefaultCloneCreatorCloningPolicy<T>,
          class Freeing = DefaultCloneCreatorFreeingPolicy<T>>
class WillCreateCloneForUnknownKey : public WillCreateForUnknownKey<T, Key> {
public:
    explicit WillCreateCloneForUnknownKey(std::unique_ptr<T> prototype) : m_creator(std::move(prototype)) {}
    // A policy without prototype clones to nothing.
    std::unique_ptr<WillCreateForUnknownKey<T, Key>> Clone() const override {
        std::unique_ptr<T> prototype = m_creator.Create();
        // A factory copied from one with such a policy ends up with a null policy. Its Create
        // still answers null for unknown keys, so the behaviour is the same.
        if (!prototype) return nullptr;
        return std::make_unique<WillCreateCloneForUnknownKey>(std::move(prototype));
    }
    std::unique_ptr<T> CreateForUnknownKey(const Key&) const override { return m_creator.Create(); }

private:
    CloneCreator<T, Cloning, Freeing> m_creator;
};

template <class T, class Key>
class Factory {
public:
    Factory() : m_policy(std::make_unique<WillCreateNullForUnknownKey<T, Key>>()) {}
    // Copying the map clones each prototype through CloneCreator, so the two factories share
    // nothing.
    Factory(const Factory& other) : m_creators(other.m_creators), m_policy(ClonePolicy(other)) {}
    Factory& operator=(const Factory& other) {
        if (this != &other) {
            m_creators = other.m_creators;
            m_policy = ClonePolicy(other);
        }
        return *this;
    }
    virtual ~Factory() = default;

    // The first registration of a key stays; a later one is dropped and answers false.
    bool Register(const Key& key, CloneCreator<T> creator) {
        // When the key is already taken, the new prototype is freed by the time this call returns.
        return m_creators.emplace(key, std::move(creator)).second;
    }
    bool Register(const Key& key, std::unique_ptr<T> prototype) {
        return Register(key, CloneCreator<T>(std::move(prototype)));
    }
    std::unique_ptr<T> Create(const Key& key) const {
        auto it = m_creators.find(key);
        // A key registered with a null prototype counts as known: the result is null and the
        // policy is not asked.
        if (it != m_creators.end()) return it->second.Create();
        return m_policy ? m_policy->CreateForUnknownKey(key) : nullptr;
    }
    // Replaces the policy for later lookups only; null is accepted and makes unknown keys yield
    // null.
    void SetUnknownKeyPolicy(std::unique_ptr<WillCreateForUnknownKey<T, Key>> policy) {
        m_policy = std::move(policy);
    }

private:
    static std::unique_ptr<WillCreateForUnknownKey<T, Key>> ClonePolicy(const Factory& other) {
        return other.m_policy ? other.m_policy->Clone() : nullptr;
    }

    std::map<Key, CloneCreator<T>> m_creators;
    std::unique_ptr<WillCreateForUnknownKey<T, Key>> m_policy;
};

} // namespace Common
