#include "framework/document/vector/ZTRulerKinds.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"

namespace Zantor {

namespace {
const ZTString kSnap("Snap");
const ZTString kCenterX("CenterX");
const ZTString kCenterY("CenterY");
const ZTString kRotate("Rotate");
const ZTString kCurveKind("CurveKind");
const ZTString kPointData("PointData");
const ZTString kOffsetAngle("OffsetAngle");
const ZTString kRadiusX("RadiusX");
const ZTString kRadiusY("RadiusY");
const ZTString kLineNumber("LineNumber");
const ZTString kLineSymmetry("LineSymmetry");
} // namespace

// ---- the two families ----------------------------------------------------------------------------------

void ZTPointRuler::Translate(int32_t dx, int32_t dy) {
    centerX += double(dx);
    centerY += double(dy);
}

void ZTPointRuler::CopyPointValues(const ZTPointRuler& source) {
    snap = source.snap;
    centerX = source.centerX;
    centerY = source.centerY;
}

void ZTCurveRuler::Translate(int32_t dx, int32_t dy) {
    if (curve) curve->Translate(dx, dy);
}

void ZTCurveRuler::CopyCurveValues(const ZTCurveRuler& source) {
    snap = source.snap;
    curve = std::make_shared<ZTSimplePointCurve>();
    curve->CopyFrom(source.curve);
}

void ZTCurveRuler::QueueCurve(ZTDBTableRow& row) {
    row.SetValue(kPointData, ZTDBVariant((curve ? *curve : ZTSimplePointCurve()).ToData()));
}

void ZTCurveRuler::QueueCurveReads(ZTDBTableRow& row) {
    m_readData = std::make_shared<ZTData>();
    m_readKind = 1;
    row.GetValue(kCurveKind, &m_readKind);
    row.GetValue(kPointData, m_readData);
}

void ZTCurveRuler::FinishRead(ZTDB&, ZTDBTableRow& row) {
    auto data = std::move(m_readData);
    curve = std::make_shared<ZTSimplePointCurve>();
    if (row.GetReadResult(kPointData) == 1 && data) curve->ReadFromData(*data);
    if (row.GetReadResult(kCurveKind) == 1) curve->settingA = m_readKind;
}

// ---- parallel lines ------------------------------------------------------------------------------------

const char* const ZTRulerParallel::kTable = "RulerParallel";

std::shared_ptr<ZTElementScheme> ZTRulerParallel::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1}, {"Rotate", 2, 1}, {"CenterX", 2, 1}, {"CenterY", 2, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerParallel::CopyValuesFrom(const ZTRulerParallel& source) {
    CopyPointValues(source);
    rotate = source.rotate;
}

void ZTRulerParallel::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    row.SetValue(kRotate, ZTDBVariant(rotate));
    row.SetValue(kCenterX, ZTDBVariant(centerX));
    row.SetValue(kCenterY, ZTDBVariant(centerY));
}

void ZTRulerParallel::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    row.GetValue(kRotate, &rotate);
    row.GetValue(kCenterX, &centerX);
    row.GetValue(kCenterY, &centerY);
}

// ---- radial from a point -------------------------------------------------------------------------------

const char* const ZTRulerEmit::kTable = "RulerEmit";

std::shared_ptr<ZTElementScheme> ZTRulerEmit::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1}, {"CenterX", 2, 1}, {"CenterY", 2, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerEmit::CopyValuesFrom(const ZTRulerEmit& source) { CopyPointValues(source); }

void ZTRulerEmit::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    row.SetValue(kCenterX, ZTDBVariant(centerX));
    row.SetValue(kCenterY, ZTDBVariant(centerY));
}

void ZTRulerEmit::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    row.GetValue(kCenterX, &centerX);
    row.GetValue(kCenterY, &centerY);
}

// ---- concentric circles --------------------------------------------------------------------------------

const char* const ZTRulerConcentricCircle::kTable = "RulerConcentricCircle";

std::shared_ptr<ZTElementScheme> ZTRulerConcentricCircle::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1},   {"RadiusX", 2, 1}, {"RadiusY", 2, 1},
                                            {"Rotate", 2, 1}, {"CenterX", 2, 1}, {"CenterY", 2, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerConcentricCircle::CopyValuesFrom(const ZTRulerConcentricCircle& source) {
    CopyPointValues(source);
    radiusX = source.radiusX;
    radiusY = source.radiusY;
    rotate = source.rotate;
}

void ZTRulerConcentricCircle::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    row.SetValue(kRadiusX, ZTDBVariant(radiusX));
    row.SetValue(kRadiusY, ZTDBVariant(radiusY));
    row.SetValue(kRotate, ZTDBVariant(rotate));
    row.SetValue(kCenterX, ZTDBVariant(centerX));
    row.SetValue(kCenterY, ZTDBVariant(centerY));
}

void ZTRulerConcentricCircle::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    row.GetValue(kRadiusX, &radiusX);
    row.GetValue(kRadiusY, &radiusY);
    row.GetValue(kRotate, &rotate);
    row.GetValue(kCenterX, &centerX);
    row.GetValue(kCenterY, &centerY);
}

// ---- symmetry ------------------------------------------------------------------------------------------

const char* const ZTRulerSymmetry::kTable = "RulerSymmetry";

std::shared_ptr<ZTElementScheme> ZTRulerSymmetry::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1},   {"LineNumber", 1, 1}, {"LineSymmetry", 1, 1},
                                            {"Rotate", 2, 1}, {"CenterX", 2, 1},    {"CenterY", 2, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerSymmetry::CopyValuesFrom(const ZTRulerSymmetry& source) {
    CopyPointValues(source);
    lineNumber = source.lineNumber;
    lineSymmetry = source.lineSymmetry;
    rotate = source.rotate;
}

void ZTRulerSymmetry::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    row.SetValue(kLineNumber, ZTDBVariant(lineNumber));
    row.SetValue(kLineSymmetry, ZTDBVariant(lineSymmetry));
    row.SetValue(kRotate, ZTDBVariant(rotate));
    row.SetValue(kCenterX, ZTDBVariant(centerX));
    row.SetValue(kCenterY, ZTDBVariant(centerY));
}

void ZTRulerSymmetry::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    row.GetValue(kLineNumber, &lineNumber);
    row.GetValue(kLineSymmetry, &lineSymmetry);
    row.GetValue(kRotate, &rotate);
    row.GetValue(kCenterX, &centerX);
    row.GetValue(kCenterY, &centerY);
}

// ---- curve parallel ------------------------------------------------------------------------------------

const char* const ZTRulerCurveParallel::kTable = "RulerCurveParallel";

std::shared_ptr<ZTElementScheme> ZTRulerCurveParallel::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1}, {"CurveKind", 1, 1}, {"PointData", 4, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerCurveParallel::CopyValuesFrom(const ZTRulerCurveParallel& source) { CopyCurveValues(source); }

void ZTRulerCurveParallel::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    row.SetValue(kCurveKind, ZTDBVariant());
    QueueCurve(row);
}

void ZTRulerCurveParallel::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    QueueCurveReads(row);
}

// ---- radial from a curve -------------------------------------------------------------------------------

const char* const ZTRulerCurveEmit::kTable = "RulerCurveEmit";

std::shared_ptr<ZTElementScheme> ZTRulerCurveEmit::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1}, {"PointData", 4, 1}, {"CurveKind", 1, 0}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerCurveEmit::CopyValuesFrom(const ZTRulerCurveEmit& source) { CopyCurveValues(source); }

void ZTRulerCurveEmit::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    QueueCurve(row);
    row.SetValue(kCurveKind, ZTDBVariant());
}

void ZTRulerCurveEmit::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    QueueCurveReads(row);
}

// ---- multi-curve ---------------------------------------------------------------------------------------

const char* const ZTRulerMultiCurve::kTable = "RulerMultiCurve";

std::shared_ptr<ZTElementScheme> ZTRulerMultiCurve::DeclareTable(ZTElementSchemeArray& schemes) {
    static const SRulerColumn kColumns[] = {{"Snap", 1, 1},    {"CurveKind", 1, 1}, {"OffsetAngle", 2, 1},
                                            {"CenterX", 2, 1}, {"CenterY", 2, 1},   {"PointData", 4, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerMultiCurve::Translate(int32_t dx, int32_t dy) {
    ZTCurveRuler::Translate(dx, dy);
    centerX += double(dx);
    centerY += double(dy);
}

void ZTRulerMultiCurve::CopyValuesFrom(const ZTRulerMultiCurve& source) {
    CopyCurveValues(source);
    offsetAngle = source.offsetAngle;
    centerX = source.centerX;
    centerY = source.centerY;
}

void ZTRulerMultiCurve::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kSnap, ZTDBVariant(snap));
    row.SetValue(kCurveKind, ZTDBVariant());
    row.SetValue(kOffsetAngle, ZTDBVariant(offsetAngle));
    row.SetValue(kCenterX, ZTDBVariant(centerX));
    row.SetValue(kCenterY, ZTDBVariant(centerY));
    QueueCurve(row);
}

void ZTRulerMultiCurve::QueueReads(ZTDBTableRow& row) {
    row.GetValue(kSnap, &snap);
    row.GetValue(kOffsetAngle, &offsetAngle);
    row.GetValue(kCenterX, &centerX);
    row.GetValue(kCenterY, &centerY);
    QueueCurveReads(row);
}

} // namespace Zantor
