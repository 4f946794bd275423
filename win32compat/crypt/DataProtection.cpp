/*
 * Encrypts and opens blobs with AES-256-GCM under one random key per data root, kept in a file. A
 * blob holds magic, version, nonce, ciphertext and tag, in that order. The caller's entropy is
 * authenticated but not stored, so opening needs the same entropy again. Protecting may create the
 * key; unprotecting only reads it, since a new key could open no existing blob. Results are handed
 * over in LocalAlloc memory that the caller frees.
 */
#include "win32compat/crypt/DataProtection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Memory.h"

namespace {

constexpr unsigned char kMagic[4] = {'Q', 'V', 'D', 'P'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeader = sizeof kMagic + 1;
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
constexpr size_t kKey = 32;

// The destructor wipes the key on every return path; OPENSSL_cleanse is used because a plain
// memset before the end of life may be optimised away. Pass it by reference to avoid further
// copies.
struct Key {
    unsigned char bytes[kKey];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// A read may deliver less than asked or be interrupted by a signal, hence the loop; an end of file
// before size bytes counts as failure.
bool ReadAll(int fd, unsigned char* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Once per key file and reason in a process.
void TellRefused(const std::string& path, const std::string& reason) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> g(lock);
    // The insertion succeeds only the first time, so a repeated refusal is silent while a new
    // reason for the same file is still told.
    if (told.insert(path + "\n" + reason).second)
        std::fprintf(stderr, "data protection: the key file %s is refused: %s\n", path.c_str(), reason.c_str());
}

// Only a regular file of ours, readable by nobody else, of exactly the key's size. A refused file is
// named on stderr with its reason once per process: every protection fails until it is mended, and it
// is never replaced, since what it protected would be lost.
bool ReadKeyFile(const std::string& path, Key& key) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no refusal: errno stays ENOENT, the one value on which LoadKey makes a
        // key.
        if (errno == ENOENT) return false;
        TellRefused(path, std::strerror(errno));
        // Set after the message, since printing may change errno.
        errno = EACCES;
        return false;
    }
    struct stat st;
    const char* refused = nullptr;
    // The checks look at the open descriptor, so the file examined is the one read, even if the
    // path is replaced meanwhile. For the mode, 0640 leaves 0040 and is refused, while 0600 leaves
    // 0.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) refused = "it is not a plain file";
    else if (st.st_uid != getuid()) refused = "it belongs to another user";
    else if ((st.st_mode & 0077) != 0) refused = "others may read or write it (its mode must be 0600)";
    else if (st.st_size != off_t(kKey)) refused = "its size is not that of a key";
    else if (!ReadAll(fd, key.bytes, kKey)) refused = "it cannot be read";
    close(fd);
    if (refused) {
        TellRefused(path, refused);
        errno = EACCES;
        return false;
    }
    return true;
}

// The key of this data root, made on first use. Two processes making it at once: the first placed wins
// and the other reads the winner's key.
bool LoadKey(Key& key, bool create) {
    const std::string folder = w32c::PrivateFolder("protect");
    if (folder.empty()) return false;
    const std::string path = folder + "/user.key";
    if (ReadKeyFile(path, key)) return true;
    // Anything but a missing file ends here, so a refused key is never followed by a new one.
    if (!create || errno != ENOENT) return false;
    Key fresh;
    if (RAND_bytes(fresh.bytes, int(kKey)) != 1) return false;
    // Never over a key another process made meanwhile: the first one placed wins.
    constexpr mode_t kKeyMode = 0600;
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.bytes), kKey);
    if (!w32c::WriteHostFile(path, {bytes}, {.mode = kKeyMode, .replace = false}) && errno != EEXIST) return false;
    // Reads back the file instead of using fresh, so the loser of a race gets the winner's key and
    // the placed file passes the same checks.
    return ReadKeyFile(path, key);
}

// Null and empty entropy both give just the five header bytes, so a blob made with one opens with
// the other. Both directions must build this identically or the tag will not match.
std::vector<unsigned char> AssociatedData(const DATA_BLOB* entropy) {
    std::vector<unsigned char> aad(kMagic, kMagic + sizeof kMagic);
    aad.push_back(kVersion);
    if (entropy && entropy->pbData && entropy->cbData) aad.insert(aad.end(), entropy->pbData, entropy->pbData + entropy->cbData);
    return aad;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Asks for at least one byte, so an empty result still has a pointer to free. The size stays 0
// until the caller has copied its data.
bool Allocate(DATA_BLOB* out, size_t size) {
    out->pbData = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size ? size : 1));
    out->cbData = 0;
    return out->pbData != nullptr;
}

} // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags,
                      DATA_BLOB* dataOut) {
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & CRYPTPROTECT_LOCAL_MACHINE) return Fail(ERROR_NOT_SUPPORTED);
    // Keeps the whole blob within the range of int, the type in which OpenSSL takes lengths.
    if (dataIn->cbData > 0x7FFFFFFFu - (kHeader + kNonce + kTag)) return Fail(ERROR_INVALID_PARAMETER);
    Key key;
    if (!LoadKey(key, true)) return Fail(ERROR_ACCESS_DENIED);
    // GCM adds no padding: 10 bytes of input give 5 + 12 + 10 + 16 = 43.
    const size_t size = kHeader + kNonce + dataIn->cbData + kTag;
    std::vector<unsigned char> blob(size);
    std::memcpy(blob.data(), kMagic, sizeof kMagic);
    blob[sizeof kMagic] = kVersion;
    unsigned char* nonce = blob.data() + kHeader;
    unsigned char* body = nonce + kNonce;
    // GCM must not reuse a nonce under the same key, so each call draws a new one; equal inputs
    // therefore give different blobs.
    if (RAND_bytes(nonce, int(kNonce)) != 1) return Fail(ERROR_ACCESS_DENIED);
    const std::vector<unsigned char> aad = AssociatedData(entropy);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    // The update without an output buffer feeds the associated data and must precede the body. The
    // tag exists only after the final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), int(aad.size())) != 1 ||
        (dataIn->cbData && EVP_EncryptUpdate(ctx.get(), body, &n, dataIn->pbData, int(dataIn->cbData)) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), body + dataIn->cbData, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTag), body + dataIn->cbData) != 1)
        return Fail(ERROR_INVALID_DATA);
    // The output is first touched here, once encryption has succeeded.
    if (!Allocate(dataOut, size)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(dataOut->pbData, blob.data(), size);
    dataOut->cbData = DWORD(size);
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD flags, DATA_BLOB* dataOut) {
    if (description) *description = nullptr;
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & CRYPTPROTECT_LOCAL_MACHINE) return Fail(ERROR_NOT_SUPPORTED);
    // The length is tested first: it keeps memcmp inside the input and the subtraction below from
    // wrapping. The minimum of 33 bytes is a blob of empty data.
    if (dataIn->cbData < kHeader + kNonce + kTag || std::memcmp(dataIn->pbData, kMagic, sizeof kMagic) != 0 ||
        dataIn->pbData[sizeof kMagic] != kVersion)
        return Fail(ERROR_INVALID_DATA);
    Key key;
    if (!LoadKey(key, false)) return Fail(ERROR_INVALID_DATA);
    const unsigned char* nonce = dataIn->pbData + kHeader;
    const unsigned char* body = nonce + kNonce;
    const size_t length = dataIn->cbData - kHeader - kNonce - kTag;
    std::vector<unsigned char> plain(length ? length : 1);
    const std::vector<unsigned char> aad = AssociatedData(entropy);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    unsigned char tag[kTag];
    // A copy, because the control call takes a pointer to non-const data.
    std::memcpy(tag, body + length, kTag);
    // The tag must be set before the final step, which compares it. Until that succeeds, the bytes
    // in plain are unverified and must not reach the caller.
    const bool opened =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), int(aad.size())) == 1 &&
        (length == 0 || EVP_DecryptUpdate(ctx.get(), plain.data(), &n, body, int(length)) == 1) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTag), tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &n) == 1;
    if (!opened) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return Fail(ERROR_INVALID_DATA);
    }
    if (!Allocate(dataOut, length)) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (length) std::memcpy(dataOut->pbData, plain.data(), length);
    dataOut->cbData = DWORD(length);
    // Wipes the working copy, leaving the plaintext only in the caller's buffer.
    OPENSSL_cleanse(plain.data(), plain.size());
    return TRUE;
}
