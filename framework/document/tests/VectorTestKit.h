#pragma once
// Shared set-up of the vector model tests: a project file's schemes with a canvas-kind owner and its
// brush-style manager, managers of each kind over it, chains built point by point, and the text form of
// objects that the tests compare against the Python oracles.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorBezierCurve.h"
#include "framework/document/vector/ZTVectorCubicBezierCurve.h"
#include "framework/document/vector/ZTVectorFill.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorRuler.h"
#include "framework/document/vector/ZTVectorSplineCurve.h"
#include "framework/document/vector/ZTVectorStroke.h"

namespace vectortest {

using namespace Zantor;

// Manager kinds.
constexpr int32_t kPlain = 0;
constexpr int32_t kBalloons = 1;
constexpr int32_t kOverlay = 2;
constexpr int32_t kMask = 3;
constexpr int32_t kScratch = 4;
constexpr int32_t kRulers = 5;

struct VectorFile {
    brushtest::BrushFile file;
    std::shared_ptr<ZTBrushStyleManager> styles = ZTBrushStyleManager::Create(file.owner);

    std::shared_ptr<ZTVectorManager> Manager(int32_t kind) {
        return std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), styles, kind);
    }
};

// Points at the given positions, in order.
inline void AddPoints(ZTVectorObject& object, const std::vector<SPointD>& points) {
    for (const SPointD& p : points) object.AppendCurve()->SetPosition(p.x, p.y);
}

inline std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
inline std::string Num(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// The stored fields of an object in the oracles' text form: flags, bounds, colours, opacity, "K" and the
// kind's fields, "P" and the point count, then each point's fields and its kind's doubles.
inline std::string Describe(const ZTVectorObject& o) {
    std::string s = std::to_string(o.GetFlags() & 0xFFFFFF);
    const SRect& b = o.GetBounds();
    for (int32_t v : {b.left, b.top, b.right, b.bottom}) s += " " + std::to_string(v);
    for (const ZTRGBColor* c : {&o.mainColor, &o.subColor})
        for (uint32_t v : {c->GetRed(), c->GetGreen(), c->GetBlue()}) s += " " + std::to_string(v);
    s += " " + Num(o.opacity) + " K";
    if (auto* stroke = dynamic_cast<const ZTVectorStroke*>(&o)) {
        auto style = stroke->GetBrushStyle();
        s += " " + std::to_string(style ? style->GetMainId() : 0) + " " + Num(stroke->GetWidth()) + " " +
             std::to_string(stroke->GetSeed());
    } else if (auto* fill = dynamic_cast<const ZTVectorFill*>(&o)) {
        auto style = fill->GetFillStyle();
        s += " " + std::to_string(style ? style->GetMainId() : 0);
    } else if (auto* balloon = dynamic_cast<const ZTVectorBalloon*>(&o)) {
        s += " " + std::to_string(balloon->balloonFlags) + " 0 0 " + Num(balloon->GetWidth()) + " " +
             std::to_string(balloon->GetSeed());
    } else if (auto* ruler = dynamic_cast<const ZTVectorRuler*>(&o)) {
        s += " " + std::to_string(ruler->rulerFlags & 0x1FFFFFF);
        if (ruler->rulerFlags & 0x1000000) s += " " + std::to_string(ruler->rulerValueA) + " " + std::to_string(ruler->rulerValueB);
    }
    s += " P " + std::to_string(o.GetCurveCount());
    for (const ZTVectorCurve* p = o.GetFirstCurve(); p; p = p->GetNextLink()) {
        s += " " + Num(p->GetX()) + " " + Num(p->GetY());
        const SRect& r = p->GetRect();
        for (int32_t v : {r.left, r.top, r.right, r.bottom}) s += " " + std::to_string(v);
        s += " " + std::to_string(p->GetFlags() & 0xFFFFFF);
        for (float a : p->attributes) s += " " + Num(a);
        for (float v : {p->handleLength, p->handleDirX, p->handleDirY, p->carryDistance}) s += " " + Num(v);
        s += " " + std::to_string(p->carryA) + " " + std::to_string(p->carryB);
        SPointD c;
        const uint32_t kind = p->GetKindBits();
        const int32_t handles = kind == ZTVectorObject::kBezier ? 1 : kind == ZTVectorObject::kCubicBezier ? 2 : 0;
        for (int32_t i = 0; i < handles && p->GetControlHandle(c, i); ++i) s += " " + Num(c.x) + " " + Num(c.y);
    }
    return s;
}

} // namespace vectortest
