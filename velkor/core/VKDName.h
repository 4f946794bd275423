#pragma once
// The key of everything the library finds again: an identifier plus two texts. Identity, hash and order
// are the identifier's alone; the texts are what users and files see.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDUuid.h"

namespace Velkor {

class VKDName {
public:
    VKDName() = default;
    // A new random identifier and the text in both slots; an empty text gives the nil name.
    explicit VKDName(const Zantor::ZTString& text);
    // Both a valid identifier and a non-empty text, or the nil name.
    VKDName(const VKDUuid& identifier, const Zantor::ZTString& text);
    VKDName(const VKDName&) = default;
    VKDName& operator=(const VKDName&) = default;
    ~VKDName() = default;

    const VKDUuid& GetUuid() const noexcept { return m_uuid; }
    // Slot 0 or 1; any other index gives one empty string that lives as long as the process.
    const Zantor::ZTString& GetText(int32_t slot) const;
    // Kept empty on a nil name.
    void SetSecondText(const Zantor::ZTString& text);
    void SetText1(const Zantor::ZTString& text) { SetSecondText(text); }

    bool TextEquals(const VKDName& other) const;
    bool Equals(const VKDName& other) const noexcept { return m_uuid.Equals(other.m_uuid); }
    uint32_t Hash() const noexcept { return m_uuid.Hash(); }

    bool operator==(const VKDName& other) const noexcept { return Equals(other); }
    bool operator<(const VKDName& other) const noexcept { return m_uuid.Less(other.m_uuid); }

private:
    VKDUuid m_uuid;
    Zantor::ZTString m_text[2];
};

// For hashed containers keyed by name identity.
struct VKDNameHash {
    size_t operator()(const VKDName& name) const noexcept { return name.Hash(); }
};

} // namespace Velkor
