/*
 * Implements what the point and curve families of rulers share, and gives each kind its table name
 * and column list. Plain members travel through the list by way of the helpers in ZTRulerFields.h,
 * while the curve columns are listed without a member and handled by the curve family itself.
 * Reading a curve takes two stages: QueueFamilyReads registers the buffers, and once the row has
 * been read FinishRead builds the curve from them.
 */
#include "framework/document/vector/ZTRulerKinds.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/vector/ZTRulerFields.h"

namespace Zantor {

namespace {
// Both labels have to match the columns declared in the curve kinds' lists below, as the family's
// reads and writes find them by name.
const ZTString kCurveKind("CurveKind");
const ZTString kPointData("PointData");
} // namespace

// ---- the two families ----------------------------------------------------------------------------------

void ZTPointRuler::Translate(int32_t dx, int32_t dy) {
    // The shift is in whole units but the centre may be fractional: 10.5 moved by 3 becomes 13.5.
    centerX += double(dx);
    centerY += double(dy);
}

void ZTCurveRuler::Translate(int32_t dx, int32_t dy) {
    if (curve) curve->Translate(dx, dy);
}

void ZTCurveRuler::CopyFamily(const ZTCurveRuler& source) {
    // A curve of its own keeps the two rulers apart; with a shared one, Translate on either would
    // move both.
    curve = std::make_shared<ZTSimplePointCurve>();
    curve->CopyFrom(source.curve);
}

void ZTCurveRuler::QueueFamilyWrites(ZTDBTableRow& row) {
    // CurveKind gets an empty value, so settingA is not stored in this column. FinishRead takes
    // the column into account only when it holds a value.
    row.SetValue(kCurveKind, ZTDBVariant());
    // A ruler without a curve writes the data of a default one, so PointData is filled either way.
    row.SetValue(kPointData, ZTDBVariant((curve ? *curve : ZTSimplePointCurve()).ToData()));
}

void ZTCurveRuler::QueueFamilyReads(ZTDBTableRow& row) {
    // The buffers are members because the row fills them after this method has returned. A new one
    // for each read keeps data from an earlier row out.
    m_readData = std::make_shared<ZTData>();
    m_readKind = 1;
    row.GetValue(kCurveKind, &m_readKind);
    row.GetValue(kPointData, m_readData);
}

void ZTCurveRuler::FinishRead(ZTDB&, ZTDBTableRow& row) {
    // Moving the buffer out leaves the ruler without a reference to the raw data once the curve is
    // built.
    auto data = std::move(m_readData);
    // Created before the results are checked, so a row without point data still leaves the ruler
    // with a curve, a default one.
    curve = std::make_shared<ZTSimplePointCurve>();
    if (row.GetReadResult(kPointData) == 1 && data) curve->ReadFromData(*data);
    // Applied after the point data so that a stored CurveKind has the last word: a column holding
    // 3 sets settingA to 3, and one without a value leaves it as it was.
    if (row.GetReadResult(kCurveKind) == 1) curve->settingA = m_readKind;
}

// ---- parallel lines ---------------------------------------------------------------------------------

const char* const ZTRulerParallel::kTable = "RulerParallel";

std::span<const SRulerField<ZTRulerParallel>> ZTRulerParallel::Fields() {
    // Static because the returned span only points at the array, which must outlive the call. The
    // same holds for the other lists here.
    static const SRulerField<ZTRulerParallel> kFields[] = {{{"Snap", 1, 1}, &ZTRulerParallel::snap},
                                                           {{"Rotate", 2, 1}, &ZTRulerParallel::rotate},
                                                           {{"CenterX", 2, 1}, &ZTRulerParallel::centerX},
                                                           {{"CenterY", 2, 1}, &ZTRulerParallel::centerY}};
    return kFields;
}

// ---- radial from a point ----------------------------------------------------------------------------

const char* const ZTRulerEmit::kTable = "RulerEmit";

std::span<const SRulerField<ZTRulerEmit>> ZTRulerEmit::Fields() {
    static const SRulerField<ZTRulerEmit> kFields[] = {{{"Snap", 1, 1}, &ZTRulerEmit::snap},
                                                       {{"CenterX", 2, 1}, &ZTRulerEmit::centerX},
                                                       {{"CenterY", 2, 1}, &ZTRulerEmit::centerY}};
    return kFields;
}

// ---- concentric circles -----------------------------------------------------------------------------

const char* const ZTRulerConcentricCircle::kTable = "RulerConcentricCircle";

std::span<const SRulerField<ZTRulerConcentricCircle>> ZTRulerConcentricCircle::Fields() {
    static const SRulerField<ZTRulerConcentricCircle> kFields[] = {
        {{"Snap", 1, 1}, &ZTRulerConcentricCircle::snap},       {{"RadiusX", 2, 1}, &ZTRulerConcentricCircle::radiusX},
        {{"RadiusY", 2, 1}, &ZTRulerConcentricCircle::radiusY}, {{"Rotate", 2, 1}, &ZTRulerConcentricCircle::rotate},
        {{"CenterX", 2, 1}, &ZTRulerConcentricCircle::centerX}, {{"CenterY", 2, 1}, &ZTRulerConcentricCircle::centerY}};
    return kFields;
}

// ---- symmetry ---------------------------------------------------------------------------------------

const char* const ZTRulerSymmetry::kTable = "RulerSymmetry";

std::span<const SRulerField<ZTRulerSymmetry>> ZTRulerSymmetry::Fields() {
    // SRulerField takes only uint32_t, int32_t and double members, so a member of another type
    // needs its variant extended first.
    static const SRulerField<ZTRulerSymmetry> kFields[] = {{{"Snap", 1, 1}, &ZTRulerSymmetry::snap},
                                                           {{"LineNumber", 1, 1}, &ZTRulerSymmetry::lineNumber},
                                                           {{"LineSymmetry", 1, 1}, &ZTRulerSymmetry::lineSymmetry},
                                                           {{"Rotate", 2, 1}, &ZTRulerSymmetry::rotate},
                                                           {{"CenterX", 2, 1}, &ZTRulerSymmetry::centerX},
                                                           {{"CenterY", 2, 1}, &ZTRulerSymmetry::centerY}};
    return kFields;
}

// ---- curve parallel ---------------------------------------------------------------------------------

const char* const ZTRulerCurveParallel::kTable = "RulerCurveParallel";

std::span<const SRulerField<ZTRulerCurveParallel>> ZTRulerCurveParallel::Fields() {
    // Entries with an empty member are declared as columns but skipped by ForEachRulerMember, so
    // the generic writes, reads and copy pass over them. QueueFamilyWrites, FinishRead and
    // CopyFamily do that work for the curve.
    static const SRulerField<ZTRulerCurveParallel> kFields[] = {
        {{"Snap", 1, 1}, &ZTRulerCurveParallel::snap}, {kCurveKindColumn, {}}, {kPointDataColumn, {}}};
    return kFields;
}

// ---- radial from a curve ----------------------------------------------------------------------------

const char* const ZTRulerCurveEmit::kTable = "RulerCurveEmit";

std::span<const SRulerField<ZTRulerCurveEmit>> ZTRulerCurveEmit::Fields() {
    // CurveKind is spelled out here with its own numbers and comes last, instead of using
    // kCurveKindColumn. RulerColumnsOf keeps the order of the list, so moving an entry changes the
    // order in which the columns are declared.
    static const SRulerField<ZTRulerCurveEmit> kFields[] = {
        {{"Snap", 1, 1}, &ZTRulerCurveEmit::snap}, {kPointDataColumn, {}}, {{"CurveKind", 1, 0}, {}}};
    return kFields;
}

// ---- multi-curve ------------------------------------------------------------------------------------

const char* const ZTRulerMultiCurve::kTable = "RulerMultiCurve";

std::span<const SRulerField<ZTRulerMultiCurve>> ZTRulerMultiCurve::Fields() {
    // This kind has both a curve and a centre: the centre and angle go through the list, the curve
    // through its family.
    static const SRulerField<ZTRulerMultiCurve> kFields[] = {{{"Snap", 1, 1}, &ZTRulerMultiCurve::snap},
                                                             {kCurveKindColumn, {}},
                                                             {{"OffsetAngle", 2, 1}, &ZTRulerMultiCurve::offsetAngle},
                                                             {{"CenterX", 2, 1}, &ZTRulerMultiCurve::centerX},
                                                             {{"CenterY", 2, 1}, &ZTRulerMultiCurve::centerY},
                                                             {kPointDataColumn, {}}};
    return kFields;
}

void ZTRulerMultiCurve::Translate(int32_t dx, int32_t dy) {
    // The family moves only the curve, so the centre has to follow by the same amount or the two
    // would drift apart. A shift of (3, -5) takes a centre of (10, 20) to (13, 15).
    ZTCurveRuler::Translate(dx, dy);
    centerX += double(dx);
    centerY += double(dy);
}

} // namespace Zantor
