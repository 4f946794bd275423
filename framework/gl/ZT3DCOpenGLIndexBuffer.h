#pragma once
// Vertex indices of the 3D renderer in one GL element buffer of the shared context.
#include <cstdint>
#include <vector>

namespace Zantor {

class ZT3DIIndexBuffer {
public:
    virtual ~ZT3DIIndexBuffer() = default;
    virtual bool IsValid() const = 0;
    virtual uint32_t GetName() const = 0;
    virtual bool Upload(const std::vector<uint32_t>& indices) = 0;
    virtual void Release() = 0;
};

class ZT3DCOpenGLIndexBuffer : public ZT3DIIndexBuffer {
public:
    ZT3DCOpenGLIndexBuffer() = default;
    // The GL name goes with its last holder; one name, one owner.
    ~ZT3DCOpenGLIndexBuffer() override {
        if (m_name != 0) Release();
    }
    ZT3DCOpenGLIndexBuffer(const ZT3DCOpenGLIndexBuffer&) = delete;
    ZT3DCOpenGLIndexBuffer& operator=(const ZT3DCOpenGLIndexBuffer&) = delete;

    bool IsValid() const override;
    uint32_t GetName() const override { return m_name; }
    // Grows only, as the vertex buffer does; no indices is refused.
    bool Upload(const std::vector<uint32_t>& indices) override;
    void Release() override;

    uint32_t GetAllocatedSize() const { return m_allocatedSize; }

private:
    uint32_t m_name = 0;
    uint32_t m_allocatedSize = 0;
};

} // namespace Zantor
