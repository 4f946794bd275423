/*
 * Computes digests with OpenSSL's EVP interface and converts bytes to and from text. The buffer
 * and the file digest share the same steps: DigestOf picks the algorithm, Context owns the OpenSSL
 * state and Finish delivers the result. GetMachineDigest hashes a random identity that
 * MachineIdentity creates on first use and reads from its file later, so the result stays the same
 * as long as that file does.
 */
#include "hub/services/RDDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <string>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "win32compat/kernel/DataRoot.h"

namespace Zantor::Rhodane {

namespace {

// Null for an unknown kind is what makes the callers answer 0. The returned objects belong to
// OpenSSL and are not freed.
const EVP_MD* DigestOf(int32_t kind) {
    switch (kind) {
    case kDigestSha1: return EVP_sha1();
    case kDigestSha256: return EVP_sha256();
    case kDigestSha512: return EVP_sha512();
    default: return nullptr;
    }
}

// Allocation can fail, so users test ctx before the first call; EVP_MD_CTX_free accepts null.
struct Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

// Collects the digest in a local buffer and assigns out only after the length matched, 32 bytes
// for SHA-256 for example. That is why a failure leaves the caller's data untouched.
bool Finish(ZTData& out, EVP_MD_CTX* ctx, const EVP_MD* md) {
    const int size = EVP_MD_get_size(md);
    if (size <= 0) return false;
    ZTData digest;
    uint8_t* bytes = digest.SetSize(size);
    std::fill(bytes, bytes + size, uint8_t(0));
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, bytes, &length) != 1 || int(length) != size) return false;
    out = digest;
    return true;
}

// A fresh random identity, or the one an earlier run kept; empty when neither can be had.
std::string MachineIdentity() {
    const std::string folder = w32c::PrivateFolder("identity");
    if (folder.empty()) return {};
    const std::string path = folder + "/machine-id";
    // The second round serves a lost race: when creating fails because the file has appeared
    // meanwhile, the loop returns to reading it. If that fails as well, the result is empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[65];
            const ssize_t n = read(fd, buffer, 64);
            close(fd);
            // A file with fewer than 64 characters gives no identity and is not replaced. The
            // buffer has no terminator, so the length is passed explicitly.
            if (n == 64) return std::string(buffer, 64);
            return {};
        }
        unsigned char random[32];
        if (RAND_bytes(random, sizeof random) != 1) return {};
        static const char kHex[] = "0123456789abcdef";
        std::string text;
        // Two digits per byte, high half first (0xA7 gives "a7"): 32 bytes make the 64 characters
        // that the read above expects.
        for (unsigned char b : random) {
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
        // O_EXCL lets only one process create the file, so an existing identity is never
        // overwritten. The mode 0600 keeps it to the user.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;  // another process made it first: read theirs
        const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        if (written) return text;
        // A partly written file would make later runs return an empty identity, so it is removed
        // and the next call can start afresh.
        unlink(path.c_str());
        return {};
    }
    return {};
}

} // namespace

void InitializeCryptoLibrary() {}
void CleanupCryptoLibrary() {}

int32_t ComputeDigest(ZTData& out, int32_t kind, const ZTData& input) {
    const EVP_MD* md = DigestOf(kind);
    if (!md) return 0;
    Context c;
    if (!c.ctx || EVP_DigestInit_ex(c.ctx, md, nullptr) != 1) return 0;
    // An empty buffer still gets a digest, whereas ComputeFileDigest answers 0 for an empty file.
    if (EVP_DigestUpdate(c.ctx, input.GetBytes(), size_t(input.GetSize())) != 1) return 0;
    return Finish(out, c.ctx, md) ? 1 : 0;
}

int32_t ComputeFileDigest(ZTData& out, int32_t kind, const ZTString& path) {
    // Opening and asking the size stand outside the try, so their exceptions reach the caller; one
    // thrown while reading becomes 0.
    ZTFileStream stream(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    const int64_t size = stream.GetSize();
    if (size == 0) return 0;
    const EVP_MD* md = DigestOf(kind);
    if (!md) return 0;
    Context c;
    if (!c.ctx || EVP_DigestInit_ex(c.ctx, md, nullptr) != 1) return 0;
    std::string buffer(0x10000, '\0');
    try {
        for (int64_t position = 0; position < size;) {
            // Reads in blocks of 64 KiB: 150000 bytes go as 65536, 65536 and 18928. The size was
            // taken once, so bytes appended meanwhile are not hashed.
            const int32_t n = int32_t(std::min<int64_t>(size - position, 0x10000));
            stream.Read(buffer.data(), n);
            if (EVP_DigestUpdate(c.ctx, buffer.data(), size_t(n)) != 1) return 0;
            position += n;
        }
    } catch (...) {
        return 0;
    }
    return Finish(out, c.ctx, md) ? 1 : 0;
}

// Adds to the text without clearing it; callers that want only the digits clear it first.
void AppendHex(ZTString& out, const ZTData& bytes) {
    static const char kHex[] = "0123456789abcdef";
    for (int32_t i = 0; i < bytes.GetSize(); ++i) {
        const uint8_t b = bytes.GetBytes()[i];
        const char16_t pair[2] = {char16_t(kHex[b >> 4]), char16_t(kHex[b & 15])};
        out.Append(pair, 2);
    }
}

void GetFileDigestHex(ZTString& out, const ZTString& path) {
    out.Clear();
    ZTData digest;
    if (ComputeFileDigest(digest, kDigestSha1, path) && digest.GetSize() > 0) AppendHex(out, digest);
}

void GetMachineDigest(ZTString& out) {
    out.Clear();
    const std::string identity = MachineIdentity();
    if (identity.empty()) return;
    ZTData bytes;
    // The 64 hexadecimal characters are hashed, not the 32 bytes they spell. Changing this would
    // change the identifier of existing users.
    StringToSystemCodePage(bytes, ZTString(identity.c_str()));
    ZTData digest;
    if (ComputeDigest(digest, kDigestSha512, bytes)) AppendHex(out, digest);
}

void EncodeBase64(ZTString& out, const ZTData& input) {
    out.Clear();
    const int32_t n = input.GetSize();
    if (n <= 0) return;
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const uint8_t* b = input.GetBytes();
    std::u16string text;
    text.reserve(size_t(n + 2) / 3 * 4);
    for (int32_t i = 0; i < n; i += 3) {
        // Packs up to three bytes into 24 bits, with zeros for missing ones, and cuts them into
        // four 6-bit indexes. The bytes 4D 61 make 0x4D6100, indexes 19, 22 and 4, and so "TWE=".
        const uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < n ? uint32_t(b[i + 1]) << 8 : 0) | (i + 2 < n ? b[i + 2] : 0);
        text += char16_t(kAlphabet[v >> 18 & 63]);
        text += char16_t(kAlphabet[v >> 12 & 63]);
        text += i + 1 < n ? char16_t(kAlphabet[v >> 6 & 63]) : u'=';
        text += i + 2 < n ? char16_t(kAlphabet[v & 63]) : u'=';
    }
    out.Append(text.data(), int32_t(text.size()));
}

void EncodeFileBase64(ZTString& out, const ZTString& path) {
    ZTFileStream stream(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    ZTData data;
    const int32_t size = int32_t(stream.GetSize());
    // An empty file skips the read and ends as an empty text.
    if (size > 0) stream.Read(data.SetSize(size), size);
    EncodeBase64(out, data);
}

bool DecodeBase64(ZTData& out, const ZTString& text) {
    out.Clear();
    const int32_t n = text.GetLength();
    // Line breaks or missing padding are not tolerated. An empty text passes and decodes to no
    // bytes.
    if (n % 4 != 0) return false;
    const char16_t* t = text.GetBuffer();
    auto value = [](char16_t c) -> int32_t {
        if (c >= u'A' && c <= u'Z') return c - u'A';
        if (c >= u'a' && c <= u'z') return c - u'a' + 26;
        if (c >= u'0' && c <= u'9') return c - u'0' + 52;
        if (c == u'+') return 62;
        if (c == u'/') return 63;
        return -1;
    };
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(n) / 4 * 3);
    for (int32_t i = 0; i < n; i += 4) {
        const bool last = i + 4 == n;
        // Padding counts only in the last group and only at its end: "TWE=" has 1 and "TQ==" has
        // 2. An '=' elsewhere reaches value(), gives -1 and fails the decoding.
        const int32_t pad = last ? (t[i + 3] == u'=') + (t[i + 2] == u'=' && t[i + 3] == u'=') : 0;
        uint32_t v = 0;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t d = k >= 4 - pad ? 0 : value(t[i + k]);
            if (d < 0) {
                out.Clear();
                return false;
            }
            v = v << 6 | uint32_t(d);
        }
        bytes.push_back(uint8_t(v >> 16));
        // Each padding character drops one byte: "TWE=" yields 4D 61 and "TQ==" only 4D.
        if (pad < 2) bytes.push_back(uint8_t(v >> 8));
        if (pad < 1) bytes.push_back(uint8_t(v));
    }
    if (!bytes.empty()) out.Assign(bytes.data(), int32_t(bytes.size()));
    return true;
}

void CopyFolderContents(const ZTString& destination, const ZTString& source) {
    try {
        // The failure is swallowed without a result, and files copied before it stay.
        CopyFolderFiles(destination, source, false);
    } catch (...) {
    }
}

} // namespace Zantor::Rhodane
