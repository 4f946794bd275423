#pragma once
// Byte streams and their big-endian typed reader and writer, as far as block chunks need them.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTStream {
public:
    virtual ~ZTStream();
    // The bytes moved.
    virtual int32_t Write(const void* bytes, int32_t count) = 0;
    virtual int32_t Read(void* bytes, int32_t count) = 0;
    virtual void Seek(int64_t position) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual void SetSize(int64_t size) = 0;
    virtual int64_t GetSize() const = 0;
};

// A stream over a byte buffer it owns; writing past the end lengthens it.
class ZTDataStream : public ZTStream {
public:
    ZTDataStream();
    explicit ZTDataStream(const ZTData& data);
    ~ZTDataStream() override;

    int32_t Write(const void* bytes, int32_t count) override;
    int32_t Read(void* bytes, int32_t count) override;
    void Seek(int64_t position) override;
    int64_t GetPosition() const override { return m_position; }
    void SetSize(int64_t size) override;
    int64_t GetSize() const override { return m_data.GetSize(); }

    const uint8_t* GetBytes() const { return m_data.GetBytes(); }
    const ZTData& GetData() const { return m_data; }
    void SwapData(ZTData& other) { m_data.Swap(other); }

private:
    ZTData m_data;
    int64_t m_position = 0;
};

// Reads typed values; reading past the end throws ZTException 1.
class ZTImportStream {
public:
    explicit ZTImportStream(std::shared_ptr<ZTStream> stream);
    virtual ~ZTImportStream();

    int64_t GetPosition() const;
    void Seek(int64_t position);
    int64_t GetStreamSize() const;
    uint8_t ReadUInt8();
    uint16_t ReadUInt16BE();
    uint32_t ReadUInt32BE();
    void ReadBytes(void* to, int64_t count);

private:
    std::shared_ptr<ZTStream> m_stream;
};

// Writes typed values; a null stream throws ZTException 2.
class ZTExportStream {
public:
    explicit ZTExportStream(std::shared_ptr<ZTStream> stream);
    virtual ~ZTExportStream();

    int64_t GetPosition() const;
    void Seek(int64_t position);
    void WriteUInt8(uint8_t value);
    void WriteUInt16BE(uint16_t value);
    void WriteUInt32BE(uint32_t value);
    void WriteInt32BE(int32_t value) { WriteUInt32BE(uint32_t(value)); }
    void WriteBytes(const void* bytes, int64_t count);
    void Flush() {}

private:
    std::shared_ptr<ZTStream> m_stream;
};

} // namespace Zantor
