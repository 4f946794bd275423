#pragma once
// One block of text on a text layer, in the form its layer row stores it: the UTF-8 text and the two
// attribute blocks (tagged chunks), kept as they were read and written back byte for byte. Of the chunks,
// only those the layer kinds use are taken apart: the frame (42), the frame link (45), the text flags (46),
// the engine mode (49) and the rendered image's element identifier (50); a changed value replaces its
// chunk's payload and leaves every other byte as it was. The rendered image and the content size are
// run-time state.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTVOffscreen;

// The process-wide text engine setting (0; nothing in this system sets it) and the engine mode it stands
// for: 1 gives 1, 2 gives 1000, anything else -1. TextEngineSettingFromCode is the reverse (else 0).
int32_t GetTextEngineSetting();
int32_t GetTextEngineVersionCode();
int32_t TextEngineSettingFromCode(int32_t code);

// The packed list of the array columns: per block its 32-bit little-endian length, then its bytes.
std::shared_ptr<ZTData> PackBlocks(const std::vector<std::shared_ptr<ZTData>>& blocks);
// The reverse walk; a block that would run past the end, or a negative length, ends it. Null or short
// data gives no blocks.
void UnpackBlocks(const std::shared_ptr<ZTData>& data, std::vector<std::shared_ptr<ZTData>>& blocks);

class ZTTextObject {
public:
    // The chunk tags of an attribute block, in writing order.
    static const uint32_t kChunkOrder[40];

    ZTTextObject();
    virtual ~ZTTextObject();
    ZTTextObject(const ZTTextObject&) = delete;
    ZTTextObject& operator=(const ZTTextObject&) = delete;

    // Everything but the stored image identifier; the image is copied into an image of this object's own.
    void Assign(const ZTTextObject& other);

    // An empty pointer changes nothing.
    void SetTextBytes(const std::shared_ptr<ZTData>& bytes);
    std::shared_ptr<ZTData> GetTextBytes() const;
    // Variant 0 the base attributes, 1 the additional ones.
    std::shared_ptr<ZTData> WriteAttributes(int32_t variant) const;
    void ReadAttributes(const std::shared_ptr<ZTData>& block, int32_t variant);
    // A copy of the first chunk with the tag, header included; empty when there is none.
    static std::shared_ptr<ZTData> FindChunk(const std::shared_ptr<ZTData>& block, uint32_t tag);

    SRect GetFrame() const { return SRect{m_frame.left, m_frame.top, m_frame.left + m_frame.width, m_frame.top + m_frame.height}; }
    void SetFrame(const SRect& frame);
    SPoint GetFrameOrigin() const { return SPoint{m_frame.left, m_frame.top}; }
    // The laid-out box; the frame's size while the object lays nothing out itself.
    SSize GetLayoutSize() const { return SSize{m_frame.width, m_frame.height}; }
    int32_t GetFrameLink() const { return m_frameLink; }
    void SetFrameLink(int32_t link) { m_frameLink = link; }
    uint32_t GetTextFlags() const { return m_textFlags; }
    void SetTextFlags(uint32_t flags) { m_textFlags = flags; }
    int32_t GetEngineMode() const { return m_engineMode; }
    void SetEngineMode(int32_t mode) { m_engineMode = mode; }

    std::shared_ptr<ZTVOffscreen> GetImage() const { return m_image; }
    void SetImage(const std::shared_ptr<ZTVOffscreen>& image) { m_image = image; }
    SSize GetContentSize() const { return m_contentSize; }
    void SetContentSize(const SSize& size) { m_contentSize = size; }
    // The held image's element identifier, else the one read from the attributes.
    int32_t GetImageIdentifier() const;
    // Lays the text out into a new image; this form keeps no composer, so the image stays as it is.
    void Render(const std::shared_ptr<ZTVOffscreen>& target);
    // Whether Render can make the image again; until it can, the image is the only copy of the drawn text.
    bool CanRender() const { return false; }

private:
    struct SFrame {
        int32_t left = 0, top = 0, width = 0, height = 0;
    };
    // The values of the chunks taken apart, in one list per chunk.
    using SWords = std::vector<std::vector<uint32_t>>;
    SWords TakenApart() const;
    std::shared_ptr<ZTData> PatchedBlock(int32_t variant) const;

    ZTData m_text;
    // As read; empty until a block of the variant was read.
    ZTData m_blocks[2];
    // What each block's chunks stood for when it was read: only a value changed since replaces its chunk.
    SWords m_read[2];
    SFrame m_frame;
    int32_t m_frameLink = -1;
    uint32_t m_textFlags = 0;
    int32_t m_engineMode;
    int32_t m_storedImageId = 0;
    std::shared_ptr<ZTVOffscreen> m_image;
    SSize m_contentSize{0, 0};
};

} // namespace Zantor
