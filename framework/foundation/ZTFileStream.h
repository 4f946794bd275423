#pragma once
// A file behind the byte stream: every Read and Write is one system call through the handle (buffering
// is the typed readers' and writers' business), and a short transfer throws ZTFileException.
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

class ZTFileStream : public ZTStream {
public:
    static constexpr int32_t kPreferredBufferSize = 0x10000;

    // As ZTFileHandle; writable for access modes 2 and 3, readable for 1, 3 and 4.
    ZTFileStream(const ZTString& path, int32_t creationMode, int32_t accessMode, uint32_t attributeFlags);
    ~ZTFileStream() override;

    // Fewer bytes written than asked: ZTFileException 101 with the path.
    void Write(const void* bytes, int32_t count) override;
    // Fewer bytes read than asked, the end of the file included: ZTFileException 100.
    void Read(void* buffer, int32_t count) override;
    // From the start; a failure: ZTFileException 102.
    void Seek(int64_t position) override;
    int64_t GetPosition() const override;
    // A failure: ZTFileException 102.
    void SetSize(int64_t size) override;
    int64_t GetSize() const override;
    // As ZTFileHandle's; a failure: ZTFileException 101 with the path.
    void Close();

private:
    ZTFileHandle m_handle;
};

} // namespace Zantor
