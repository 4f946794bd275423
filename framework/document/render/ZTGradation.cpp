/*
 * Turns a list of colour nodes into a table of evenly spaced 32-bit colour entries and samples
 * such tables by position. BuildTable does the baking; its two short forms only choose whether the
 * main and sub colours may replace node colours. WriteData and ReadData share one big-endian
 * layout: a header, fixed-size node records, then the curve points of all nodes in node order.
 * Nodes are held by shared pointer, so a caller that keeps one edits the gradation directly, while
 * a table is a snapshot and has to be built again after a change.
 */
#include "framework/document/render/ZTGradation.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "framework/document/render/ZTGradationSamplers.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {

// Four 32-bit header fields make 16 bytes, seven 32-bit node fields 28 and two doubles 16.
// ReadData takes these as minimums, so they must change together with what WriteData puts out.
constexpr int32_t kHeaderSize = 16, kNodeRecordSize = 28, kPointRecordSize = 16;
// The table builder holds this many points of a curve; longer curves use their first ones.
constexpr int32_t kMaxCurvePoints = 32;

// An S-shaped ease: weight 0.1 a quarter of the way along, 0.9 at three quarters. BuildTable
// points straight at this array for nodes without a usable curve of their own.
const SPointD kDefaultCurve[4] = {{0, 0}, {0.25, 0.1}, {0.75, 0.9}, {1, 1}};

// A new vector on each call, so editing one node's points leaves other nodes alone.
std::shared_ptr<std::vector<SPointD>> MakeDefaultCurve() {
    return std::make_shared<std::vector<SPointD>>(std::begin(kDefaultCurve), std::end(kDefaultCurve));
}

SGradationTable NodeEntry(const SGradationNode& node, int32_t substitute, const ZTRGBColor& mainColor,
                          const ZTRGBColor& subColor) {
    const ZTRGBColor* color = &node.color;
    if (substitute) {
        // The main colour wins when a node carries both flags. The opacity stays the node's own
        // either way.
        if (node.flags & SGradationNode::UseMainColor) color = &mainColor;
        else if (node.flags & SGradationNode::UseSubColor) color = &subColor;
    }
    return {color->GetRed(), color->GetGreen(), color->GetBlue(), node.opacity.Get32()};
}

[[noreturn]] void ThrowMalformed() { throw ZTException(1, __FILE__, __LINE__, "malformed gradation"); }

} // namespace

void SetNodeCurveEnabled(SGradationNode& node, bool enabled) {
    if (enabled) {
        node.flags |= SGradationNode::HasCurve;
        if (!node.curve) node.curve = MakeDefaultCurve();
    } else {
        node.flags &= ~SGradationNode::HasCurve;
    }
}

void ZTGradation::Reset() {
    m_nodes.clear();
    auto black = std::make_shared<SGradationNode>();
    auto white = std::make_shared<SGradationNode>();
    white->color.SetRGB8(255, 255, 255);
    white->position = 32768;
    m_nodes.push_back(black);
    m_nodes.push_back(white);
}

// Gives the node itself, not a copy. Changing its position does not move it in the list.
std::shared_ptr<SGradationNode> ZTGradation::GetNode(int32_t index) const {
    if (index < 0 || index >= GetNodeCount()) return nullptr;
    return m_nodes[size_t(index)];
}

std::shared_ptr<SGradationNode> ZTGradation::AddNode(double position, int32_t* outIndex) {
    // The negated range test also catches NaN, which fails both comparisons.
    if (!(position >= 0 && position <= 1)) return nullptr;
    auto node = std::make_shared<SGradationNode>();
    node->position = RoundToPosition15(position);
    // The search needs the nodes in ascending position. With nodes at 0, 16384 and 32768, adding
    // 0.5 gives 16384 and index 2, after its equal.
    const auto at = std::upper_bound(m_nodes.begin(), m_nodes.end(), node->position,
                                     [](int32_t p, const std::shared_ptr<SGradationNode>& n) { return p < n->position; });
    const auto inserted = m_nodes.insert(at, node);
    if (outIndex) *outIndex = int32_t(inserted - m_nodes.begin());
    return node;
}

void ZTGradation::RemoveNode(int32_t& index) {
    if (index < 0 || index >= GetNodeCount()) return;
    const bool last = index == GetNodeCount() - 1;
    m_nodes.erase(m_nodes.begin() + index);
    // Otherwise index now names the node that followed the removed one. Removing the only node
    // leaves -1.
    if (last) --index;
}

void ZTGradation::Assign(const ZTGradation& other) {
    std::vector<std::shared_ptr<SGradationNode>> nodes;
    nodes.reserve(other.m_nodes.size());
    for (const auto& source : other.m_nodes) {
        auto copy = std::make_shared<SGradationNode>();
        copy->color = source->color;
        copy->opacity = source->opacity;
        copy->flags = source->flags;
        copy->position = source->position;
        // Points of a switched-off curve are not carried over, although WriteData does store them.
        if ((source->flags & SGradationNode::HasCurve) && source->curve && source->curve->size() >= 2)
            copy->curve = std::make_shared<std::vector<SPointD>>(*source->curve);
        nodes.push_back(std::move(copy));
    }
    m_nodes.swap(nodes);
}

void ZTGradation::BuildPlainTable(int32_t n, SGradationTableVector& table) const {
    // With substitute 0 the two colours are never looked at.
    BuildTable(n, table, 0, ZTRGBColor(), ZTRGBColor());
}

void ZTGradation::BuildTableWithColors(int32_t n, SGradationTableVector& table, const ZTRGBColor& mainColor,
                                       const ZTRGBColor& subColor) const {
    BuildTable(n, table, 1, mainColor, subColor);
}

void ZTGradation::BuildTable(int32_t n, SGradationTableVector& table, int32_t substitute, const ZTRGBColor& mainColor,
                             const ZTRGBColor& subColor) const {
    // Fewer than two entries would divide by zero below.
    n = std::max(n, 2);
    table.assign(size_t(n), SGradationTable{});
    if (m_nodes.empty()) return;

    // The whole range is 2^30, 15 bits finer than node positions. For n = 5 the step is 0x10000000
    // and the entries fall at 0, 8192, 16384, 24576 and 32768.
    const uint32_t step = 0x40000000u / uint32_t(n - 1);
    uint32_t accumulator = 0;
    // Both sides start as the first node, so entries ahead of it take its colour.
    SGradationTable left = NodeEntry(*m_nodes[0], substitute, mainColor, subColor), right = left;
    int32_t leftPosition = m_nodes[0]->position;
    size_t next = 0;  // the right node's index; m_nodes.size() once there is none
    // progress is the fraction of the current segment in units of 2^-31; increment is its growth
    // per entry.
    int64_t progress = 0, increment = 0;
    const SPointD* curve = nullptr;
    int32_t curveCount = 0;

    for (int32_t j = 0; j < n; ++j) {
        // The step is rounded down, so for n = 256 the last entry would land on 32767 and miss a
        // node at 32768. It is pinned to the end instead.
        const int32_t p = j == n - 1 ? 32768 : int32_t(accumulator >> 15);
        // Passes the nodes at or before this entry; of several between two entries, only the last
        // one shows. The new segment starts with progress 0 at this entry, not at the node's exact
        // position.
        while (next < m_nodes.size() && m_nodes[next]->position <= p) {
            const SGradationNode& node = *m_nodes[next];
            left = right = NodeEntry(node, substitute, mainColor, subColor);
            leftPosition = node.position;
            progress = 0;
            if ((node.flags & SGradationNode::HasCurve) && node.curve && node.curve->size() >= 2) {
                curve = node.curve->data();
                curveCount = int32_t(std::min<size_t>(node.curve->size(), kMaxCurvePoints));
            } else {
                curve = kDefaultCurve;
                curveCount = 4;
            }
            if (++next < m_nodes.size()) {
                const SGradationNode& following = *m_nodes[next];
                right = NodeEntry(following, substitute, mainColor, subColor);
                // For n = 5 and nodes at 0 and 32768 the increment is 2^44 / 2^15 = 2^29, a full
                // 2^31 after four entries. A following node that lies no further along needs none,
                // since the loop passes it at once.
                if (following.position > leftPosition)
                    increment = (int64_t(step) << 16) / (int64_t(following.position) - leftPosition);
            } else {
                // Past the last node left and right are equal, so the remaining entries repeat its
                // colour.
                increment = progress = 0;
                curve = nullptr;
                curveCount = 0;
            }
        }
        int64_t used = progress;
        if (curve) {
            const double y = EvaluateGraphCurve(curveCount, curve, double(progress) * 0x1p-31);
            // Points read from a file may lie anywhere, NaN included.
            used = RoundHalfUp((y >= 0 ? std::min(y, 1.0) : 0.0) * 0x1p31);
        }
        // The shift turns the 2^31 scale into a weight of 0 to 32768: 0x40000000, halfway, becomes
        // 16384.
        GradationSampling::Mix(left, right, int32_t(std::clamp<int64_t>(used >> 16, 0, 32768)), table[size_t(j)]);
        progress += increment;
        accumulator += step;
    }
}

std::shared_ptr<ZTData> ZTGradation::WriteData() const {
    auto stream = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(stream);
        // Holds the place of the header size, which is filled in once the header's end is known.
        out.WriteUInt32BE(0);
        out.WriteUInt32BE(kNodeRecordSize);
        out.WriteUInt32BE(uint32_t(m_nodes.size()));
        out.WriteUInt32BE(kPointRecordSize);
        const int64_t headerEnd = out.GetPosition();
        out.Seek(0);
        out.WriteUInt32BE(uint32_t(headerEnd));
        out.Seek(headerEnd);
        for (const auto& node : m_nodes) {
            out.WriteUInt32BE(node->color.GetRed());
            out.WriteUInt32BE(node->color.GetGreen());
            out.WriteUInt32BE(node->color.GetBlue());
            out.WriteUInt32BE(node->opacity.Get32());
            out.WriteInt32BE(node->flags);
            out.WriteInt32BE(node->position);
            // Counted from the points, not the HasCurve flag, so a switched-off curve survives
            // storing.
            out.WriteInt32BE(node->curve ? int32_t(node->curve->size()) : 0);
        }
        // No offsets are stored; the counts alone tell which points belong to which node. Two
        // nodes, one of them with four points, take 16 + 56 + 64 = 136 bytes.
        for (const auto& node : m_nodes) {
            if (!node->curve) continue;
            for (const SPointD& point : *node->curve) {
                out.WriteUInt64BE(std::bit_cast<uint64_t>(point.x));
                out.WriteUInt64BE(std::bit_cast<uint64_t>(point.y));
            }
        }
        out.Flush();
    }
    auto data = std::make_shared<ZTData>();
    stream->SwapData(*data);
    return data;
}

void ZTGradation::ReadData(const ZTData& data) {
    auto stream = std::make_shared<ZTDataStream>();
    // SwapData exchanges contents with its argument, so it gets a copy and the caller's data stays
    // as it is.
    ZTData copy(data);
    stream->SwapData(copy);
    ZTImportStream in(stream);
    const int64_t size = stream->GetSize();
    const uint32_t headerSize = in.ReadUInt32BE();
    const uint32_t nodeSize = in.ReadUInt32BE();
    const uint32_t count = in.ReadUInt32BE();
    const uint32_t pointSize = in.ReadUInt32BE();
    // Larger sizes are accepted: records are found by the stored sizes, which skips extra bytes at
    // their ends.
    if (headerSize < kHeaderSize || nodeSize < kNodeRecordSize || pointSize < kPointRecordSize) ThrowMalformed();
    // Every count is checked against the bytes it claims before anything is allocated.
    if (headerSize > size || count > uint64_t(size - headerSize) / nodeSize) ThrowMalformed();
    const int64_t nodesEnd = int64_t(headerSize) + int64_t(count) * nodeSize;
    const int64_t pointRoom = (size - nodesEnd) / pointSize;
    std::vector<std::shared_ptr<SGradationNode>> nodes(count);
    int64_t points = 0;
    for (uint32_t i = 0; i < count; ++i) {
        in.Seek(int64_t(headerSize) + int64_t(i) * nodeSize);
        auto node = std::make_shared<SGradationNode>();
        const uint32_t r = in.ReadUInt32BE(), g = in.ReadUInt32BE(), b = in.ReadUInt32BE();
        node->color.SetRGB32(r, g, b);
        node->opacity.Set32(in.ReadUInt32BE());
        node->flags = int32_t(in.ReadUInt32BE());
        node->position = int32_t(in.ReadUInt32BE());
        const int32_t pointCount = int32_t(in.ReadUInt32BE());
        if (pointCount < 0) ThrowMalformed();
        // The total is 64-bit, so large counts cannot wrap past the limit, and it is checked
        // before this node's points are allocated.
        points += pointCount;
        if (points > pointRoom) ThrowMalformed();
        if (pointCount) node->curve = std::make_shared<std::vector<SPointD>>(size_t(pointCount));
        nodes[i] = std::move(node);
    }
    int64_t k = 0;
    for (const auto& node : nodes) {
        if (!node->curve) continue;
        for (SPointD& point : *node->curve) {
            // k runs on across the nodes, matching the order in which WriteData put the points
            // out.
            in.Seek(nodesEnd + k++ * pointSize);
            point.x = in.ReadDoubleBE();
            point.y = in.ReadDoubleBE();
        }
    }
    // The nodes are replaced only after the last read, so a throw on the way leaves the gradation
    // unchanged.
    m_nodes.swap(nodes);
}

bool ApplyRepeatMode(double& position, int32_t mode, bool& reversed) {
    return GradationSampling::Fold(position, mode, reversed);
}

void SampleTableSmooth(double position, const SGradationTableVector& table, int32_t mode, uint32_t& r, uint32_t& g,
                       uint32_t& b, uint32_t& a) {
    SGradationTable e;
    GradationSampling::Smooth(position, GradationSampling::TableView(table.data(), int32_t(table.size())), mode, e);
    r = e.red, g = e.green, b = e.blue, a = e.alpha;
}

void SampleTableNearest(double position, const SGradationTableVector& table, int32_t mode, uint32_t& r, uint32_t& g,
                        uint32_t& b, uint32_t& a) {
    SGradationTable e;
    GradationSampling::Nearest(position, GradationSampling::TableView(table.data(), int32_t(table.size())), mode, e);
    r = e.red, g = e.green, b = e.blue, a = e.alpha;
}

void InterpolateTableEntry(const SGradationTable& entry0, const SGradationTable& entry1, int32_t weight, uint32_t& r,
                           uint32_t& g, uint32_t& b, uint32_t& a) {
    // The same Mix fills the tables. Its result goes through a local, so the outputs may refer to
    // fields of either entry.
    SGradationTable e;
    GradationSampling::Mix(entry0, entry1, weight, e);
    r = e.red, g = e.green, b = e.blue, a = e.alpha;
}

// 0.25 gives 8192. Nothing is clamped here; AddNode checks the range before calling.
int32_t RoundToPosition15(double x) { return RoundToNearest(x * 32768); }

} // namespace Zantor
