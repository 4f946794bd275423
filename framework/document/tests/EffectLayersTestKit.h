#pragma once
// The effect layers of the test kit's effect projects: an edge with texture, a tone, a line and a
// watercolour edge with tone, each on a layer the caller paints.
#include <gtest/gtest.h>

#include <memory>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/render/ZTLayerEffectInfo.h"

namespace projecttest {

// painted(name, seed) answers a new painted layer in the tree; seeds 1 to 4 go to the four layers.
template <class Painted>
void AddEffectLayers(Painted&& painted) {
    auto edge = painted("edge", 1);
    EXPECT_TRUE(Zantor::AttachLayerEffect(edge));
    Zantor::SetLayerEdgeEnabled(edge, 1);
    Zantor::GetLayerEffectInfo(edge)->SetEdgeWidth(2.0);
    Zantor::SetLayerTextureEnabled(edge, 1);
    auto tone = painted("tone", 2);
    Zantor::AttachLayerEffect(tone);
    Zantor::SetLayerToneEnabled(tone, 1, 150.0);
    auto line = painted("line", 3);
    Zantor::AttachLayerEffect(line);
    Zantor::GetLayerEffectInfo(line)->lineEnabled = 1;
    Zantor::UpdateLayerLineCache(line);
    auto water = painted("water", 4);
    Zantor::AttachLayerEffect(water);
    Zantor::GetLayerEffectInfo(water)->waterEdge = 1;
    Zantor::SetLayerEdgeEnabled(water, 1);
    Zantor::SetLayerToneEnabled(water, 1, 300.0);
}

} // namespace projecttest
