#pragma once
// A byte stream over a ZTData in memory. Read and Write do not move the position.
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

class ZTDataStream : public ZTStream {
public:
    static constexpr int32_t kPreferredBufferSize = 0x10000;

    ZTDataStream() noexcept;
    ~ZTDataStream() override;

    // Grows the data when the bytes reach past its end; a gap left by an earlier seek reads as zeros.
    void Write(const void* bytes, int32_t count) override;
    // Passing the end throws ZTException code 2.
    void Read(void* buffer, int32_t count) override;
    // Below 0 or from 2^31 on throws code 2; beyond the size is allowed.
    void Seek(int64_t position) override;
    int64_t GetPosition() const override { return m_position; }
    // Below 0 or from 2^31 on throws code 2.
    void SetSize(int64_t size) override;
    int64_t GetSize() const override { return m_data.GetSize(); }

    const uint8_t* GetBytes() const noexcept { return m_data.GetBytes(); }
    // Exchanges the stream's bytes with data: how written bytes are taken out without a copy.
    void SwapData(ZTData& data) noexcept {
        m_data.Swap(data);
        ++m_changes;
    }

    // Goes up with every change of the bytes or of where they lie, so that a reader looking at them in
    // place knows when its view went stale.
    const uint64_t* GetChangeCounter() const noexcept { return &m_changes; }

private:
    ZTData m_data;
    int32_t m_position = 0;
    uint64_t m_changes = 0;
};

} // namespace Zantor
