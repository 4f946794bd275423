// Blowfish in CBC mode with ciphertext stealing, beside OpenSSL's own Blowfish CBC (through EVP, the
// legacy provider) on the same bytes; "ratio" is our time over OpenSSL's.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "framework/library/q4t/BlowfishWithCbcAndCts.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_BlowfishCbcCts(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const std::string key = "D29B37F5A1C04de8B6E5134A9F07C2B1";
    // Both outputs have room for one 8-byte block more than the input.
    std::string plain(n, 'p'), ours(n + 8, '\0'), theirs(n + 8, '\0');
    Crypto::BlowfishWithCbcAndCtsEncryptor encryptor;
    if (!encryptor.SetKey(reinterpret_cast<const unsigned char*>(key.data()), unsigned(key.size()))) abort();

    // The legacy provider is loaded into a context of its own, so the default context keeps its
    // usual algorithms.
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    if (!context || !OSSL_PROVIDER_load(context, "legacy")) abort();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, "BF-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The order matters: the cipher is chosen first, then the key length is raised to these 32
    // characters from the default 16 bytes, and only then is the key given.
    if (!cipher || !ctx || !EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr) ||
        !EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) ||
        !EVP_EncryptInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv, nullptr) ||
        !EVP_CIPHER_CTX_set_padding(ctx, 0))
        abort();

    // Each iteration runs both ciphers, so they are timed apart here and the ratio is that of the
    // two sums.
    double oursTime = 0, theirTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!encryptor.EncryptWithIv(plain.data(), unsigned(n), ours.data(), 1, 2)) abort();
        oursTime += std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        int written = 0;
        // Null for cipher and key keeps the prepared key and only restarts the chain at iv.
        EVP_EncryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr);
        // With padding off only whole blocks are passed; 5120 and 1 << 20 are multiples of 8, so
        // nothing is dropped.
        if (!EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(theirs.data()), &written,
                               reinterpret_cast<const unsigned char*>(plain.data()), int(n / 8 * 8)))
            abort();
        benchmark::DoNotOptimize(theirs.data());
        theirTime += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["ratio"] = oursTime / theirTime;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    OSSL_LIB_CTX_free(context);
}
BENCHMARK(BM_BlowfishCbcCts)->Arg(5120)->Arg(1 << 20);

} // namespace
