#pragma once
// The cell of a screen at a period and angle, laid out on its tile, as the shape tests take it.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/ZTToneWorkData.h"

namespace tonetest {

// Holds its own layout: not copied, so the shape's pointer stays good.
struct ToneCell {
    Zantor::SToneCellLayout layout;
    Zantor::SToneShapeCell shape;
    int32_t inside = 0;

    ToneCell() = default;
    ToneCell(const ToneCell&) = delete;
    ToneCell& operator=(const ToneCell&) = delete;
};

inline void MakeToneCell(double period, int32_t angle, ToneCell& c) {
    Zantor::ZTTone tone;
    tone.resolution = period * 60.0;
    tone.lineCount = 60.0;
    tone.followViewScale = 0;
    tone.angle = angle;
    Zantor::ZTToneWorkData work;
    EXPECT_TRUE(work.BuildGeometry(tone, Zantor::SToneDrawParam{}));
    EXPECT_TRUE(Zantor::BuildToneCellLayout(work.cellA, work.cellB, c.layout));
    c.shape = Zantor::SToneShapeCell{&c.layout, work.period, work.effectiveAngle};
    c.inside = 0;
    for (const uint8_t m : c.layout.mask) c.inside += m != Zantor::kToneOutside;
}

} // namespace tonetest
