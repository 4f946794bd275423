/*
 * Overwrites key bytes in place, leaving the string's length unchanged, including when a fixed-key
 * provider is destroyed.
 */
#include "framework/library/q4t/KeyProvider.h"

#include <openssl/crypto.h>

namespace Q4T {

WillGetFixedKey::~WillGetFixedKey() { WipeKey(m_key); }

void WipeKey(std::string& key) {
    if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
}

} // namespace Q4T
