#pragma once
// The free-transform record of a layer (kept as layer parameter 100, 2100 or 2101): where the layer's
// content lands on the canvas, as a matrix from canvas to target pixels at scale 1, plus the placement
// of an image-material layer: the image size, the transform kind, the grid of corner or mesh points,
// tiling, and the values written into the project file as the record's blob. The record draws its image
// (ZTResizableImageRender.cpp) and carries vector objects the way it carries the image's pixels.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/canvas/ZTTMSplineInfo.h"
#include "framework/document/vector/ZTVectorTransformInfo.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTData;
class ZTVOffscreen;
class ZTVectorObjectList;

// What one render of an image-material record draws: the source (the image or a reduced level of it)
// into the update rectangle of the destination at a zoom.
struct SResizableRenderRequest {
    std::shared_ptr<ZTVOffscreen> Destination;
    std::shared_ptr<ZTVOffscreen> Source;
    // The canvas position (unzoomed) of the destination's pixel (0, 0).
    int32_t DestOriginX = 0, DestOriginY = 0;
    // The position, in reduced image pixels, of the source's pixel (0, 0).
    int32_t SourceOriginX = 0, SourceOriginY = 0;
    SRect UpdateRect{0, 0, 0, 0};
    // The source's size relative to the image, and destination pixels per canvas pixel.
    double SourceScale = 1.0;
    double Zoom = 1.0;
    // When set, the source rectangle grows to include ExtendRect.
    int32_t ExtendSource = 0;
    SRect ExtendRect{0, 0, 0, 0};
};

class ZTResizableImageInfo : public ZTVectorTransformInfo {
public:
    ZTResizableImageInfo();
    // A copy of every copied field, with mipmaps allowed again.
    explicit ZTResizableImageInfo(const std::shared_ptr<ZTResizableImageInfo>& source);
    ~ZTResizableImageInfo() override;
    ZTResizableImageInfo(const ZTResizableImageInfo&) = delete;
    ZTResizableImageInfo& operator=(const ZTResizableImageInfo&) = delete;

    // A fresh record that copies source (an empty source gives a fresh record).
    static std::shared_ptr<ZTResizableImageInfo> Clone(const std::shared_ptr<ZTResizableImageInfo>& source);
    // Every field except the reference points and the mipmap permission; the points follow the grid size.
    void CopyFrom(const ZTResizableImageInfo& source);

    // The stored form: a header whose first word is its own length (so newer writers may extend it), then
    // the grid points at fixed record strides.
    std::shared_ptr<ZTData> WriteData() const;
    // Throws ZTException code 1 when the blob is shorter than what it announces, and when what it holds
    // cannot be a record: a header under 96 bytes or past the blob, a point count other than the grid's,
    // a grid other than 2 x 2 for kinds 0 to 2 (at least 2 x 2 for a mesh), a value that is not finite.
    static std::shared_ptr<ZTResizableImageInfo> ReadData(const ZTData& blob);
    // A record of the kind placing a width x height image with its centre as pivot at the position; kind 3
    // gets a 4 x 4 mesh, the others the four corners.
    static std::shared_ptr<ZTResizableImageInfo> Create(int32_t kind, int32_t width, int32_t height, double positionX,
                                                        double positionY);

    // m becomes position . rotation . scale . -pivot . m, with zoom applied to the position and the scales,
    // rounded to eight decimals.
    void ComputeMatrix(double m[6], double zoom) const;
    // Kinds 0 and 1 only; m is left untouched for the others.
    bool GetAffineMatrix(double m[6], double zoom) const;
    // A pure move does not count.
    bool IsTransformed() const;
    // The grid from the image through the matrix: a mesh for kind 3, the four corners otherwise.
    void UpdatePointsFromTransform();
    // Kinds 0 and 1 move their corners with the scales.
    void SetScale(double scaleX, double scaleY);
    // Kinds 0 and 1 become kind 0 at no rotation and 1 otherwise; kinds 2 and 3 keep their corners (or
    // re-project their reference points) and count as distorted.
    void SetAngle(double degrees);
    void UpdatePointsFromReference();
    void Translate(double dx, double dy);
    SRect GetBounds() const;
    // The image at its scales about the pivot, before a turn or distortion: the smallest whole-pixel
    // rectangle holding it (a record made for an integer rectangle of the image's size gives it back).
    SRect GetPlacementRect() const;
    // Clockwise from top-left; nothing for a tiled record or another grid than 2 x 2.
    void GetCornerPoints(std::vector<SPointD>& out) const;

    // Six doubles a, b, tx, c, d, ty (x' = a x + b y + tx, y' = c x + d y + ty).
    void SetMatrix(const double matrix[6]);
    // The canvas-to-target matrix with the target scaled by scale; 0 (out untouched) while no matrix is set
    // or scale is not a positive finite number.
    virtual int32_t GetMatrix(double out[6], double scale) const;
    bool HasMatrix() const noexcept { return m_hasMatrix; }

    // (0, 0) outside the grid.
    SPointD GetPoint(int32_t column, int32_t row) const;
    // Handles 1 to 4 are the grid's corners clockwise from top-left, 5 to 8 the edge midpoints (top, left,
    // right, bottom), 0 the crossing of the mid-lines, 9 the position; (0, 0) for any other id.
    SPointD GetHandlePosition(int32_t id) const;
    // The first handle lying on the position, 9 when none does.
    void UpdateAnchorHandle();

    // Draws the source into the request's update rectangle by the cheapest path exact for the record: a
    // scaled copy, an affine resample, the perspective or the mesh warp, tiled or not. A refused warp
    // draws nothing.
    void Render(const SResizableRenderRequest& request);
    void RenderScaled(const SResizableRenderRequest& request);
    void RenderAffine(const SResizableRenderRequest& request);
    void RenderPerspective(const SResizableRenderRequest& request);
    void RenderMesh(const SResizableRenderRequest& request);
    // Tile snapping: the image moved by whole periods so that its reference tile comes near the
    // destination (the tiled result stays the same). The free forms ignore TileFlags.
    void SnapTileRect(const SRectD& destBounds, SRectD& imageRect) const;
    void SnapTileRectFree(const SRectD& destBounds, SRectD& imageRect) const;
    void SnapTileMatrix(const SRectD& destBounds, const SRectD& imageBounds, double periodX, double periodY,
                        double matrix[6]) const;
    void SnapTileMatrixFree(const SRectD& destBounds, const SRectD& imageBounds, double periodX, double periodY,
                            double matrix[6]) const;

    // One vector object moved by (dx, dy) into the image's frame, then carried by the transform at the
    // zoom: through the matrix (kinds 0, 1), the corners' homography (2) or the mesh (3).
    void TransformObject(ZTVectorObject* object, double scale, int32_t dx, int32_t dy,
                         const std::shared_ptr<ZTBrushStyleManager>& brushStyles) override;
    // TransformObject over every object of the list, bounds recomputed.
    void ApplyToVectorList(ZTVectorObjectList& list, double zoom, int32_t offsetX, int32_t offsetY,
                           const std::shared_ptr<ZTBrushStyleManager>& brushStyles);

    ZTTMSplineInfo& GetSplineCache() { return *SplineCache; }

    void SetTiling(int32_t on);
    void SetTilingFlags(int32_t flags) { TileFlags = flags; }
    void SetMonochrome(int32_t on) { Monochrome = on; }
    void SetMoveFlag(int32_t on) { KindFlag = on; }
    void SetDrawUpperMipmap(int32_t on) { DrawUpperMipmap = on; }
    void SetInterpolation(int32_t value) { Interpolation = value; }
    void SetKindFlag(int32_t value) { KindFlag = value; }
    int32_t GetUseMipmap() const noexcept { return UseMipmap; }
    int32_t GetPerspectiveMipmap() const noexcept { return PerspectiveMipmap; }

    int32_t Width = 0, Height = 0;
    // 0 scale and move, 1 with rotation, 2 four free corners, 3 a mesh.
    int32_t TransformKind = 0;
    int32_t TileEnabled = 0;
    // 2 repeat across, 1 repeat down, 0x10 shift tiles only by even periods.
    int32_t TileFlags = 0;
    int32_t Columns = 0, Rows = 0;
    // Canvas pixels, row by row.
    std::vector<SPointD> Points;
    double ScaleX = 1.0, ScaleY = 1.0;
    // Degrees.
    double Angle = 0.0;
    // The canvas position of the pivot, and the pivot (the centre of scaling and rotation) in image pixels.
    double PositionX = 0.0, PositionY = 0.0;
    double PivotX = 0.0, PivotY = 0.0;
    // 0 bilinear, 1 nearest neighbour, 2 bicubic.
    int32_t Interpolation = 0;
    int32_t ScaleLineWidth = 1;
    int32_t AnchorHandle = 0;
    int32_t Smoothing = 1;
    // The layer kind's own bookkeeping (the move of a tiled layer).
    int32_t KindFlag = 0;
    // Re-projected by the editing code; never copied or stored.
    std::vector<SPointD> ReferencePoints;
    // The corners or the mesh no longer follow the scale and angle.
    int32_t Distorted = 0;
    int32_t FreeTileSnap = 0;
    int32_t ArithmeticMeanScale = 0;
    int32_t PerspectiveMipmap = 0;
    int32_t KeepAspect = 0;
    int32_t UseMipmap = 1;
    // The image is drawn as a binary image (no smoothing); the layer kind keeps its draw-upper-mipmap
    // use here; two state flags only stored records set. Run-time values, copied, never stored.
    int32_t Monochrome = 0;
    int32_t DrawUpperMipmap = 0;
    int32_t StateFlags[2] = {0, 0};
    // The mesh tables reused between renders; never copied.
    std::unique_ptr<ZTTMSplineInfo> SplineCache;

private:
    // The interpolation the paths use: a monochrome record is never smoothed.
    int32_t EffectiveInterpolation() const { return Monochrome ? 1 : Interpolation; }
    void SnapRect(const SRectD& destBounds, SRectD& imageRect, bool useFlags) const;
    void SnapMatrix(const SRectD& destBounds, const SRectD& imageBounds, double px, double py, double m[6],
                    bool useFlags) const;

    // The mesh of vector objects (no tiles), kept apart from the render's.
    std::unique_ptr<ZTTMSplineInfo> m_vectorSpline;
    double m_matrix[6] = {1, 0, 0, 0, 1, 0};
    bool m_hasMatrix = false;
};

// False only for a matrix that leaves shapes as they are (a move at most).
bool AffineChangesShape(const double m[6]);
// Quarter turns and mirrorings without scaling: pixels land on pixels.
bool IsAffineRightAngle(const double m[6]);

} // namespace Zantor
