#pragma once
// Materials of the legacy library: colours, factors and an optional texture image, with the image support
// they need (packed RGBA pixels, transparency, texture sizes, scaling).
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTVOffscreen;
}

namespace Hevrin {

class CrBufReader;
class CrBufWriter;

// The word an item's destructor leaves in its first state word.
constexpr intptr_t kCrDeadItem = -808;

class MItem {
public:
    MItem();
    MItem(const MItem& other);
    MItem& operator=(const MItem& other);
    virtual ~MItem();

    intptr_t GetStateWord(int index) const noexcept { return m_state[index]; }
    // The most recent clone made of this item, if any.
    MItem* GetLatestClone() const noexcept { return reinterpret_cast<MItem*>(m_state[2]); }

protected:
    void SetLatestClone(MItem* clone) noexcept { m_state[2] = reinterpret_cast<intptr_t>(clone); }

private:
    intptr_t m_state[5];
};

class MShader : public MItem {
public:
    static constexpr int32_t kColorCount = 12;

    MShader();
    ~MShader() override;

    int32_t version;
    // Diffuse, ambient and specular red, green, blue; opacity; shininess; reflection.
    double colors[kColorCount];
    uint32_t flags = 0;
    // The texture as read: its path relative to the record's file, and its pixels four bytes each.
    Zantor::ZTString texturePath;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    std::vector<uint8_t> texture;
    std::vector<uint8_t> extra;

    void Write(CrBufWriter& out) const;
    // The texture is loaded from texturePath beside the file being read; one that cannot be read leaves
    // the material without pixels.
    bool Read(CrBufReader& in);
    int64_t GetRecordSize() const;
    bool IsTransparent() const noexcept;
};

// An 8-bit colour image as packed RGBA pixels, bottom row first when asked, with the alpha bytes of
// alphaImage when one is given; a second image of another size fails the library's check.
bool ImageToRGBA(const std::shared_ptr<Zantor::ZTVOffscreen>& image,
                 const std::shared_ptr<Zantor::ZTVOffscreen>& alphaImage, std::vector<uint8_t>& out,
                 bool bottomRowFirst);
bool HasTransparentPixel(const std::vector<uint8_t>& rgba) noexcept;

// The current context's largest texture side; 512 for a report below 64 or no context at all.
int32_t GetMaxTextureSize();
// A texture side for size: at least 64, at most maxSize, a power of two; fits says size needed no change.
int32_t FitTextureSize(int32_t size, int32_t maxSize, bool* fits);

// Format codes (0 to 10) and type codes (0 to 7) of the library as GL enums; other values are enums already.
uint32_t FormatCodeToGL(int32_t code) noexcept;
uint32_t TypeCodeToGL(int32_t code) noexcept;
// gluScaleImage with the same format and type on both sides; its result (0 on success).
int32_t ScaleImage(int32_t format, int32_t widthIn, int32_t heightIn, int32_t type, const void* in, int32_t widthOut,
                   int32_t heightOut, void* out);

} // namespace Hevrin
