#include "framework/raster/ZTVOffscreen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Zantor {

namespace {

constexpr int32_t kBlock = 256;

uint32_t ReadUnit(const uint8_t* p, int32_t bytes) {
    switch (bytes) {
    case 1: return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void WriteUnit(uint8_t* p, int32_t bytes, uint32_t v) {
    switch (bytes) {
    case 1: *p = uint8_t(v); break;
    case 2: {
        const auto u = uint16_t(v);
        std::memcpy(p, &u, 2);
        break;
    }
    default: std::memcpy(p, &v, 4); break;
    }
}

// The colour channels that resampling computes: blue, green and red of a colour image, every channel of
// the other kinds.
int32_t ComputedChannels(const ZTVBlockDataLayout& l) {
    if (l.ChannelOrder & 0x20) return 3;
    return l.ChannelImageCount;
}

// Maps the blocks of one image for the length of a resampling pass.
class BlockMap {
public:
    BlockMap(ZTVOffscreen& image, bool write) : m_image(image), m_write(write), m_data(size_t(image.GetBlockCount()), nullptr) {}
    ~BlockMap() {
        for (size_t i = 0; i < m_data.size(); ++i)
            if (m_data[i]) m_image.ReleaseBlockData(int32_t(i), m_write);
    }
    uint8_t* Block(int32_t index) {
        if (index < 0) return nullptr;
        uint8_t*& d = m_data[size_t(index)];
        if (!d) d = m_image.GetBlockData(index, m_write, nullptr);
        return d;
    }

private:
    ZTVOffscreen& m_image;
    bool m_write;
    std::vector<uint8_t*> m_data;
};

struct Span {
    int32_t from;
    std::vector<double> weights;
};

// For each destination step, the source pixels it covers and how much of each.
std::vector<Span> Spans(int32_t sourceStart, int32_t sourceLength, int32_t destinationLength) {
    std::vector<Span> spans(static_cast<size_t>(destinationLength));
    const double step = double(sourceLength) / destinationLength;
    for (int32_t i = 0; i < destinationLength; ++i) {
        const double a = sourceStart + i * step;
        const double b = sourceStart + (i + 1) * step;
        auto first = int32_t(std::floor(a));
        auto last = int32_t(std::ceil(b)) - 1;
        if (last < first) last = first;
        Span& s = spans[size_t(i)];
        s.from = first;
        for (int32_t p = first; p <= last; ++p) {
            const double w = std::min(b, double(p + 1)) - std::max(a, double(p));
            s.weights.push_back(w > 0 ? w : 0);
        }
    }
    return spans;
}

} // namespace

ZTVOffscreen::ZTVOffscreen() = default;

ZTVOffscreen::~ZTVOffscreen() = default;

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::Create() {
    std::shared_ptr<ZTVOffscreen> image(new ZTVOffscreen());
    image->m_self = image;
    return image;
}

void ZTVOffscreen::SetLayoutWords(int32_t order, int32_t c, int32_t imageCount, int32_t pixelChannels) {
    ZTVBlockDataLayout& l = m_layout;
    l.ChannelOrder = order;
    l.ChannelBytes = c;
    l.ChannelImageCount = imageCount;
    l.PixelBytes = (imageCount + 1) * c;
    l.OffsetAlphaPixelBytes = c;
    l.OffsetAlphaRowBytes = kBlock * c;
    if (imageCount > 0) l.OffsetImagePixelBytes = pixelChannels * c;
    l.OffsetImageRowBytes = kBlock * pixelChannels * c;
    l.OffsetImageBlockBytes = imageCount > 0 ? kBlock * kBlock * c : 0;
    l.OffsetImageBlock = imageCount > 0 ? kBlock * kBlock : 0;
    l.HorizontalBlockWide = l.VerticalBlockWide = kBlock;
    l.HorizontalBlockShift = l.VerticalBlockShift = 8;
}

void ZTVOffscreen::InitAlpha(int32_t width, int32_t height, int32_t channelBytes) {
    SetLayoutWords(1, channelBytes, 0, 0);
    SetSize(width, height);
}

void ZTVOffscreen::InitGray(int32_t width, int32_t height, int32_t channelBytes) {
    SetLayoutWords(17, channelBytes, 1, 1);
    SetSize(width, height);
}

void ZTVOffscreen::InitColor(int32_t width, int32_t height, int32_t channelBytes) {
    SetLayoutWords(33, channelBytes, 4, 4);
    SetSize(width, height);
}

void ZTVOffscreen::InitColorKind65(int32_t width, int32_t height, int32_t channelBytes) {
    SetLayoutWords(65, channelBytes, 4, 4);
    SetSize(width, height);
}

void ZTVOffscreen::InitKind(int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder) {
    switch (channelOrder) {
    case 1: InitAlpha(width, height, channelBytes); break;
    case 17: InitGray(width, height, channelBytes); break;
    case 33: InitColor(width, height, channelBytes); break;
    case 65: InitColorKind65(width, height, channelBytes); break;
    default: break;
    }
}

void ZTVOffscreen::RebuildBlocks() {
    m_blocks.clear();
    m_blocks.resize(size_t(m_blocksAcross) * size_t(m_blocksDown));
}

void ZTVOffscreen::SetSize(int32_t width, int32_t height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_blocksAcross = (m_width + kBlock - 1) / kBlock;
    m_blocksDown = (m_height + kBlock - 1) / kBlock;
    RebuildBlocks();
}

bool ZTVOffscreen::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int32_t across = (width + kBlock - 1) / kBlock;
    const int32_t down = (height + kBlock - 1) / kBlock;
    if (across != m_blocksAcross || down != m_blocksDown) {
        std::vector<std::shared_ptr<std::vector<uint8_t>>> old;
        old.swap(m_blocks);
        const int32_t oldAcross = m_blocksAcross;
        const int32_t oldDown = m_blocksDown;
        m_blocksAcross = across;
        m_blocksDown = down;
        RebuildBlocks();
        for (int32_t row = 0; row < std::min(down, oldDown); ++row)
            for (int32_t col = 0; col < std::min(across, oldAcross); ++col)
                m_blocks[size_t(row * across + col)] = std::move(old[size_t(row * oldAcross + col)]);
    }
    m_width = width;
    m_height = height;
    return true;
}

int32_t ZTVOffscreen::BlockIndexAt(int32_t x, int32_t y) const noexcept {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    return (x >> 8) + (y >> 8) * m_blocksAcross;
}

SRect ZTVOffscreen::BlockRect(int32_t index) const noexcept {
    if (m_blocksAcross == 0) return SRect{0, 0, 0, 0};
    const int32_t left = kBlock * (index % m_blocksAcross);
    const int32_t top = kBlock * (index / m_blocksAcross);
    return SRect{left, top, left + kBlock, top + kBlock};
}

bool ZTVOffscreen::IsBlockAllocated(int32_t index) const noexcept {
    return index >= 0 && index < GetBlockCount() && m_blocks[size_t(index)] != nullptr;
}

uint8_t* ZTVOffscreen::GetBlockData(int32_t index, bool write, uint8_t*) {
    if (index < 0 || index >= GetBlockCount()) return nullptr;
    std::shared_ptr<std::vector<uint8_t>>& b = m_blocks[size_t(index)];
    if (write && !b) b = std::make_shared<std::vector<uint8_t>>(size_t(ZTVBlockDataLayout::BlockBytes(m_layout)), 0);
    return b ? b->data() : nullptr;
}

void ZTVOffscreen::ReleaseBlockData(int32_t, bool) {}

void ZTVOffscreen::DiscardBlock(int32_t index) {
    if (index >= 0 && index < GetBlockCount()) m_blocks[size_t(index)].reset();
}

bool StretchOffscreen(const std::shared_ptr<ZTVOffscreen>& destination, const SRect& d,
                      const std::shared_ptr<ZTVOffscreen>& source, const SRect& s, int32_t) {
    if (!destination || !source || destination == source) return false;
    const ZTVBlockDataLayout& sl = source->GetLayout();
    const ZTVBlockDataLayout& dl = destination->GetLayout();
    if (sl.ChannelOrder != dl.ChannelOrder || sl.ChannelBytes != dl.ChannelBytes) return false;
    if (s.IsEmpty() || d.IsEmpty()) return false;
    const int64_t dw = int64_t(d.right) - d.left;
    const int64_t dh = int64_t(d.bottom) - d.top;
    const int64_t sw = int64_t(s.right) - s.left;
    const int64_t sh = int64_t(s.bottom) - s.top;
    if (dw > INT32_MAX || dh > INT32_MAX || sw > INT32_MAX || sh > INT32_MAX) return false;
    SRect limit = d;
    if (!limit.Intersect(destination->GetBounds())) return true;

    const std::vector<Span> columns = Spans(s.left, int32_t(sw), int32_t(dw));
    const std::vector<Span> rows = Spans(s.top, int32_t(sh), int32_t(dh));
    const int32_t c = sl.ChannelBytes;
    const int32_t channels = ComputedChannels(sl);
    const uint32_t full = c == 1 ? 0xFFu : c == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    BlockMap in(*source, false);
    BlockMap out(*destination, true);

    for (int32_t y = limit.top; y < limit.bottom; ++y) {
        const Span& rowSpan = rows[size_t(y - d.top)];
        for (int32_t x = limit.left; x < limit.right; ++x) {
            const Span& colSpan = columns[size_t(x - d.left)];
            double w = 0, wa = 0, sums[4] = {0, 0, 0, 0};
            for (size_t j = 0; j < rowSpan.weights.size(); ++j) {
                const int32_t sy = rowSpan.from + int32_t(j);
                for (size_t i = 0; i < colSpan.weights.size(); ++i) {
                    const int32_t sx = colSpan.from + int32_t(i);
                    const double weight = rowSpan.weights[j] * colSpan.weights[i];
                    w += weight;
                    const int32_t index = source->BlockIndexAt(sx, sy);
                    const uint8_t* block = in.Block(index);
                    if (!block) continue;
                    const int32_t bx = sx & 0xFF, by = sy & 0xFF;
                    const double a = ReadUnit(block + by * sl.OffsetAlphaRowBytes + bx * sl.OffsetAlphaPixelBytes, c);
                    if (a == 0) continue;
                    wa += a * weight;
                    const uint8_t* colour =
                        block + sl.OffsetImageBlockBytes + by * sl.OffsetImageRowBytes + bx * sl.OffsetImagePixelBytes;
                    for (int32_t k = 0; k < channels; ++k) sums[k] += ReadUnit(colour + k * c, c) * a * weight;
                }
            }
            uint8_t* block = out.Block(destination->BlockIndexAt(x, y));
            if (!block) continue;
            const int32_t bx = x & 0xFF, by = y & 0xFF;
            uint8_t* alpha = block + by * dl.OffsetAlphaRowBytes + bx * dl.OffsetAlphaPixelBytes;
            uint8_t* colour = block + dl.OffsetImageBlockBytes + by * dl.OffsetImageRowBytes + bx * dl.OffsetImagePixelBytes;
            if (wa != 0 && w != 0) {
                WriteUnit(alpha, c, uint32_t(std::min(wa / w + 0.5, double(full))));
                for (int32_t k = 0; k < channels; ++k)
                    WriteUnit(colour + k * c, c, uint32_t(std::min(sums[k] / wa + 0.5, double(full))));
            } else {
                WriteUnit(alpha, c, 0);
                for (int32_t k = 0; k < channels; ++k) WriteUnit(colour + k * c, c, full);
            }
        }
    }
    return true;
}

} // namespace Zantor
