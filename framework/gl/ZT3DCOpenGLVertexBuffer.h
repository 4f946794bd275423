#pragma once
// Vertex data of the 3D renderer in one interleaved GL buffer of the shared context.
#include <bitset>
#include <cstdint>
#include <stdexcept>

namespace Zantor {

class ZT3DCOpenGLVertexArrays;

class ZT3DIVertexBuffer {
public:
    virtual ~ZT3DIVertexBuffer() = default;
    virtual bool IsValid() const = 0;
    // Attribute 0 position, 1 normal, 2 texture coordinate, 3 colour; 4 or more throws std::out_of_range.
    virtual bool HasAttribute(size_t n) const = 0;
    virtual uint32_t GetName() const = 0;
    virtual bool Upload(const ZT3DCOpenGLVertexArrays& arrays) = 0;
    virtual void Release() = 0;
};

class ZT3DCOpenGLVertexBuffer : public ZT3DIVertexBuffer {
public:
    ZT3DCOpenGLVertexBuffer() = default;
    // The GL name goes with its last holder; one name, one owner.
    ~ZT3DCOpenGLVertexBuffer() override {
        if (m_name != 0) Release();
    }
    ZT3DCOpenGLVertexBuffer(const ZT3DCOpenGLVertexBuffer&) = delete;
    ZT3DCOpenGLVertexBuffer& operator=(const ZT3DCOpenGLVertexBuffer&) = delete;

    bool IsValid() const override;
    bool HasAttribute(size_t n) const override {
        if (n >= 4) throw std::out_of_range("invalid bitset<N> position");
        return m_attributes.test(n);
    }
    uint32_t GetName() const override { return m_name; }
    // The buffer only grows: a smaller upload refills the front of the storage it has.
    bool Upload(const ZT3DCOpenGLVertexArrays& arrays) override;
    void Release() override;

    uint32_t GetAllocatedSize() const { return m_allocatedSize; }

private:
    std::bitset<4> m_attributes{1};
    uint32_t m_name = 0;
    uint32_t m_allocatedSize = 0;
};

} // namespace Zantor
