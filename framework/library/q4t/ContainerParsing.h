#pragma once
// Reading a container: the chunks are walked through a chain of stages, each a factory that makes the
// parser of the next chunk from its tag (start: "HEAD"; body: "dATA", "TAIL", anything else skipped;
// closed: nothing).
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

class ChunkParsing;
using ChunkParsingFactory = Common::Factory<ChunkParsing, ChunkIdentifier>;
using DecryptingFactory = Common::Factory<Decrypting, unsigned short>;

class ChunkParsing {
public:
    virtual ~ChunkParsing() = default;
    virtual std::unique_ptr<ChunkParsing> Clone() const = 0;
    virtual ChunkIdentifier GetIdentifier() const = 0;
    // Takes the chunk's length data bytes from the input and writes content to the output.
    virtual bool Parse(std::streambuf& input, unsigned length, std::ostream& output) = 0;
    virtual std::unique_ptr<ChunkParsingFactory> CreateNextFactory(const ChunkParsingFactory& current) const = 0;
};

class WillCreateNextChunkParsingFactory {
public:
    virtual ~WillCreateNextChunkParsingFactory() = default;
    virtual std::unique_ptr<WillCreateNextChunkParsingFactory> Clone() const = 0;
    virtual std::unique_ptr<ChunkParsingFactory> Create(const ChunkParsingFactory& current) const = 0;
};

class HeadChunkParsing : public ChunkParsing {
public:
    explicit HeadChunkParsing(std::unique_ptr<WillCreateNextChunkParsingFactory> next) : m_next(std::move(next)) {}
    std::unique_ptr<ChunkParsing> Clone() const override;
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier("HEAD"); }
    bool Parse(std::streambuf&, unsigned length, std::ostream&) override { return length == 0; }
    std::unique_ptr<ChunkParsingFactory> CreateNextFactory(const ChunkParsingFactory& current) const override;

private:
    std::unique_ptr<WillCreateNextChunkParsingFactory> m_next;
};

class DataChunkParsing : public ChunkParsing {
public:
    DataChunkParsing(std::unique_ptr<DecryptingFactory> ciphers, std::unique_ptr<WillGetKey> key,
                     std::unique_ptr<WillCreateNextChunkParsingFactory> next)
        : m_ciphers(std::move(ciphers)), m_key(std::move(key)), m_next(std::move(next)) {}
    std::unique_ptr<ChunkParsing> Clone() const override;
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier("dATA"); }
    bool Parse(std::streambuf& input, unsigned length, std::ostream& output) override;
    std::unique_ptr<ChunkParsingFactory> CreateNextFactory(const ChunkParsingFactory& current) const override;

private:
    std::unique_ptr<DecryptingFactory> m_ciphers;
    std::unique_ptr<WillGetKey> m_key;
    std::unique_ptr<WillCreateNextChunkParsingFactory> m_next;
};

class TailChunkParsing : public ChunkParsing {
public:
    std::unique_ptr<ChunkParsing> Clone() const override { return std::make_unique<TailChunkParsing>(); }
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier("TAIL"); }
    bool Parse(std::streambuf&, unsigned length, std::ostream&) override { return length == 0; }
    std::unique_ptr<ChunkParsingFactory> CreateNextFactory(const ChunkParsingFactory&) const override {
        return std::make_unique<ChunkParsingFactory>();
    }
};

class UnknownChunkParsing : public ChunkParsing {
public:
    std::unique_ptr<ChunkParsing> Clone() const override { return std::make_unique<UnknownChunkParsing>(); }
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier(); }
    // Drops length bytes, fewer when the input ends.
    bool Parse(std::streambuf& input, unsigned length, std::ostream&) override;
    std::unique_ptr<ChunkParsingFactory> CreateNextFactory(const ChunkParsingFactory& current) const override {
        return std::make_unique<ChunkParsingFactory>(current);
    }
};

// The body stage: "dATA" and "TAIL" parsers with a clone of the key, other tags skipped.
std::unique_ptr<ChunkParsingFactory> CreateBodyStage(const WillGetKey& key);
// The readers' ciphers by id: 0 plain, 1 Blowfish.
std::unique_ptr<DecryptingFactory> CreateDecryptingFactory();

class ContainerParsing {
public:
    explicit ContainerParsing(std::string key) : m_key(std::move(key)) {}
    ~ContainerParsing() { WipeKey(m_key); }
    ContainerParsing(const ContainerParsing&) = delete;
    ContainerParsing& operator=(const ContainerParsing&) = delete;

    // Reads one container from the input's position and writes its content to the output; true on
    // success. What was written before a failure stays in the output.
    bool Parse(std::istream& input, std::ostream& output);

private:
    std::string m_key;
};

} // namespace Q4T
