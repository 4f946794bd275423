#pragma once
// A guide: one straight horizontal or vertical line through a centre, with a snap setting; stored as a
// row of "RulerGuide" chained from the manager's "FirstGuide".
#include <cstdint>
#include <memory>

#include "framework/document/vector/ZTRulerKinds.h"

namespace Zantor {

class ZTRulerGuide : public ZTPointRuler {
    using Base = ZTPointRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerGuide)

public:
    // Non-zero: horizontal. Both centre coordinates move, though only one matters for the line.
    uint32_t isHorz = 1;
};

} // namespace Zantor
