/*
 * Holds how an image is placed on a canvas in two linked forms: size, pivot, scale, angle and
 * position on one side, and a row-by-row grid of points on the other. Create and the setters
 * change the parameters, ComputeMatrix turns them into an affine matrix, and the points are
 * recomputed through that matrix. For kinds 2 and 3 the points can depart from the parameters,
 * which Distorted records. WriteData and ReadData carry both forms through a big-endian blob. The
 * queries for bounds, corners and handles read the points, while GetPlacementRect uses the
 * parameters alone.
 */
#include "framework/document/canvas/ZTResizableImageInfo.h"

#include <algorithm>
#include <any>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/raster/ZTAffine.h"
#include "framework/foundation/ZTMath.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

// Two 8-byte doubles, x then y. A blob may announce a longer stride, but not a shorter one.
constexpr int32_t kPointRecordSize = 16;
constexpr double kNear = 1e-8;

// Stored values may lie anywhere a double reaches: rectangles stop at the ends of 32 bits.
int32_t Edge32(double v) { return int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); }

// Stores the exact bit pattern, so a finite value comes back unchanged through ReadDoubleBE.
void WriteDouble(ZTExportStream& out, double value) { out.WriteUInt64BE(std::bit_cast<uint64_t>(value)); }

// An empty or negative grid counts as 0 points, so the result can be cast to size_t without
// turning into a huge number.
int32_t GridSize(int32_t columns, int32_t rows) {
    if (columns <= 0 || rows <= 0) return 0;
    return columns * rows;
}

// The nine handles of a quadrilateral; the centre falls back to the corners' mean when the mid-lines do
// not cross.
std::map<int32_t, SPointD> QuadHandles(const SPointD& tl, const SPointD& tr, const SPointD& br, const SPointD& bl) {
    // Each coordinate is halved before adding, so two very large values cannot overflow to
    // infinity.
    auto mid = [](const SPointD& p, const SPointD& q) { return SPointD{p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; };
    // Ids 1 to 4 run round the outline from the top left, 5 is the top middle, 6 the left, 7 the
    // right and 8 the bottom; 0 is the centre.
    std::map<int32_t, SPointD> handles{{1, tl}, {2, tr}, {3, br}, {4, bl},
                                       {5, mid(tl, tr)}, {6, mid(tl, bl)}, {7, mid(tr, br)}, {8, mid(bl, br)}};
    SPointD centre{(tl.x + tr.x + br.x + bl.x) / 4, (tl.y + tr.y + br.y + bl.y) / 4};
    SPointD crossing{};
    if (IntersectLinesByValue(handles[5], handles[8], handles[6], handles[7], crossing) > 0) centre = crossing;
    handles[0] = centre;
    return handles;
}

[[noreturn]] void Truncated() {
    throw ZTException(1, __FILE__, __LINE__, "image placement record is truncated or damaged");
}

// Three leading words (12 bytes), seven integers (28) and seven doubles (56) make 96. The six
// optional words bring a header from WriteData to 120.
constexpr int32_t kMandatoryHeader = 96;

// The reader refuses a value that is no finite number: it is stored as the nearest finite one, not a
// number as 0, so that a saved record always opens again.
double Storable(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

// What the header announces fits the blob and can be a record: the header within the blob, a point
// count of the grid's size, the kind's grid, finite values and point records the blob holds.
bool FitsGrid(const ZTResizableImageInfo& r, int32_t headerLength, int32_t recordSize, int32_t pointCount,
              int64_t size) {
    if (headerLength < kMandatoryHeader || headerLength > size || pointCount < 0) return false;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and match an
    // empty point list. Negative sizes need their own test, since -2 times -2 also gives 4.
    if (int64_t(r.Columns) * r.Rows != pointCount || r.Columns < 0 || r.Rows < 0) return false;
    if (r.TransformKind >= 0 && r.TransformKind <= 2 && (r.Columns != 2 || r.Rows != 2)) return false;
    // UpdatePointsFromTransform divides by Columns - 1 and Rows - 1, so a grid of this kind needs
    // at least two of each.
    if (r.TransformKind == 3 && (r.Columns < 2 || r.Rows < 2)) return false;
    for (double v : {r.ScaleX, r.ScaleY, r.Angle, r.PositionX, r.PositionY, r.PivotX, r.PivotY})
        if (!std::isfinite(v)) return false;
    if (pointCount == 0) return true;
    if (recordSize < kPointRecordSize) return false;
    // The last record needs only its 16 used bytes, not a whole stride. With a header of 120, a
    // stride of 24 and 4 points the end is 120 + 72 + 16 = 208.
    const int64_t end = int64_t(headerLength) + int64_t(pointCount - 1) * recordSize + kPointRecordSize;
    return end <= size;
}

} // namespace

ZTResizableImageInfo::ZTResizableImageInfo()
    : SplineCache(std::make_unique<ZTTMSplineInfo>()), m_vectorSpline(std::make_unique<ZTTMSplineInfo>()) {}

// Delegates first, so the new record owns fresh spline objects instead of sharing those of the
// source. A null source leaves the defaults, and UseMipmap is switched on either way, which Clone
// does not do.
ZTResizableImageInfo::ZTResizableImageInfo(const std::shared_ptr<ZTResizableImageInfo>& source)
    : ZTResizableImageInfo() {
    if (source) CopyFrom(*source);
    UseMipmap = 1;
}

ZTResizableImageInfo::~ZTResizableImageInfo() = default;

std::shared_ptr<ZTResizableImageInfo> ZTResizableImageInfo::Clone(const std::shared_ptr<ZTResizableImageInfo>& source) {
    auto record = std::make_shared<ZTResizableImageInfo>();
    if (source) record->CopyFrom(*source);
    return record;
}

// Copies the placement and the stored matrix. ReferencePoints, UseMipmap and the two spline
// objects keep the values they have in this record.
void ZTResizableImageInfo::CopyFrom(const ZTResizableImageInfo& source) {
    // Without this test a self-copy would zero Points in the assign below before they are read.
    if (&source == this) return;
    Width = source.Width;
    Height = source.Height;
    TransformKind = source.TransformKind;
    TileEnabled = source.TileEnabled;
    TileFlags = source.TileFlags;
    Columns = source.Columns;
    Rows = source.Rows;
    // The grid decides the number of points: missing source points become (0, 0) and surplus ones
    // are dropped.
    Points.assign(size_t(GridSize(Columns, Rows)), SPointD{});
    for (size_t i = 0; i < Points.size() && i < source.Points.size(); ++i) Points[i] = source.Points[i];
    ScaleX = source.ScaleX;
    ScaleY = source.ScaleY;
    Angle = source.Angle;
    PositionX = source.PositionX;
    PositionY = source.PositionY;
    PivotX = source.PivotX;
    PivotY = source.PivotY;
    Interpolation = source.Interpolation;
    ScaleLineWidth = source.ScaleLineWidth;
    AnchorHandle = source.AnchorHandle;
    Smoothing = source.Smoothing;
    KindFlag = source.KindFlag;
    Distorted = source.Distorted;
    FreeTileSnap = source.FreeTileSnap;
    ArithmeticMeanScale = source.ArithmeticMeanScale;
    PerspectiveMipmap = source.PerspectiveMipmap;
    KeepAspect = source.KeepAspect;
    Monochrome = source.Monochrome;
    DrawUpperMipmap = source.DrawUpperMipmap;
    StateFlags[0] = source.StateFlags[0];
    StateFlags[1] = source.StateFlags[1];
    for (int32_t i = 0; i < 6; ++i) m_matrix[i] = source.m_matrix[i];
    m_hasMatrix = source.m_hasMatrix;
}

// ReadData accepts the result only when Points holds exactly Columns * Rows entries, because the
// count written here is compared with the grid.
std::shared_ptr<ZTData> ZTResizableImageInfo::WriteData() const {
    auto stream = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(stream);
        // Placeholder for the header length, which is known only after the header has been written
        // and is filled in below.
        out.WriteInt32BE(0);
        out.WriteInt32BE(kPointRecordSize);
        out.WriteInt32BE(int32_t(Points.size()));
        for (int32_t value : {TransformKind, TileEnabled, TileFlags, Columns, Rows, Width, Height}) out.WriteInt32BE(value);
        for (double value : {ScaleX, ScaleY, Angle, PositionX, PositionY, PivotX, PivotY}) WriteDouble(out, Storable(value));
        for (int32_t value : {Interpolation, ScaleLineWidth, FreeTileSnap, KeepAspect, ArithmeticMeanScale, PerspectiveMipmap})
            out.WriteInt32BE(value);
        out.Flush();
        const int64_t headerLength = out.GetPosition();
        out.Seek(0);
        out.WriteInt32BE(int32_t(headerLength));
        // Back to the end of the header, or the points would overwrite the fields after the first
        // word.
        out.Seek(headerLength);
        for (const auto& point : Points) {
            WriteDouble(out, Storable(point.x));
            WriteDouble(out, Storable(point.y));
        }
        out.Flush();
    }
    auto data = std::make_shared<ZTData>();
    stream->SwapData(*data);
    return data;
}

std::shared_ptr<ZTResizableImageInfo> ZTResizableImageInfo::ReadData(const ZTData& blob) {
    auto stream = std::make_shared<ZTDataStream>();
    // SwapData exchanges contents, so a copy is handed over and the caller's const blob stays as
    // it is.
    ZTData copy(blob);
    stream->SwapData(copy);
    ZTImportStream in(stream);
    const int64_t size = in.GetStreamSize();
    const int32_t headerLength = int32_t(in.ReadUInt32BE());
    const int32_t recordSize = int32_t(in.ReadUInt32BE());
    const int32_t pointCount = int32_t(in.ReadUInt32BE());
    auto record = std::make_shared<ZTResizableImageInfo>();
    auto& r = *record;
    for (int32_t* field : {&r.TransformKind, &r.TileEnabled, &r.TileFlags, &r.Columns, &r.Rows, &r.Width, &r.Height})
        *field = int32_t(in.ReadUInt32BE());
    for (double* field : {&r.ScaleX, &r.ScaleY, &r.Angle, &r.PositionX, &r.PositionY, &r.PivotX, &r.PivotY})
        *field = in.ReadDoubleBE();
    // Older headers end before the optional words; those records had these switched on.
    r.FreeTileSnap = r.ArithmeticMeanScale = r.PerspectiveMipmap = 1;
    // Only magnitudes count, so a mirrored image with scales -2 and 2 still keeps its aspect.
    r.KeepAspect = std::fabs(std::fabs(r.ScaleX) - std::fabs(r.ScaleY)) <= kNear ? 1 : 0;
    for (int32_t* field : {&r.Interpolation, &r.ScaleLineWidth, &r.FreeTileSnap, &r.KeepAspect, &r.ArithmeticMeanScale,
                           &r.PerspectiveMipmap}) {
        // Tested before each word, so a header may stop after any of them: one of 104 bytes
        // supplies the first two and leaves the other four at their defaults.
        if (in.GetPosition() >= headerLength) break;
        *field = int32_t(in.ReadUInt32BE());
    }
    // Checked before the points are sized, so that a damaged count cannot ask for more than the blob holds.
    if (!FitsGrid(r, headerLength, recordSize, pointCount, size)) Truncated();
    r.Points.resize(size_t(pointCount));
    for (int32_t i = 0; i < pointCount; ++i) {
        // Seeks by the announced header length and stride, so extra bytes at the end of a longer
        // header or point record are skipped.
        in.Seek(int64_t(headerLength) + int64_t(i) * recordSize);
        r.Points[size_t(i)].x = in.ReadDoubleBE();
        r.Points[size_t(i)].y = in.ReadDoubleBE();
    }
    for (const auto& point : r.Points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) Truncated();
    // AnchorHandle is not stored; it is worked out from the points and the position, so both must
    // be read by now.
    r.UpdateAnchorHandle();
    // Distorted is not stored either. Setting it makes IsTransformed report true for these kinds,
    // whose points may not follow from the parameters.
    if (r.TransformKind == 2 || r.TransformKind == 3) r.Distorted = 1;
    return record;
}

// The pivot is the middle of the image, so the position says where that middle lands. Kind 3 gets
// a 4 by 4 grid of 16 points, other kinds the 4 corners. Size, pivot, position and grid must be
// set before the points are computed.
std::shared_ptr<ZTResizableImageInfo> ZTResizableImageInfo::Create(int32_t kind, int32_t width, int32_t height,
                                                                   double positionX, double positionY) {
    auto record = std::make_shared<ZTResizableImageInfo>();
    record->TransformKind = kind;
    record->Width = width;
    record->Height = height;
    record->PositionX = positionX;
    record->PositionY = positionY;
    record->PivotX = width * 0.5;
    record->PivotY = height * 0.5;
    record->Columns = record->Rows = kind == 3 ? 4 : 2;
    record->Points.assign(size_t(record->Columns * record->Rows), SPointD{});
    record->UpdatePointsFromTransform();
    record->KeepAspect = 1;
    return record;
}

// Adds to the matrix passed in, so callers wanting the plain placement start from the identity.
// The order matters: pivot to the origin, scale, rotate, then move to the position. With width
// 100, pivot 50, scale 2 and position 50, unrotated, the edges land at -50 and 150. Zoom
// multiplies scale and position but not the pivot, which is in unscaled image units.
void ZTResizableImageInfo::ComputeMatrix(double m[6], double zoom) const {
    const double unpivot[6] = {1, 0, -PivotX, 0, 1, -PivotY};
    const double scale[6] = {ScaleX * zoom, 0, 0, 0, ScaleY * zoom, 0};
    const double place[6] = {1, 0, PositionX * zoom, 0, 1, PositionY * zoom};
    MultiplyAffine(m, m, unpivot);
    MultiplyAffine(m, m, scale);
    RotateAffine(m, Angle);
    MultiplyAffine(m, m, place);
    RoundAffine(m);
}

// For other kinds it returns false and leaves m untouched, as one affine matrix need not describe
// their points.
bool ZTResizableImageInfo::GetAffineMatrix(double m[6], double zoom) const {
    if (TransformKind != 0 && TransformKind != 1) return false;
    ComputeMatrix(m, zoom);
    return true;
}

// A pure move does not count, since AffineChangesShape ignores the translation.
bool ZTResizableImageInfo::IsTransformed() const {
    if ((TransformKind == 2 || TransformKind == 3) && Distorted == 1) return true;
    double m[6] = {1, 0, 0, 0, 1, 0};
    ComputeMatrix(m, 1.0);
    return AffineChangesShape(m);
}

// Overwrites the points with those the parameters give, so any distortion made by hand is lost.
void ZTResizableImageInfo::UpdatePointsFromTransform() {
    double m[6] = {1, 0, 0, 0, 1, 0};
    ComputeMatrix(m, 1.0);
    auto map = [&](double x, double y) { return SPointD{m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]}; };
    if (TransformKind == 3) {
        if (Columns < 2 || Rows < 2) return;
        Points.resize(size_t(Columns * Rows));
        // n points span n - 1 intervals: a width of 300 with 4 columns gives steps of 100 and
        // points at 0, 100, 200 and 300.
        const double stepX = double(Width) / (Columns - 1), stepY = double(Height) / (Rows - 1);
        for (int32_t r = 0; r < Rows; ++r) {
            for (int32_t c = 0; c < Columns; ++c) {
                double x = c * stepX, y = r * stepY;
                RoundToEightDecimals(x);
                RoundToEightDecimals(y);
                Points[size_t(c + r * Columns)] = map(x, y);
            }
        }
        return;
    }
    if (Points.size() < 4) Points.resize(4);
    // Row order: top left, top right, bottom left, bottom right, as GetPoint expects for two
    // columns.
    Points[0] = map(0, 0);
    Points[1] = map(Width, 0);
    Points[2] = map(0, Height);
    Points[3] = map(Width, Height);
}

// For kinds 2 and 3 only the parameters change here; their points stay where they are.
void ZTResizableImageInfo::SetScale(double scaleX, double scaleY) {
    ScaleX = scaleX;
    ScaleY = scaleY;
    if (TransformKind == 0 || TransformKind == 1) UpdatePointsFromTransform();
}

// Kinds 2 and 3 keep their kind, and their points turn only if there are reference points.
// Otherwise the kind follows the angle: 0 for none, 1 for a rotation. An angle of 360 is not
// reduced and gives kind 1.
void ZTResizableImageInfo::SetAngle(double degrees) {
    Angle = degrees;
    if (TransformKind == 2 || TransformKind == 3) {
        if (!ReferencePoints.empty()) UpdatePointsFromReference();
        Distorted = 1;
        return;
    }
    TransformKind = std::fabs(degrees) <= kNear ? 0 : 1;
    UpdatePointsFromTransform();
}

// Maps the unplaced reference points afresh each time, so repeated changes do not add up rounding
// errors. Points without a reference counterpart stay unchanged.
void ZTResizableImageInfo::UpdatePointsFromReference() {
    double m[6] = {1, 0, 0, 0, 1, 0};
    ComputeMatrix(m, 1.0);
    for (size_t i = 0; i < Points.size() && i < ReferencePoints.size(); ++i) {
        const SPointD p = ReferencePoints[i];
        Points[i] = SPointD{m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
    }
}

// Points and position move together, so a later recomputation from the parameters does not undo
// the move.
void ZTResizableImageInfo::Translate(double dx, double dy) {
    const size_t count = std::min(Points.size(), size_t(GridSize(Columns, Rows)));
    for (size_t i = 0; i < count; ++i) {
        Points[i].x += dx;
        Points[i].y += dy;
    }
    PositionX += dx;
    PositionY += dy;
}

SRect ZTResizableImageInfo::GetBounds() const {
    if (Points.empty()) return SRect{};
    double minX = Points[0].x, minY = Points[0].y, maxX = minX, maxY = minY;
    for (const auto& p : Points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The tolerance is added before rounding up, so a maximum of exactly 100 gives 101, whereas
    // GetPlacementRect subtracts it and gives 100.
    return SRect{Edge32(std::floor(minX)), Edge32(std::floor(minY)), Edge32(std::ceil(maxX + kNear)),
                 Edge32(std::ceil(maxY + kNear))};
}

// Takes no account of the angle or the points. A negative scale swaps the edges, hence the min and
// max: width 100, pivot 50, scale -1 and position 50 give x0 = 100 and x1 = 0.
SRect ZTResizableImageInfo::GetPlacementRect() const {
    const double x0 = PositionX - PivotX * ScaleX, x1 = PositionX + (Width - PivotX) * ScaleX;
    const double y0 = PositionY - PivotY * ScaleY, y1 = PositionY + (Height - PivotY) * ScaleY;
    // Rounding noise of the position does not widen the rectangle by a pixel.
    const int32_t left = Edge32(std::floor(std::min(x0, x1) + kNear));
    const int32_t top = Edge32(std::floor(std::min(y0, y1) + kNear));
    return SRect{left, top, std::max(left, Edge32(std::ceil(std::max(x0, x1) - kNear))),
                 std::max(top, Edge32(std::ceil(std::max(y0, y1) - kNear)))};
}

// Appends to out, and adds nothing for a tiled image or a larger grid. The index order 0, 1, 3, 2
// turns row order into a walk round the outline.
void ZTResizableImageInfo::GetCornerPoints(std::vector<SPointD>& out) const {
    if (TileEnabled != 0 || Columns != 2 || Rows != 2) return;
    for (size_t index : {0, 1, 3, 2}) out.push_back(Points.at(index));
}

// True for turns by multiples of 90 degrees and for mirrorings at unit scale; the translation is
// not looked at.
bool IsAffineRightAngle(const double m[6]) {
    auto unit = [](double v) { return std::fabs(v) >= 0.99999999 && std::fabs(v) <= 1.00000001; };
    if (unit(m[0]) && unit(m[4]) && std::fabs(m[1]) <= kNear && std::fabs(m[3]) <= kNear) return true;
    return std::fabs(m[0]) <= kNear && unit(m[1]) && unit(m[3]) && std::fabs(m[4]) <= kNear;
}

// A mirroring counts as a change, because m[0] and m[4] must be near +1 and not just of size 1.
bool AffineChangesShape(const double m[6]) {
    return !(m[0] >= 0.99999999 && m[0] <= 1.00000001 && std::fabs(m[1]) <= kNear && std::fabs(m[3]) <= kNear &&
             std::fabs(m[4] - 1.0) <= kNear);
}

// This matrix is kept apart from the placement: ComputeMatrix does not read it, and only GetMatrix
// returns it.
void ZTResizableImageInfo::SetMatrix(const double matrix[6]) {
    for (int32_t i = 0; i < 6; ++i) m_matrix[i] = matrix[i];
    m_hasMatrix = true;
}

// Returns 0 and leaves out untouched when no matrix was set or the scale is unusable; the negated
// comparison also catches a scale that is not a number. All six entries are scaled, the
// translation included.
int32_t ZTResizableImageInfo::GetMatrix(double out[6], double scale) const {
    if (!m_hasMatrix || !(scale > 0) || !std::isfinite(scale)) return 0;
    for (int32_t i = 0; i < 6; ++i) out[i] = m_matrix[i] * scale;
    return 1;
}

SPointD ZTResizableImageInfo::GetPoint(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= Columns || row >= Rows) return SPointD{};
    const size_t index = size_t(column) + size_t(row) * size_t(Columns);
    return index < Points.size() ? Points[index] : SPointD{};
}

// Id 9 is the position itself, where the pivot lands; 0 to 8 come from the outer corners of the
// grid. Any other id gives (0, 0).
SPointD ZTResizableImageInfo::GetHandlePosition(int32_t id) const {
    if (id < 0 || id > 9) return SPointD{};
    if (id == 9) return SPointD{PositionX, PositionY};
    const int32_t last = Columns - 1, bottom = Rows - 1;
    return QuadHandles(GetPoint(0, 0), GetPoint(last, 0), GetPoint(last, bottom), GetPoint(0, bottom))[id];
}

void ZTResizableImageInfo::UpdateAnchorHandle() {
    AnchorHandle = 9;
    const auto handles = QuadHandles(GetPoint(0, 0), GetPoint(1, 0), GetPoint(1, 1), GetPoint(0, 1));
    // The map runs in rising id order, so the lowest id wins when handles coincide; 9 remains if
    // none lies at the position.
    for (const auto& [id, point] : handles) {
        if (std::fabs(point.x - PositionX) <= kNear && std::fabs(point.y - PositionY) <= kNear) {
            AnchorHandle = id;
            return;
        }
    }
}

void ZTResizableImageInfo::SetTiling(int32_t on) {
    TileEnabled = on;
    // Sets both low bits only if neither is set: flags 0 become 3, while 1 stays 1. Switching off
    // keeps the flags for the next time.
    if (on && (TileFlags & 3) == 0) TileFlags |= 3;
}

// Other ids give null without a lookup, and the result is also null if GetParameter leaves info
// unset.
std::shared_ptr<ZTResizableImageInfo> ZTLayer::GetResizableImageInfo(uint32_t id) const {
    if (id != 100 && id != 2100 && id != 2101) return nullptr;
    std::shared_ptr<ZTResizableImageInfo> info;
    GetParameter(id, info);
    return info;
}

} // namespace Zantor
