// GDI+ paths and pens, stroked by FreeType's stroker and its one-bit rasteriser.
#include "win32compat/gdi/GdiplusPaths.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/gdi/GdiplusObjects.h"

namespace {

// Collects lines and cubic curves into figures, measures their bounds, and strokes them with a pen
// onto a device context. The path functions append to the last figure while it is open and
// otherwise begin a new one. GdipDrawPath feeds the figures to FreeType's stroker, renders the
// resulting outline into a one-bit mask and puts the pen's colour wherever the mask and the clip
// rectangles agree. Making a pen or a graphics object requires GDI+ to be running, while building
// a path does not.
constexpr BYTE kStart = 0, kLine = 1, kBezier = 3;

} // namespace

struct GpPath {
    struct Figure {
        // points and types run in parallel. A figure is never empty: its first type is kStart, and
        // each curve adds three kBezier entries whose start is the point before them.
        std::vector<GpPointF> points;
        std::vector<BYTE> types;
        bool closed = false;
    };
    GpFillMode fillMode = FillModeAlternate;
    std::vector<Figure> figures;

    // The figure new points continue, or null when the next points start one.
    Figure* Open() { return figures.empty() || figures.back().closed ? nullptr : &figures.back(); }
};

struct GpPen {
    ARGB color = 0;
    REAL width = 1;
    GpUnit unit = UnitWorld;
    REAL miterLimit = 10;
};

namespace {

bool Same(const GpPointF& a, const GpPointF& b) { return a.X == b.X && a.Y == b.Y; }

// Starts a figure at p, or joins the open one to p with a line when p is elsewhere.
GpPath::Figure& Continue(GpPath& path, const GpPointF& p) {
    if (GpPath::Figure* f = path.Open()) {
        // A repeated joining point is left out, so consecutive pieces share it without a
        // zero-length line.
        if (!Same(f->points.back(), p)) {
            f->points.push_back(p);
            f->types.push_back(kLine);
        }
        return *f;
    }
    path.figures.emplace_back();
    GpPath::Figure& f = path.figures.back();
    f.points.push_back(p);
    f.types.push_back(kStart);
    return f;
}

// Extreme values of one coordinate of a cubic curve into lo and hi.
void CubicExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    // Coefficients of the curve's derivative divided by three, a*t*t + b*t + c. Its roots are the
    // places where the coordinate can turn.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    auto at = [&](double t) {
        // Only turns strictly inside the curve matter here, as the caller takes the end points
        // itself.
        if (!(t > 0 && t < 1)) return;
        const double u = 1 - t;
        const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    // With a near zero the equation is linear, and dividing by 2 * a would fail. For 0, 10, 10, 0
    // we get a = 0, b = -20, c = 10, so t = 0.5 and the extreme is 7.5.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) at(-c / b);
        return;
    }
    const double d = b * b - 4 * a * c;
    // No real root means that the coordinate runs in one direction along the whole curve.
    if (d < 0) return;
    const double r = std::sqrt(d);
    at((-b + r) / (2 * a));
    at((-b - r) / (2 * a));
}

// Hands out the one FreeType library of this code together with its lock. The caller must keep the
// lock for as long as it uses the library or objects made from it. The result is null if FreeType
// failed to initialise.
FT_Library StrokeLibrary(std::unique_lock<std::mutex>& lock) {
    static std::mutex mutex;
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    lock = std::unique_lock<std::mutex>(mutex);
    return library;
}

} // namespace

GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path) {
    if (!path) return InvalidParameter;
    *path = new GpPath;
    (*path)->fillMode = fillMode;
    return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
    if (!path) return InvalidParameter;
    delete path;
    return Ok;
}

GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count) {
    if (!path || !points || count < 1) return InvalidParameter;
    GpPath::Figure& f = Continue(*path, points[0]);
    for (INT i = 1; i < count; ++i) {
        f.points.push_back(points[i]);
        f.types.push_back(kLine);
    }
    return Ok;
}

GpStatus GdipAddPathBeziers(GpPath* path, const GpPointF* points, INT count) {
    // One start point and three more for each curve: 4 points make one curve, 7 make two.
    if (!path || !points || count < 4 || (count - 1) % 3 != 0) return InvalidParameter;
    GpPath::Figure& f = Continue(*path, points[0]);
    for (INT i = 1; i < count; ++i) {
        f.points.push_back(points[i]);
        f.types.push_back(kBezier);
    }
    return Ok;
}

GpStatus GdipClosePathFigure(GpPath* path) {
    if (!path) return InvalidParameter;
    // Closing adds no point. With no open figure the call succeeds and does nothing.
    if (GpPath::Figure* f = path->Open()) f->closed = true;
    return Ok;
}

GpStatus GdipAddPathPath(GpPath* path, const GpPath* other, BOOL connect) {
    if (!path || !other) return InvalidParameter;
    // Without the copy, push_back below would grow the very list being read.
    const std::vector<GpPath::Figure> added = other->figures;  // the same path may be added to itself
    for (size_t i = 0; i < added.size(); ++i) {
        const GpPath::Figure& a = added[i];
        if (i == 0 && connect && path->Open()) {
            GpPath::Figure& f = Continue(*path, a.points.front());
            // The first point is skipped because Continue has already joined the figure to it.
            // This also keeps kStart at the front only.
            f.points.insert(f.points.end(), a.points.begin() + 1, a.points.end());
            f.types.insert(f.types.end(), a.types.begin() + 1, a.types.end());
            // A closed figure closes the joined one too, so the next points start a new figure.
            f.closed = a.closed;
            continue;
        }
        path->figures.push_back(a);
    }
    return Ok;
}

GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen) {
    if (!path || !bounds || matrix || pen) return InvalidParameter;
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    auto take = [&](const GpPointF& p) {
        // The first point seeds all four limits; otherwise the zeros they start with would count
        // as a point. A path with no figures keeps them and gives an empty rectangle at 0, 0.
        if (!any) l = r = p.X, t = b = p.Y, any = true;
        l = std::min(l, double(p.X)), r = std::max(r, double(p.X));
        t = std::min(t, double(p.Y)), b = std::max(b, double(p.Y));
    };
    for (const GpPath::Figure& f : path->figures) {
        for (size_t i = 0; i < f.points.size();) {
            // Control points are not taken themselves, since a curve may stay well short of them.
            // i - 1 is valid because index 0 is always kStart.
            if (f.types[i] == kBezier && i + 2 < f.points.size()) {
                const GpPointF &p0 = f.points[i - 1], &p1 = f.points[i], &p2 = f.points[i + 1], &p3 = f.points[i + 2];
                take(p3);
                CubicExtremes(p0.X, p1.X, p2.X, p3.X, l, r);
                CubicExtremes(p0.Y, p1.Y, p2.Y, p3.Y, t, b);
                i += 3;
            } else {
                take(f.points[i]);
                ++i;
            }
        }
    }
    *bounds = GpRectF{REAL(l), REAL(t), REAL(r - l), REAL(b - t)};
    return Ok;
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
    if (!pen) return InvalidParameter;
    *pen = nullptr;
    if (!w32c::GdiplusRunning()) return GdiplusNotInitialized;
    // Written as a negation so that a NaN width is refused too.
    if (!(width >= 0) || (unit != UnitWorld && unit != UnitPixel)) return InvalidParameter;
    *pen = new GpPen;
    (*pen)->color = color;
    (*pen)->width = width;
    (*pen)->unit = unit;
    return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
    if (!pen) return InvalidParameter;
    delete pen;
    return Ok;
}

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    if (!w32c::GdiplusRunning()) return GdiplusNotInitialized;
    if (!w32c::DeviceContextOf(dc)) return InvalidParameter;
    *graphics = new GpGraphics;
    (*graphics)->dc = dc;
    return Ok;
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
    if (!graphics || !pen || !path) return InvalidParameter;
    if (!graphics->dc) return NotImplemented;
    // Declared outside the drawing callback, so the lock is held until the function returns.
    std::unique_lock<std::mutex> lock;
    FT_Library library = StrokeLibrary(lock);
    if (!library) return GenericError;
    GpStatus status = Ok;
    const bool drawn = w32c::DrawOn(graphics->dc, [&](w32c::DrawTarget& t) {
        RECT touched{0, 0, 0, 0};
        const int width = t.canvas.width, height = t.canvas.height;
        if (width <= 0 || height <= 0) return touched;
        // Canvas pixels with y turned upwards for FreeType, in 26.6.
        const double ox = double(t.origin.x) + graphics->dx, oy = double(t.origin.y) + graphics->dy;
        // Adding the origin and translation gives canvas pixels, and 64 units make one pixel. On a
        // canvas 100 high, a y of 30 becomes (100 - 30) * 64 = 4480.
        auto at = [&](const GpPointF& p) {
            return FT_Vector{FT_Pos(std::lround((p.X + ox) * 64.0)), FT_Pos(std::lround((height - (p.Y + oy)) * 64.0))};
        };
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(library, &stroker) != 0) {
            status = OutOfMemory;
            return touched;
        }
        // The stroker wants a radius, half the width, in 26.6: a width of 3 gives 96, which is 1.5
        // pixels. The miter limit is 16.16.
        FT_Stroker_Set(stroker, FT_Fixed(std::lround(double(pen->width) * 32.0)), FT_STROKER_LINECAP_BUTT,
                       FT_STROKER_LINEJOIN_MITER_FIXED, FT_Fixed(double(pen->miterLimit) * 65536.0));
        for (const GpPath::Figure& f : path->figures) {
            // A single point has no segment to stroke.
            if (f.points.size() < 2) continue;
            FT_Vector start = at(f.points[0]);
            // The last argument is 1 for an open figure, which gets end caps; a closed one is
            // joined back to its start.
            FT_Stroker_BeginSubPath(stroker, &start, f.closed ? 0 : 1);
            for (size_t i = 1; i < f.points.size();) {
                if (f.types[i] == kBezier && i + 2 < f.points.size()) {
                    FT_Vector c1 = at(f.points[i]), c2 = at(f.points[i + 1]), to = at(f.points[i + 2]);
                    FT_Stroker_CubicTo(stroker, &c1, &c2, &to);
                    i += 3;
                } else {
                    FT_Vector to = at(f.points[i]);
                    FT_Stroker_LineTo(stroker, &to);
                    ++i;
                }
            }
            FT_Stroker_EndSubPath(stroker);
        }
        FT_UInt points = 0, contours = 0;
        FT_Stroker_GetCounts(stroker, &points, &contours);
        FT_Outline outline{};
        if (points == 0 || FT_Outline_New(library, points, FT_Int(contours), &outline) != 0) {
            FT_Stroker_Done(stroker);
            return touched;
        }
        // FT_Stroker_Export appends after the counts in the outline, and FT_Outline_New has set
        // them to the full size, so they must go back to zero first.
        outline.n_points = 0;
        outline.n_contours = 0;
        FT_Stroker_Export(stroker, &outline);
        FT_Stroker_Done(stroker);
        // One bit a pixel in rows of whole bytes, so a width of 9 takes 2 bytes. The mask starts
        // at zero because the rasteriser only adds set pixels.
        std::vector<unsigned char> bits(size_t((width + 7) / 8) * size_t(height), 0);
        FT_Bitmap bitmap{};
        bitmap.width = unsigned(width);
        bitmap.rows = unsigned(height);
        bitmap.pitch = (width + 7) / 8;
        bitmap.buffer = bits.data();
        bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
        bitmap.num_grays = 2;
        FT_Outline_Get_Bitmap(library, &outline, &bitmap);
        FT_Outline_Done(library, &outline);
        const BYTE a = BYTE(pen->color >> 24);
        // A fully transparent pen leaves the canvas alone and reports an empty touched rectangle.
        if (a == 0) return touched;
        const COLORREF color = RGB(BYTE(pen->color >> 16), BYTE(pen->color >> 8), BYTE(pen->color));
        bool any = false;
        for (const RECT& c : t.clip) {
            // Each clip rectangle is cut to the canvas, which keeps the mask index in range.
            for (int y = std::max(0, int(c.top)); y < std::min(height, int(c.bottom)); ++y) {
                const unsigned char* row = bits.data() + size_t(y) * size_t(bitmap.pitch);
                for (int x = std::max(0, int(c.left)); x < std::min(width, int(c.right)); ++x) {
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
                    if (!(row[x >> 3] & (0x80 >> (x & 7)))) continue;
                    t.canvas.Put(x, y, color);
                    // The first pixel replaces the empty rectangle, so that 0, 0 is not drawn into
                    // the bounds. Right and bottom are exclusive.
                    if (!any) touched = RECT{x, y, x + 1, y + 1}, any = true;
                    touched.left = std::min(touched.left, LONG(x)), touched.right = std::max(touched.right, LONG(x + 1));
                    touched.top = std::min(touched.top, LONG(y)), touched.bottom = std::max(touched.bottom, LONG(y + 1));
                }
            }
        }
        return touched;
    });
    if (!drawn) return InvalidParameter;
    // Carries OutOfMemory out of the callback, which itself can only return a rectangle.
    return status;
}
