#pragma once
// Gradations: colour nodes along 0..1 (positions in 15-bit fixed point, 32768 the end), sampled into
// evenly spaced tables that the fills and the gradient map read through the samplers below.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTData;

struct SGradationNode {
    static constexpr int32_t UseMainColor = 0x1;
    static constexpr int32_t UseSubColor = 0x2;
    static constexpr int32_t HasCurve = 0x10;

    ZTRGBColor color;
    ZTChannel opacity{uint32_t(0xFFFFFFFF)};
    int32_t flags = 0;
    int32_t position = 0;
    // (x along the segment, weight of the next node's colour), both 0..1.
    std::shared_ptr<std::vector<SPointD>> curve;
};

// Switching the curve on the first time gives the node the default easing curve; switching it off keeps
// the points.
void SetNodeCurveEnabled(SGradationNode& node, bool enabled);

// Full-scale red, green, blue, alpha. A transparent entry of unknown colour has white channels.
struct SGradationTable {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;

    friend bool operator==(const SGradationTable&, const SGradationTable&) = default;
};

using SGradationTableVector = std::vector<SGradationTable>;

class ZTGradation {
public:
    ZTGradation() = default;
    ZTGradation(const ZTGradation&) = delete;
    ZTGradation& operator=(const ZTGradation&) = delete;
    virtual ~ZTGradation() = default;

    // Black at 0, white at the end.
    void Reset();
    int32_t GetNodeCount() const noexcept { return int32_t(m_nodes.size()); }
    std::shared_ptr<SGradationNode> GetNode(int32_t index) const;
    // position in 0..1 (NaN refused); the new node goes after the nodes of equal position.
    std::shared_ptr<SGradationNode> AddNode(double position, int32_t* outIndex = nullptr);
    // Removing the last node moves index to the new last one.
    void RemoveNode(int32_t& index);
    // Copies of the other's nodes, not shared ones.
    void Assign(const ZTGradation& other);

    // n entries (fewer than 2 build 2). With substitute, nodes flagged for the main or sub colour take it.
    void BuildTable(int32_t n, SGradationTableVector& table, int32_t substitute, const ZTRGBColor& mainColor,
                    const ZTRGBColor& subColor) const;
    void BuildPlainTable(int32_t n, SGradationTableVector& table) const;
    void BuildTableWithColors(int32_t n, SGradationTableVector& table, const ZTRGBColor& mainColor,
                              const ZTRGBColor& subColor) const;

    // The stored form "GradationData".
    std::shared_ptr<ZTData> WriteData() const;
    // Replaces the nodes by the stored ones. A form whose sizes or counts do not fit its bytes throws
    // ZTException code 1 and changes nothing.
    void ReadData(const ZTData& data);

private:
    std::vector<std::shared_ptr<SGradationNode>> m_nodes;
};

// Folds a position by repeat mode (0 clamp, 1 repeat, 2 mirror, other none); false when the sample is
// unusable. reversed is set when mirroring runs the table backwards.
bool ApplyRepeatMode(double& position, int32_t mode, bool& reversed);
void SampleTableSmooth(double position, const SGradationTableVector& table, int32_t mode, uint32_t& r, uint32_t& g,
                       uint32_t& b, uint32_t& a);
void SampleTableNearest(double position, const SGradationTableVector& table, int32_t mode, uint32_t& r, uint32_t& g,
                        uint32_t& b, uint32_t& a);
// weight 0..32768 towards entry1. Colour never blends towards a transparent entry.
void InterpolateTableEntry(const SGradationTable& entry0, const SGradationTable& entry1, int32_t weight, uint32_t& r,
                           uint32_t& g, uint32_t& b, uint32_t& a);
int32_t RoundToPosition15(double x);

} // namespace Zantor
