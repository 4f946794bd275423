#pragma once
// A context for one test, destroyed at the end, and small helpers to fill it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "lightwave/LWObjectContext.h"
#include "lightwave/tests/LWBodyBuilder.h"

namespace lwtest {

class Context {
public:
    Context() : ctx_(LWObjectContextCreate(0)) {}
    ~Context() { LWObjectContextDestroy(&ctx_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    LWObjectContext* operator->() const { return ctx_; }
    LWObjectContext* get() const { return ctx_; }
    LWOperations& ops() const { return ctx_->ops; }

    int32_t Point(double x, double y, double z) {
        const double p[3] = {x, y, z};
        return ctx_->ops.PointAdd(ctx_, p);
    }
    int32_t Polygon(std::initializer_list<int32_t> points, const char* surface = nullptr) {
        std::vector<int32_t> v(points);
        return ctx_->ops.PolygonAdd(ctx_, int32_t(v.size()), v.data(), surface);
    }

    // A surface holding a SURF body; returns its id.
    int32_t Surface(const char* name, const Body& body) {
        ctx_->ops.SurfaceAdd(ctx_, name);
        ctx_->ops.SurfaceSetData(ctx_, name, body.Size(), body.Data());
        return ctx_->ops.SurfaceFind(ctx_, name)->id;
    }

private:
    LWObjectContext* ctx_;
};

} // namespace lwtest
