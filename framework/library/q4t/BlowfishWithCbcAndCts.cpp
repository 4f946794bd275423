/*
 * Enciphers and deciphers byte buffers with OpenSSL's Blowfish in CBC mode and does the ciphertext
 * stealing by hand. A successful SetKey builds a BlowfishSchedule bound to one direction; until
 * then Encrypt and Decrypt return false. Encrypt draws two words and hands them to EncryptWithIv,
 * which stores them in front of the ciphertext, where Decrypt finds them. Beyond a single block,
 * both sides run Cbc over the head and handle the tail and the block before it separately.
 */
#include "framework/library/q4t/BlowfishWithCbcAndCts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

namespace Crypto {

namespace {

constexpr unsigned kBlock = 8;

// Blowfish lives in OpenSSL's legacy provider; it is loaded into a library context of our own so that
// the process's default context keeps its own providers.
EVP_CIPHER* BlowfishCbc() {
    // Fetched once, when the first schedule is built. A failed load is remembered too: the pointer
    // stays null and every later SetKey returns false.
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context || !OSSL_PROVIDER_load(context, "legacy")) return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(context, "BF-CBC", nullptr);
    }();
    return cipher;
}

// OpenSSL reads each half as a big-endian word, so the bytes of each group of four are reversed
// before and after the cipher: 01 02 03 04 becomes 04 03 02 01.
void SwapHalves(unsigned char* bytes, size_t n) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

void StoreLittle(unsigned char* out, uint32_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

} // namespace

// One key schedule inside an OpenSSL cipher context, which wipes it when it is freed.
class BlowfishSchedule {
public:
    BlowfishSchedule(const unsigned char* key, unsigned length, bool encipher) : m_encipher(encipher) {
        m_context = EVP_CIPHER_CTX_new();
        if (!m_context) throw std::bad_alloc();
        EVP_CIPHER* cipher = BlowfishCbc();
        // The order matters: the key length needs a chosen cipher and must be set before the key,
        // because the schedule is computed from that many bytes. Padding is off so that an update
        // returns as many bytes as it takes; with it on, deciphering would hold back the last
        // block.
        m_ready = cipher && EVP_CipherInit_ex2(m_context, cipher, nullptr, nullptr, encipher, nullptr) &&
                  EVP_CIPHER_CTX_set_key_length(m_context, int(length)) &&
                  EVP_CipherInit_ex2(m_context, nullptr, key, nullptr, encipher, nullptr) &&
                  EVP_CIPHER_CTX_set_padding(m_context, 0);
    }
    ~BlowfishSchedule() { EVP_CIPHER_CTX_free(m_context); }
    BlowfishSchedule(const BlowfishSchedule&) = delete;
    BlowfishSchedule& operator=(const BlowfishSchedule&) = delete;

    bool IsReady() const { return m_ready; }

    // Plain CBC in place over whole blocks, with the little-endian halves of this format.
    bool Cbc(unsigned char* data, size_t n, const unsigned char* iv) {
        // Swapped in a copy, because iv may point at the header that EncryptWithIv has just
        // written to the output.
        unsigned char chain[kBlock];
        std::memcpy(chain, iv, kBlock);
        SwapHalves(chain, kBlock);
        SwapHalves(data, n);
        // Null cipher and key keep the schedule and only restart the chain, so one schedule serves
        // many calls.
        bool ok = EVP_CipherInit_ex2(m_context, nullptr, nullptr, chain, m_encipher, nullptr) != 0;
        for (size_t done = 0; ok && done < n;) {
            // The length parameter is an int; 2^30 fits it and is a multiple of 8, so each piece
            // ends on a block boundary.
            const int piece = int(std::min<size_t>(n - done, size_t(1) << 30));
            int written = 0;
            ok = EVP_CipherUpdate(m_context, data + done, &written, data + done, piece) && written == piece;
            done += size_t(piece);
        }
        SwapHalves(data, n);
        return ok;
    }

private:
    EVP_CIPHER_CTX* m_context = nullptr;
    bool m_encipher;
    bool m_ready = false;
};

namespace {

bool ReplaceSchedule(BlowfishSchedule*& schedule, const unsigned char* key, unsigned length, bool encipher) {
    if (!key || length < 8 || length > 56) return false;
    auto* fresh = new BlowfishSchedule(key, length, encipher);
    if (!fresh->IsReady()) {
        delete fresh;
        return false;
    }
    delete schedule;
    schedule = fresh;
    return true;
}

// Blocks [0, k) and the tail [k, m) of a buffer of m >= 9 bytes; a whole last block is a tail too.
unsigned HeadLength(unsigned m) { return m % kBlock == 0 ? m - kBlock : m - m % kBlock; }

} // namespace

BlowfishWithCbcAndCtsEncryptor::BlowfishWithCbcAndCtsEncryptor() = default;
BlowfishWithCbcAndCtsEncryptor::~BlowfishWithCbcAndCtsEncryptor() { delete m_schedule; }

bool BlowfishWithCbcAndCtsEncryptor::SetKey(const unsigned char* key, unsigned length) {
    return ReplaceSchedule(m_schedule, key, length, true);
}

bool BlowfishWithCbcAndCtsEncryptor::Encrypt(const char* in, unsigned n, char* out) {
    if (!m_schedule || !in || !out || n < kBlock) return false;
    const uint32_t iv0 = DrawInitialisationWord();
    const uint32_t iv1 = DrawInitialisationWord();
    return EncryptWithIv(in, n, out, iv0, iv1);
}

bool BlowfishWithCbcAndCtsEncryptor::EncryptWithIv(const char* in, unsigned n, char* out, uint32_t iv0,
                                                   uint32_t iv1) {
    if (!m_schedule || !in || !out || n < kBlock) return false;
    auto* iv = reinterpret_cast<unsigned char*>(out);
    StoreLittle(iv, iv0);
    StoreLittle(iv + 4, iv1);
    unsigned char* data = iv + kBlock;
    std::memmove(data, in, n);
    if (n == kBlock) return m_schedule->Cbc(data, kBlock, iv);
    // For n = 20, k is 16 and r is 4; for n = 16, both are 8. So r runs from 1 to 8 and at least
    // one whole block precedes the tail.
    const unsigned k = HeadLength(n), r = n - k;
    if (!m_schedule->Cbc(data, k, iv)) return false;
    // The zero-padded tail is enciphered with the last head block as its chain and takes that
    // block's place; the first r bytes of the displaced block follow. With r = 4 its other four
    // bytes are dropped, and Decrypt recovers them because the padding there was zero.
    unsigned char last[kBlock], tail[kBlock] = {};
    std::memcpy(last, data + k - kBlock, kBlock);
    std::memcpy(tail, data + k, r);
    if (!m_schedule->Cbc(tail, kBlock, last)) return false;
    std::memcpy(data + k - kBlock, tail, kBlock);
    std::memcpy(data + k, last, r);
    return true;
}

BlowfishWithCbcAndCtsDecryptor::BlowfishWithCbcAndCtsDecryptor() = default;
BlowfishWithCbcAndCtsDecryptor::~BlowfishWithCbcAndCtsDecryptor() { delete m_schedule; }

bool BlowfishWithCbcAndCtsDecryptor::SetKey(const unsigned char* key, unsigned length) {
    return ReplaceSchedule(m_schedule, key, length, false);
}

bool BlowfishWithCbcAndCtsDecryptor::Decrypt(const char* in, unsigned n, char* out) {
    if (!m_schedule || !in || !out || n < 2 * kBlock) return false;
    unsigned char iv[kBlock];
    // Taken before the move, which overwrites it when in and out are the same buffer.
    std::memcpy(iv, in, kBlock);
    const unsigned m = n - kBlock;
    auto* data = reinterpret_cast<unsigned char*>(out);
    std::memmove(data, in + kBlock, m);
    if (m == kBlock) return m_schedule->Cbc(data, kBlock, iv);
    const unsigned k = HeadLength(m), r = m - k;
    // The block before the tail deciphers to the padded tail XOR the stolen block.
    static constexpr unsigned char kZero[kBlock] = {};
    unsigned char mixed[kBlock], stolen[kBlock];
    std::memcpy(mixed, data + k - kBlock, kBlock);
    if (!m_schedule->Cbc(mixed, kBlock, kZero)) return false;
    std::memcpy(stolen, data + k, r);
    // Where the padding was zero, mixed holds the displaced block's own bytes, so bytes r to 7
    // come from there.
    std::memcpy(stolen + r, mixed + r, kBlock - r);
    for (unsigned i = 0; i < r; ++i) data[k + i] = char(mixed[i] ^ stolen[i]);
    // With the displaced block back in place, the head is plain CBC again.
    std::memcpy(data + k - kBlock, stolen, kBlock);
    return m_schedule->Cbc(data, k, iv);
}

uint32_t DrawInitialisationWord() {
    struct Generator {
        uint32_t x, y, z, w;
    };
    static std::mutex lock;
    static Generator state = [] {
        // The seeding recurrence of MT19937 in signed 64-bit arithmetic from the time in seconds.
        int64_t s = int64_t(std::time(nullptr));
        uint32_t words[4];
        for (int i = 1; i <= 4; ++i) {
            s = int64_t(1812433253ull * uint64_t(s ^ (s >> 30)) + uint64_t(i - 1));
            words[i - 1] = uint32_t(s);
        }
        return Generator{words[0], words[1], words[2], words[3]};
    }();
    std::lock_guard<std::mutex> guard(lock);
    const uint32_t t = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ t ^ (t >> 8);
    // The square needs 64 bits, and the remainder brings it into 0 to 0xFFFFFFFE: a state.w of
    // 65536 squares to 2^32 and gives 1.
    return uint32_t((uint64_t(state.w) * state.w) % 0xFFFFFFFFull);
}

} // namespace Crypto
