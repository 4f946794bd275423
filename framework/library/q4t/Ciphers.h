#pragma once
// The container's cipher objects: they stream a data chunk's payload through a byte-buffer cipher and
// carry the cipher id stored in the chunk (0 plain, 1 Blowfish with CBC and ciphertext stealing).
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "framework/library/q4t/BlowfishWithCbcAndCts.h"

namespace Q4T {

class Decrypting {
public:
    virtual ~Decrypting() = default;
    virtual std::unique_ptr<Decrypting> Clone() const = 0;
    virtual bool SetKey(const std::string& key) = 0;
    virtual unsigned short GetCipherId() const = 0;
    // Takes n payload bytes from the input and writes the content to the output.
    virtual bool Decrypt(std::streambuf& input, unsigned n, std::ostream& output) = 0;
};

class Encrypting {
public:
    virtual ~Encrypting() = default;
    virtual std::unique_ptr<Encrypting> Clone() const = 0;
    virtual bool SetKey(const std::string& key) = 0;
    virtual unsigned short GetCipherId() const = 0;
    // The payload length for n content bytes; callers keep n below 2^32 - 8.
    virtual unsigned GetEncryptedLength(unsigned n) const = 0;
    // Takes n content bytes from the input and puts the payload into the output.
    virtual bool Encrypt(std::istream& input, unsigned n, std::streambuf& output) = 0;
};

class NoDecrypting : public Decrypting {
public:
    std::unique_ptr<Decrypting> Clone() const override { return std::make_unique<NoDecrypting>(); }
    bool SetKey(const std::string&) override { return true; }
    unsigned short GetCipherId() const override { return 0; }
    bool Decrypt(std::streambuf& input, unsigned n, std::ostream& output) override;
};

class NoEncrypting : public Encrypting {
public:
    std::unique_ptr<Encrypting> Clone() const override { return std::make_unique<NoEncrypting>(); }
    bool SetKey(const std::string&) override { return true; }
    unsigned short GetCipherId() const override { return 0; }
    unsigned GetEncryptedLength(unsigned n) const override { return n; }
    bool Encrypt(std::istream& input, unsigned n, std::streambuf& output) override;
};

class BlowfishWithCbcAndCtsDecrypting : public Decrypting {
public:
    std::unique_ptr<Decrypting> Clone() const override {
        return std::make_unique<BlowfishWithCbcAndCtsDecrypting>();
    }
    bool SetKey(const std::string& key) override;
    unsigned short GetCipherId() const override { return 1; }
    bool Decrypt(std::streambuf& input, unsigned n, std::ostream& output) override;

private:
    Crypto::BlowfishWithCbcAndCtsDecryptor m_decryptor;
};

class BlowfishWithCbcAndCtsEncrypting : public Encrypting {
public:
    std::unique_ptr<Encrypting> Clone() const override {
        return std::make_unique<BlowfishWithCbcAndCtsEncrypting>();
    }
    bool SetKey(const std::string& key) override;
    unsigned short GetCipherId() const override { return 1; }
    unsigned GetEncryptedLength(unsigned n) const override { return n + 8; }
    bool Encrypt(std::istream& input, unsigned n, std::streambuf& output) override;

private:
    Crypto::BlowfishWithCbcAndCtsEncryptor m_encryptor;
};

// Copies up to n bytes between stream buffers in blocks; the count copied.
uint64_t CopyBytes(std::streambuf& from, std::streambuf& to, uint64_t n);
// Reads exactly n bytes, growing the buffer only as the bytes arrive; false when the input ends first.
bool ReadWhole(std::streambuf& from, uint64_t n, std::string& bytes);

} // namespace Q4T
