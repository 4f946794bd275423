/*
 * Names the guide's table and pairs each column with its member. Declaring, writing, reading and
 * copying a guide all follow this list, so a new stored member needs an entry here.
 */
#include "framework/document/vector/ZTRulerGuide.h"

namespace Zantor {

const char* const ZTRulerGuide::kTable = "RulerGuide";

std::span<const SRulerField<ZTRulerGuide>> ZTRulerGuide::Fields() {
    static const SRulerField<ZTRulerGuide> kFields[] = {{{"Snap", 1, 1}, &ZTRulerGuide::snap},
                                                        {{"IsHorz", 1, 1}, &ZTRulerGuide::isHorz},
                                                        {{"CenterX", 2, 1}, &ZTRulerGuide::centerX},
                                                        {{"CenterY", 2, 1}, &ZTRulerGuide::centerY}};
    return kFields;
}

} // namespace Zantor
