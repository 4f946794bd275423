#pragma once
// GDI+ paths of lines and Bézier curves, pens, graphics over a device context, and paths stroked into
// it. Strokes are aliased (each pixel whose centre the stroke covers takes the pen's colour) and follow
// GDI+'s pen defaults: mitered joins (bevelled beyond a miter limit of 10), flat caps.
#include "win32compat/gdi/Gdiplus.h"

struct GpPath;
struct GpPen;
struct GpMatrix;

struct PointF {
    REAL X = 0, Y = 0;
};
typedef PointF GpPointF;
typedef RectF GpRectF;

typedef enum { FillModeAlternate = 0, FillModeWinding = 1 } GpFillMode;
typedef enum { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 } GpUnit;

GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
// Lines through the points; an open figure is continued from its last point, else a new one starts.
GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count);
// Cubic curves: a start point, then three points a curve (count 3n + 1); an open figure is joined to the
// start point by a line when they differ.
GpStatus GdipAddPathBeziers(GpPath* path, const GpPointF* points, INT count);
// Closes the open figure; the next points start a new one.
GpStatus GdipClosePathFigure(GpPath* path);
// Appends the other path's figures; connect joins its first figure to this path's open figure.
GpStatus GdipAddPathPath(GpPath* path, const GpPath* other, BOOL connect);
// The box of the path's curves as drawn by a hairline: line ends and the extreme points of each Bézier
// curve, not its control points. Only the plain form is kept: a matrix or a pen is InvalidParameter. An
// empty path gives an empty box at (0, 0).
GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen);

// GdiplusNotInitialized before the start-up, InvalidParameter for a negative width or another unit than
// world or pixel; the pen is null then.
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);

// Graphics drawing into a device context's pixels (a memory context's bitmap, one-bit sections too).
GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
// The path's outline stroked with the pen under the world translation; graphics over a device context only
// (NotImplemented for a bitmap's graphics).
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
