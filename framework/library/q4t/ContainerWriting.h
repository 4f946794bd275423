#pragma once
// Writing a container: the whole input becomes the signature, "HEAD", up to two "dATA" chunks (the first
// E bytes enciphered, the rest plain) and "TAIL".
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "framework/library/q4t/Ciphers.h"
#include "framework/library/q4t/ChunkIdentifier.h"
#include "framework/library/q4t/Factory.h"
#include "framework/library/q4t/KeyProvider.h"

namespace Q4T {

using EncryptingFactory = Common::Factory<Encrypting, unsigned short>;

class ChunkWriting {
public:
    virtual ~ChunkWriting() = default;
    virtual std::unique_ptr<ChunkWriting> Clone() const = 0;
    virtual ChunkIdentifier GetIdentifier() const = 0;
    virtual uint32_t GetDataLength() const = 0;
    virtual bool Write(std::istream& input, std::streambuf& output) = 0;
};

class HeadChunkWriting : public ChunkWriting {
public:
    std::unique_ptr<ChunkWriting> Clone() const override { return std::make_unique<HeadChunkWriting>(); }
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier("HEAD"); }
    uint32_t GetDataLength() const override { return 0; }
    bool Write(std::istream&, std::streambuf&) override { return true; }
};

class TailChunkWriting : public ChunkWriting {
public:
    std::unique_ptr<ChunkWriting> Clone() const override { return std::make_unique<TailChunkWriting>(); }
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier("TAIL"); }
    uint32_t GetDataLength() const override { return 0; }
    bool Write(std::istream&, std::streambuf&) override { return true; }
};

class DataChunkWriting : public ChunkWriting {
public:
    DataChunkWriting(uint32_t contentLength, std::unique_ptr<Encrypting> cipher, std::unique_ptr<WillGetKey> key)
        : m_length(contentLength), m_cipher(std::move(cipher)), m_key(std::move(key)) {}
    std::unique_ptr<ChunkWriting> Clone() const override;
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier("dATA"); }
    uint32_t GetDataLength() const override { return m_cipher ? m_cipher->GetEncryptedLength(m_length) + 2 : 2; }
    bool Write(std::istream& input, std::streambuf& output) override;

private:
    uint32_t m_length;
    std::unique_ptr<Encrypting> m_cipher;
    std::unique_ptr<WillGetKey> m_key;
};

// The writers' ciphers by id: 0 plain, 1 Blowfish.
std::unique_ptr<EncryptingFactory> CreateEncryptingFactory();
// Writes one chunk: length, tag and data through the CRC, then the CRC. False when the tag is not four
// letters or digits or the data written differs from the length field.
bool WriteChunk(ChunkWriting* writer, std::istream& input, std::ostream& output);

class ContainerWriting {
public:
    explicit ContainerWriting(std::string key) : m_key(std::move(key)) {}
    ~ContainerWriting() { WipeKey(m_key); }
    ContainerWriting(const ContainerWriting&) = delete;
    ContainerWriting& operator=(const ContainerWriting&) = delete;

    // The count of leading content bytes to encipher.
    void SetEncryptedSize(uint32_t size) { m_encryptedSize = size; }
    // Writes the whole input (its owner positions it at 0) as one container at the output's position.
    bool Write(std::istream& input, std::ostream& output);

private:
    std::string m_key;
    uint32_t m_encryptedSize = 0;
};

} // namespace Q4T
