#pragma once
// Blowfish in CBC mode with ciphertext stealing (the variant that always swaps the last two blocks), over
// byte buffers. Each 4-byte half of a block is a little-endian word. The ciphertext is the 8-byte
// initialisation vector followed by as many bytes as the plaintext.
#include <cstdint>

namespace Crypto {

class Encryptor {
public:
    virtual ~Encryptor() = default;
    virtual bool SetKey(const unsigned char* key, unsigned length) = 0;
    virtual unsigned GetOutputLength(unsigned n) const = 0;
    virtual bool Encrypt(const char* in, unsigned n, char* out) = 0;
};

class Decryptor {
public:
    virtual ~Decryptor() = default;
    virtual bool SetKey(const unsigned char* key, unsigned length) = 0;
    virtual unsigned GetOutputLength(unsigned n) const = 0;
    virtual bool Decrypt(const char* in, unsigned n, char* out) = 0;
};

class BlowfishSchedule;

class BlowfishWithCbcAndCtsEncryptor : public Encryptor {
public:
    BlowfishWithCbcAndCtsEncryptor();
    ~BlowfishWithCbcAndCtsEncryptor() override;
    BlowfishWithCbcAndCtsEncryptor(const BlowfishWithCbcAndCtsEncryptor&) = delete;
    BlowfishWithCbcAndCtsEncryptor& operator=(const BlowfishWithCbcAndCtsEncryptor&) = delete;

    // 8 to 56 bytes; otherwise false and the old schedule stays.
    bool SetKey(const unsigned char* key, unsigned length) override;
    unsigned GetOutputLength(unsigned n) const override { return n + 8; }
    // n >= 8 and a key set; out receives n + 8 bytes.
    bool Encrypt(const char* in, unsigned n, char* out) override;
    // As Encrypt with a given initialisation vector (tests and benchmarks).
    bool EncryptWithIv(const char* in, unsigned n, char* out, uint32_t iv0, uint32_t iv1);

private:
    BlowfishSchedule* m_schedule = nullptr;
};

class BlowfishWithCbcAndCtsDecryptor : public Decryptor {
public:
    BlowfishWithCbcAndCtsDecryptor();
    ~BlowfishWithCbcAndCtsDecryptor() override;
    BlowfishWithCbcAndCtsDecryptor(const BlowfishWithCbcAndCtsDecryptor&) = delete;
    BlowfishWithCbcAndCtsDecryptor& operator=(const BlowfishWithCbcAndCtsDecryptor&) = delete;

    bool SetKey(const unsigned char* key, unsigned length) override;
    unsigned GetOutputLength(unsigned n) const override { return n - 8; }
    // n >= 16 and a key set; out receives n - 8 bytes.
    bool Decrypt(const char* in, unsigned n, char* out) override;

private:
    BlowfishSchedule* m_schedule = nullptr;
};

// The process's initialisation-vector generator: one draw. Safe from any thread.
uint32_t DrawInitialisationWord();

} // namespace Crypto
