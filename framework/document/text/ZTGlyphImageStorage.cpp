/*
 * Looks up glyph images in one ordered map and makes those it does not hold yet. Both getters pack
 * their request into a key and hand it to Find with a function that calls the matching factory.
 * The map is changed without a lock, so a storage must not be used by two threads at once.
 */
#include "framework/document/text/ZTGlyphImageStorage.h"

#include <cstring>
#include <map>
#include <utility>

#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {

struct SGlyphImageKey {
    int32_t quality;
    // Shared ownership keeps the glyph alive as long as its entry.
    std::shared_ptr<ZTGlyph> glyph;
    SAffineMatrix matrix;
    double penWidth;
};

// The cheapest part first. Matrices compare as their bytes: only bit-identical matrices share an image.
struct SGlyphImageKeyLess {
    bool operator()(const SGlyphImageKey& a, const SGlyphImageKey& b) const {
        if (a.quality != b.quality) return a.quality < b.quality;
        // Glyphs compare by index and typeface, so separate glyph objects with equal parts find
        // the same image.
        if (const int g = CompareGlyphs(a.glyph, b.glyph)) return g < 0;
        // Comparing bytes keeps 0.0 and -0.0 apart, which costs a second entry but never mixes up
        // images.
        if (const int m = std::memcmp(&a.matrix, &b.matrix, sizeof(SAffineMatrix))) return m < 0;
        return a.penWidth < b.penWidth;
    }
};

class ZTGlyphImageStoragePrivate final : public ZTGlyphImageStorage {
public:
    std::shared_ptr<ZTGlyphImage> GetGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                int32_t quality) override {
        return Find(SGlyphImageKey{quality, std::move(glyph), matrix, 0.0},
                    [](const SGlyphImageKey& k) { return CreateGlyphImage(k.glyph, k.matrix, k.quality); });
    }
    std::shared_ptr<ZTGlyphImage> GetOutlineGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                       double penWidth, int32_t quality) override {
        // Widths that differ only by arithmetic noise, such as 0.1 + 0.2 and 0.3, end up on one
        // entry.
        RoundToEightDecimals(penWidth);
        return Find(SGlyphImageKey{quality, std::move(glyph), matrix, penWidth}, [](const SGlyphImageKey& k) {
            return CreateOutlineGlyphImage(k.glyph, k.matrix, k.penWidth, k.quality);
        });
    }
    void Clear() override { m_images.clear(); }

private:
    template <class Make>
    std::shared_ptr<ZTGlyphImage> Find(SGlyphImageKey key, Make make) {
        auto at = m_images.lower_bound(key);
        // lower_bound gives the first entry not less than the key; if the key is not less than
        // that entry either, they are equal. Otherwise the same position serves as the insertion
        // hint.
        if (at != m_images.end() && !SGlyphImageKeyLess()(key, at->first)) return at->second;
        // Must run before the key is moved into the map, since it reads the key.
        auto image = make(key);
        m_images.emplace_hint(at, std::move(key), image);
        return image;
    }

    std::map<SGlyphImageKey, std::shared_ptr<ZTGlyphImage>, SGlyphImageKeyLess> m_images;
};

} // namespace

std::shared_ptr<ZTGlyphImageStorage> CreateGlyphImageStorage() {
    return std::make_shared<ZTGlyphImageStoragePrivate>();
}

} // namespace Zantor
