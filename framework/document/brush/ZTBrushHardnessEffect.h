#pragma once
// The fall-off of a soft dab from its centre to its rim: a square table of a quarter of the radial
// profile, built once per hardness, onto which every pixel of a dab is mapped by fixed-point arithmetic,
// optionally turned and stretched for elliptic dabs. One per draw unit; no lock.
#include <cstdint>
#include <vector>

namespace Zantor {

class ZTBrushHardnessEffect {
public:
    // Kinds of table: values clamped to 0x8000, or unclamped (the texture clamps them later).
    static constexpr int32_t kClamped = 0;
    static constexpr int32_t kUnclamped = 1;

    explicit ZTBrushHardnessEffect(int32_t shift = 10);
    virtual ~ZTBrushHardnessEffect();

    // A hardness of 0.99999999 or more (or not a number) only stores 1. A table that cannot be allocated
    // throws ZTException 400.
    void SetHardness(double hardness, int32_t kind);
    bool HasTable() const;
    double GetHardness() const { return m_hardness; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetSide() const { return m_side; }

    void Place(double centerX, double centerY, double radius);
    void SetOrientation(double thickness, double sine, double cosine);

    // Circular lookup: false when the whole row lies outside the table.
    bool SetRowCircular(int32_t y);
    void SetRowElliptic(int32_t y);
    // Table values for a column of the current row; 0 outside the table.
    int32_t LookupCircular(int32_t x) const {
        int64_t q = (m_scale * x - m_scaledX) >> 8;
        if (q < 0) q = -q;
        return q >= m_side ? 0 : Entry(m_row + q);
    }
    int32_t LookupElliptic(int32_t x) const;
    // For the kernels' own loops over a circular row: the row's entries of the clamped table, and the
    // fixed-point column mapping (q = |(scale * x - scaledX) >> 8|).
    const uint16_t* ClampedRow() const { return m_clamped.data() + m_row; }
    int64_t GetScale() const { return m_scale; }
    int64_t GetScaledX() const { return m_scaledX; }

    // Entry (j, k) at j * side + k.
    const uint16_t* ClampedTable() const { return m_clamped.empty() ? nullptr : m_clamped.data(); }
    const int32_t* UnclampedTable() const { return m_unclamped.empty() ? nullptr : m_unclamped.data(); }

private:
    void Fill();
    // Recently used tables, so that strokes alternating between hardness values do not rebuild them.
    struct SCached {
        double hardness;
        int32_t kind;
        std::vector<uint16_t> clamped;
        std::vector<int32_t> unclamped;
    };
    static constexpr size_t kCacheSize = 2;
    std::vector<SCached> m_cache;
    int32_t Entry(int64_t index) const { return m_kind ? m_unclamped[size_t(index)] : m_clamped[size_t(index)]; }

    std::vector<uint16_t> m_clamped;
    int32_t m_side;
    int32_t m_shift;
    double m_hardness = -1.0;
    // The hardness the current table was built for.
    double m_tableHardness = -1.0;
    int32_t m_kind = 0;
    std::vector<int32_t> m_unclamped;
    int64_t m_scale = 0;
    int64_t m_scaledX = 0;
    int64_t m_scaledY = 0;
    int64_t m_row = 0;
    int32_t m_k1 = 256, m_k2 = 0, m_k3 = 0, m_k4 = 256;
};

} // namespace Zantor
