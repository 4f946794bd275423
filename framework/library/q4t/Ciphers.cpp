/*
 * Moves a data chunk's payload between streams, either copied as it is or passed through the
 * Blowfish classes. The plain pair copies piece by piece, while the Blowfish pair first gathers
 * the whole payload in memory, since the cipher works on one complete buffer. Decrypt and Encrypt
 * return false when input, cipher or output falls short.
 */
#include "framework/library/q4t/Ciphers.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace Q4T {

namespace {

constexpr std::streamsize kPiece = 1 << 16;

// Wipes the plain bytes of an enciphered piece when the buffer goes.
struct WipedBuffer {
    std::string bytes;
    ~WipedBuffer() {
        // Unlike a plain memset before a free, this call is not optimised away.
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

} // namespace

uint64_t CopyBytes(std::streambuf& from, std::streambuf& to, uint64_t n) {
    char buffer[kPiece];
    uint64_t done = 0;
    while (done < n) {
        const std::streamsize want = std::streamsize(std::min<uint64_t>(n - done, uint64_t(kPiece)));
        const std::streamsize got = from.sgetn(buffer, want);
        if (got <= 0) break;
        const std::streamsize put = to.sputn(buffer, got);
        done += uint64_t(std::max<std::streamsize>(put, 0));
        // A short read or write ends the copy, so callers detect failure by a count other than n.
        if (put != got || got != want) break;
    }
    return done;
}

bool ReadWhole(std::streambuf& from, uint64_t n, std::string& bytes) {
    bytes.clear();
    while (bytes.size() < n) {
        // Grows by at most 1 MiB at a time, so a length far beyond the real input fails before
        // that much memory is taken. For 2.5 MiB the steps are 1, 1 and 0.5.
        const size_t want = size_t(std::min<uint64_t>(n - bytes.size(), uint64_t(kPiece) * 16));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        const std::streamsize got = from.sgetn(bytes.data() + at, std::streamsize(want));
        bytes.resize(at + size_t(std::max<std::streamsize>(got, 0)));
        if (size_t(std::max<std::streamsize>(got, 0)) != want) return false;
    }
    return true;
}

bool NoDecrypting::Decrypt(std::streambuf& input, unsigned n, std::ostream& output) {
    std::streambuf* out = output.rdbuf();
    if (!out) return false;
    if (CopyBytes(input, *out, n) != n) {
        // The copy went straight to the buffer, past the stream's own error handling, so the state
        // is set by hand. Part of the content may already be written.
        output.setstate(std::ios::badbit);
        return false;
    }
    return true;
}

bool NoEncrypting::Encrypt(std::istream& input, unsigned n, std::streambuf& output) {
    std::streambuf* in = input.rdbuf();
    return in && CopyBytes(*in, output, n) == n;
}

// Clone makes an object without a key, so a clone's Decrypt fails until this has succeeded on it.
bool BlowfishWithCbcAndCtsDecrypting::SetKey(const std::string& key) {
    return m_decryptor.SetKey(reinterpret_cast<const unsigned char*>(key.data()), unsigned(key.size()));
}

bool BlowfishWithCbcAndCtsDecrypting::Decrypt(std::streambuf& input, unsigned n, std::ostream& output) {
    // Eight bytes of initialisation vector and at least one whole block.
    if (n < 16) return false;
    std::string cipherText;
    if (!ReadWhole(input, n, cipherText)) return false;
    WipedBuffer plain;
    plain.bytes.resize(n - 8);
    if (!m_decryptor.Decrypt(cipherText.data(), n, plain.bytes.data())) return false;
    output.write(plain.bytes.data(), std::streamsize(plain.bytes.size()));
    return bool(output);
}

bool BlowfishWithCbcAndCtsEncrypting::SetKey(const std::string& key) {
    return m_encryptor.SetKey(reinterpret_cast<const unsigned char*>(key.data()), unsigned(key.size()));
}

bool BlowfishWithCbcAndCtsEncrypting::Encrypt(std::istream& input, unsigned n, std::streambuf& output) {
    std::streambuf* in = input.rdbuf();
    WipedBuffer plain;
    // Reserved whole: growing would leave plain bytes behind unwiped.
    plain.bytes.reserve(n);
    // Content that ends before its measured length is a failure, never zeros in its place.
    if (!in || !ReadWhole(*in, n, plain.bytes)) return false;
    std::string cipherText(size_t(n) + 8, '\0');
    // Fewer than 8 content bytes fail here, already taken from the input but with nothing put into
    // the output.
    if (!m_encryptor.Encrypt(plain.bytes.data(), n, cipherText.data())) return false;
    return output.sputn(cipherText.data(), std::streamsize(cipherText.size())) ==
           std::streamsize(cipherText.size());
}

} // namespace Q4T
