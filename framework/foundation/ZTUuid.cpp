#include "framework/foundation/ZTUuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
namespace {

constexpr char16_t kDigits[] = u"0123456789abcdef";

int NibbleOf(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return 0;
}

} // namespace

namespace {

void FillRandom(uint8_t* bytes, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A value that is not random would not be unique.
            throw ZTException(1, "", 0, "");
        }
        filled += size_t(got);
    }
}

// Forks so far, counted in the child: a child must not hand out the random bytes its parent holds.
std::atomic<uint64_t> gForks{0};

// Random bytes fetched from the system a block at a time for the identifiers a thread makes; each byte is
// handed out once and wiped.
struct SRandomPool {
    uint8_t bytes[512];
    size_t left = 0;
    uint64_t forks = 0;
};

} // namespace

void CreateGuidBytes(uint8_t bytes[16]) {
    static const bool hooked = [] {
        pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)hooked;
    thread_local SRandomPool pool;
    const uint64_t forks = gForks.load(std::memory_order_relaxed);
    if (pool.forks != forks) {
        std::memset(pool.bytes, 0, sizeof pool.bytes);
        pool.left = 0;
        pool.forks = forks;
    }
    if (pool.left < 16) {
        FillRandom(pool.bytes, sizeof pool.bytes);
        pool.left = sizeof pool.bytes;
    }
    uint8_t* from = pool.bytes + (sizeof pool.bytes - pool.left);
    std::memcpy(bytes, from, 16);
    std::memset(from, 0, 16);
    pool.left -= 16;
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // the variant of RFC 4122
}

ZTUuid::ZTUuid() { CreateGuidBytes(m_bytes.data()); }

ZTUuid::ZTUuid(const uint8_t* bytes, int32_t length) { SetBytes(bytes, length); }

void ZTUuid::SetBytes(const uint8_t* bytes, int32_t length) {
    if (length != 16) throw ZTException(2, "", 0, "");
    std::memcpy(m_bytes.data(), bytes, 16);
}

void ZTUuid::ToString(ZTString& out) const {
    char16_t text[36];
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        text[n++] = kDigits[m_bytes[i] >> 4];
        text[n++] = kDigits[m_bytes[i] & 0x0F];
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = u'-';
    }
    out.Clear();
    out.Append(text, n);
}

void ZTUuid::FromString(const ZTString& text) {
    if (text.GetLength() != 36) return;
    Bytes bytes{};
    int nibble = 0;
    // With fewer than four dashes there are more digits than bytes: the extra ones are ignored.
    for (char16_t unit : text.GetView()) {
        if (unit == u'-') continue;
        if (nibble == 32) break;
        const int value = NibbleOf(unit);
        if (nibble % 2 == 0)
            bytes[nibble / 2] = uint8_t(value << 4);
        else
            bytes[nibble / 2] = uint8_t(bytes[nibble / 2] | value);
        ++nibble;
    }
    m_bytes = bytes;
}

} // namespace Zantor
