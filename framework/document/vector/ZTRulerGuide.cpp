#include "framework/document/vector/ZTRulerGuide.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"

namespace Zantor {

namespace {
const ZTString kGuideSnap("Snap");
const ZTString kGuideIsHorz("IsHorz");
const ZTString kGuideCenterX("CenterX");
const ZTString kGuideCenterY("CenterY");
} // namespace

const char* const ZTRulerGuide::kTable = "RulerGuide";

std::shared_ptr<ZTElementScheme> ZTRulerGuide::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1}, {"IsHorz", 1, 1}, {"CenterX", 2, 1}, {"CenterY", 2, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerGuide::CopyValuesFrom(const ZTRulerGuide& source) {
    CopyPointValues(source);
    isHorz = source.isHorz;
}

void ZTRulerGuide::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kGuideSnap, ZTDBVariant(snap));
    row.SetValue(kGuideIsHorz, ZTDBVariant(isHorz));
    row.SetValue(kGuideCenterX, ZTDBVariant(centerX));
    row.SetValue(kGuideCenterY, ZTDBVariant(centerY));
}

void ZTRulerGuide::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kGuideSnap, &snap);
    row.GetValue(kGuideIsHorz, &isHorz);
    row.GetValue(kGuideCenterX, &centerX);
    row.GetValue(kGuideCenterY, &centerY);
}

} // namespace Zantor
