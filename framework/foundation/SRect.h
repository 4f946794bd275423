#pragma once
// Plain geometry records. Right and bottom edges are exclusive.
#include <cstdint>

namespace Zantor {

struct SMonitorInfo;

struct SPoint {
    int32_t x;
    int32_t y;

    // Each coordinate times the factor, floored with a tolerance of 1e-8.
    static SPoint ScaleFloor(const SPoint& point, double factor) noexcept;

    friend bool operator==(const SPoint&, const SPoint&) = default;
};

struct SPointD {
    double x;
    double y;

    // Floor with a tolerance of 1e-8: 2.999999995 gives 3, -0.5 gives -1.
    SPoint ToPointFloor() const noexcept;

    // Both coordinates within 1e-8.
    static bool IsNear(const SPointD& p, const SPointD& q) noexcept;
    static double Distance(const SPointD& p, const SPointD& q) noexcept;
    // The unit vector from one point to another and 1; (0, 0) and 0 when they coincide.
    static int32_t UnitDirection(double fromX, double fromY, double toX, double toY, SPointD& direction) noexcept;
    // Degrees in [0, 360) of the vector from p to q.
    static double Angle(const SPointD& p, const SPointD& q) noexcept;

    friend bool operator==(const SPointD&, const SPointD&) = default;
};

struct SSize {
    int32_t width;
    int32_t height;

    friend bool operator==(const SSize&, const SSize&) = default;
};

struct SRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool IsEmpty() const noexcept { return left >= right || top >= bottom; }
    bool IsNotEmpty() const noexcept { return !IsEmpty(); }
    // Right and bottom are outside, so adjacent rectangles never both hold a point.
    bool ContainsPoint(const SPoint& p) const noexcept {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    SPoint Center() const noexcept;
    void Offset(int32_t dx, int32_t dy) noexcept;
    void Inflate(int32_t dx, int32_t dy) noexcept;
    void Deflate(int32_t dx, int32_t dy) noexcept;
    void Scale(int32_t factor) noexcept;
    void Union(const SRect& other) noexcept;
    // An empty result becomes all zero and answers false.
    bool Intersect(const SRect& other) noexcept;
    // Intersects with other expressed in a frame whose origin lies at (dx, dy).
    bool IntersectOffset(const SRect& other, int32_t dx, int32_t dy) noexcept;
    void AddPoint(SPoint p) noexcept;
    // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; others (0, 0).
    SPoint Corner(int32_t index) const noexcept;

    // Each edge times the factor, floored with a tolerance of 1e-8.
    static SRect ScaleFloor(const SRect& rect, double factor) noexcept;

    // Moves the rectangle onto the monitor's work area along one axis (defined with the monitor record
    // in framework/app).
    static void KeepInsideHorizontally(SRect& out, const SRect& rect, const SMonitorInfo& monitor);
    static void KeepInsideVertically(SRect& out, const SRect& rect, const SMonitorInfo& monitor);
    // Keeps a title strip of the height and at least ScaleX(100) of the width on the work area.
    static void KeepReachable(SRect& out, const SRect& rect, int32_t stripHeight, const SMonitorInfo& monitor);

    friend bool operator==(const SRect&, const SRect&) = default;
};

struct SRectD {
    double left;
    double top;
    double right;
    double bottom;

    // A NaN edge makes the rectangle empty.
    bool IsNotEmpty() const noexcept { return right > left && bottom > top; }
    bool IsEmpty() const noexcept { return !IsNotEmpty(); }

    SPointD Center() const noexcept;
    void Offset(double dx, double dy) noexcept;
    void Inflate(double dx, double dy) noexcept;
    void Scale(double factor) noexcept;
    void Union(const SRectD& other) noexcept;
    bool Intersect(const SRectD& other) noexcept;
    // Points widen the right and bottom edges by 1e-8 beyond them.
    void AddPoint(SPointD p) noexcept;
    SPointD Corner(int32_t index) const noexcept;
    void SetCorner(SPointD p, int32_t index) noexcept;
    static SRectD FromPointList(const SPointD* points, int32_t count) noexcept;
    // The points' exact extremes; all zero for none.
    static SRectD BoundsOfPoints(const SPointD* points, int32_t count) noexcept;
    SRect ToEnclosingRect() const noexcept;

    friend bool operator==(const SRectD&, const SRectD&) = default;
};

} // namespace Zantor
