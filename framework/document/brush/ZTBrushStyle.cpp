/*
 * Stores the settings of one brush and moves them between memory, database rows and other styles.
 * One column table, kColumns, drives the table declaration, the writing and reading of rows and
 * the copying of plain values, so names, kinds and order have to agree in a single place. Pattern
 * styles, pattern images and fixed sprays are shared objects, saved as row ids and found or added
 * through the style manager. Copies between files go through the manager as well, because an id
 * means something just within its own file. Comparison and transformation are written out by hand
 * and look at the settings that are in force.
 */
#include "framework/document/brush/ZTBrushStyle.h"

#include <string_view>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {
const ZTString kTable("BrushStyle");
const ZTString kPatternStyleTable("BrushPatternStyle");
const ZTString kPatternImageTable("BrushPatternImage");
const ZTString kFixedSprayTable("BrushFixedSpray");

// The kind decides which C++ type the stored field address is cast to, so it must match the
// member's real type. The last three kinds are links, kept in the row as the main id of another
// element.
enum class EColumn { U32, I32, Real, Effector, PatternStyle, TexturePattern, FixedSpray };

// field gives an untyped address, which At turns back into a reference. For the three link kinds
// the methods name the member themselves and don't go through field. lockType is handed on to the
// scheme when the table is declared.
struct SColumn {
    const char* name;
    EColumn kind;
    int32_t lockType;
    void* (*field)(ZTBrushStyle&);
};

// A lambda without captures converts to a plain function pointer. Unlike a pointer to member, it
// can also reach nested fields such as texture.scale.
#define QV_FIELD(member) [](ZTBrushStyle& s) -> void* { return &s.member; }
// The writer's order, which the declaration follows without "OpacityEffector".
const SColumn kColumns[] = {
    {"StyleFlag", EColumn::U32, 1, QV_FIELD(styleFlag)},
    {"SizeEffector", EColumn::Effector, 0, QV_FIELD(sizeEffector)},
    {"OpacityEffector", EColumn::Effector, 0, QV_FIELD(opacityEffector)},
    {"FlowBase", EColumn::Real, 0, QV_FIELD(flowBase)},
    {"FlowEffector", EColumn::Effector, 0, QV_FIELD(flowEffector)},
    {"AntiAlias", EColumn::I32, 0, QV_FIELD(antiAlias)},
    {"Hardness", EColumn::Real, 0, QV_FIELD(hardness)},
    {"IntervalBase", EColumn::Real, 0, QV_FIELD(intervalBase)},
    {"IntervalEffector", EColumn::Effector, 0, QV_FIELD(intervalEffector)},
    {"AutoIntervalType", EColumn::I32, 0, QV_FIELD(autoIntervalType)},
    {"ThicknessBase", EColumn::Real, 0, QV_FIELD(thicknessBase)},
    {"ThicknessEffector", EColumn::Effector, 0, QV_FIELD(thicknessEffector)},
    {"RotationBase", EColumn::Real, 0, QV_FIELD(rotationBase)},
    {"RotationInSprayBase", EColumn::Real, 0, QV_FIELD(rotationInSprayBase)},
    {"RotationEffector", EColumn::U32, 0, QV_FIELD(rotationEffector)},
    {"RotationRandom", EColumn::Real, 0, QV_FIELD(rotationRandom)},
    {"RotationEffectorInSpray", EColumn::U32, 0, QV_FIELD(rotationEffectorInSpray)},
    {"RotationRandomInSpray", EColumn::Real, 0, QV_FIELD(rotationRandomInSpray)},
    {"PatternStyle", EColumn::PatternStyle, 1, QV_FIELD(patternStyle)},
    {"CompositeMode", EColumn::I32, 0, QV_FIELD(compositeMode)},
    {"TexturePattern", EColumn::TexturePattern, 0, QV_FIELD(texture.pattern)},
    {"TextureFlag", EColumn::U32, 0, QV_FIELD(texture.flag)},
    {"TextureComposite", EColumn::I32, 0, QV_FIELD(texture.composite)},
    {"TextureScale", EColumn::Real, 0, QV_FIELD(texture.scale)},
    {"TextureRotate", EColumn::Real, 0, QV_FIELD(texture.rotate)},
    {"TextureOffsetX", EColumn::Real, 0, QV_FIELD(texture.offsetX)},
    {"TextureOffsetY", EColumn::Real, 0, QV_FIELD(texture.offsetY)},
    {"TextureDensityBase", EColumn::Real, 0, QV_FIELD(textureDensityBase)},
    {"TextureDensityEffector", EColumn::Effector, 0, QV_FIELD(textureDensityEffector)},
    {"UseWaterColor", EColumn::U32, 0, QV_FIELD(useWaterColor)},
    {"WaterColorType", EColumn::I32, 0, QV_FIELD(waterColorType)},
    {"MixColorBase", EColumn::Real, 0, QV_FIELD(mixColorBase)},
    {"MixColorEffector", EColumn::Effector, 0, QV_FIELD(mixColorEffector)},
    {"MixAlphaBase", EColumn::Real, 0, QV_FIELD(mixAlphaBase)},
    {"MixAlphaEffector", EColumn::Effector, 0, QV_FIELD(mixAlphaEffector)},
    {"ColorExtension", EColumn::Real, 0, QV_FIELD(colorExtension)},
    {"BlurBase", EColumn::Real, 0, QV_FIELD(blurBase)},
    {"BlurEffector", EColumn::Effector, 0, QV_FIELD(blurEffector)},
    {"SubColorBase", EColumn::Real, 0, QV_FIELD(subColorBase)},
    {"SubColorEffector", EColumn::Effector, 0, QV_FIELD(subColorEffector)},
    {"SprayFlag", EColumn::U32, 0, QV_FIELD(sprayFlag)},
    {"SpraySizeBase", EColumn::Real, 0, QV_FIELD(spraySizeBase)},
    {"SpraySizeEffector", EColumn::Effector, 0, QV_FIELD(spraySizeEffector)},
    {"SprayDensityBase", EColumn::Real, 0, QV_FIELD(sprayDensityBase)},
    {"SprayDensityEffector", EColumn::Effector, 0, QV_FIELD(sprayDensityEffector)},
    {"SprayBias", EColumn::Real, 0, QV_FIELD(sprayBias)},
    {"FixedSpray", EColumn::FixedSpray, 1, QV_FIELD(fixedSpray)},
    {"WaterEdgeFlag", EColumn::U32, 0, QV_FIELD(waterEdgeFlag)},
    {"WaterEdgeRadius", EColumn::Real, 0, QV_FIELD(waterEdgeRadius)},
    {"WaterEdgeAlphaPower", EColumn::Real, 0, QV_FIELD(waterEdgeAlphaPower)},
    {"WaterEdgeValuePower", EColumn::Real, 0, QV_FIELD(waterEdgeValuePower)},
    {"WaterEdgeBlur", EColumn::Real, 0, QV_FIELD(waterEdgeBlur)},
};
#undef QV_FIELD
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
// Must equal the number of Effector rows in kColumns. ReadRecord sizes a fixed array with it and
// fills that by a running index, so a new Effector column without a higher count here would write
// past the end.
constexpr size_t kEffectorCount = 12;
// DeclareTable leaves this column out, yet WriteRecord and ReadRecord still pass it to the row
// like the others.
const char* const kUndeclared = "OpacityEffector";

// Built once on first use, with the same indices as kColumns, so that the row loops don't make a
// string for every column of every style.
const std::vector<ZTString>& ColumnNames() {
    static const std::vector<ZTString> names = [] {
        std::vector<ZTString> out;
        for (const auto& c : kColumns) out.emplace_back(c.name);
        return out;
    }();
    return names;
}

// Nothing checks the cast: asking for a T that doesn't fit the column's kind reads or writes the
// wrong type. Callers pick T from a switch or a test on the kind.
template <class T>
T& At(ZTBrushStyle& style, const SColumn& column) {
    return *static_cast<T*>(column.field(style));
}

bool IsOn(const ZTBrushParameterEffector& effector) { return effector.IsEnabled(); }

// "X as flow": with the effector on here, equal bases and effectors; off here, off there too.
bool SameAsFlow(const ZTBrushParameterEffector& a, double baseA, const ZTBrushParameterEffector& b, double baseB) {
    // When both effectors are off the bases are not compared, so flow bases of 0.2 and 0.8 still
    // count as the same.
    if (!IsOn(a)) return !IsOn(b);
    return baseA == baseB && a.Equals(b);
}

// Compares the contents, not the pointers, so two styles that hold separate but equal copies of a
// pattern match. A null matches just another null.
template <class T>
bool SamePointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b) return !a && !b;
    return a->Equals(*b);
}

// Angles within 1e-8 of zero count as no rotation. A full turn of 360 still counts as one.
bool Rotates(double rotation) { return rotation < -1e-8 || rotation > 1e-8; }

void AddDegrees(double& angle, double delta) {
    angle += delta;
    NormalizeDegrees(angle);
}
} // namespace

ZTBrushStyle::~ZTBrushStyle() = default;

// m_self is set after construction because no shared pointer exists while the constructor runs.
// Creating a style by another route would leave GetSelf, which CreateCopy relies on, without its
// object.
std::shared_ptr<ZTBrushStyle> ZTBrushStyle::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                 const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
    std::shared_ptr<ZTBrushStyle> style(new ZTBrushStyle(ZTElementConstruction{scheme, owner, mainId}));
    style->m_self = style;
    return style;
}

std::shared_ptr<ZTBrushStyle> ZTBrushStyle::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(SchemeInFile(owner, kTable), owner, 0);
}

// With keepId the copy takes over the source's main id, otherwise it starts with 0. The copy gets
// its owner before the two files are compared, since that comparison needs both elements in place.
std::shared_ptr<ZTBrushStyle> ZTBrushStyle::CreateCopy(const std::shared_ptr<ZTElement>& owner,
                                                       const ZTBrushStyle& source, ZTBrushStyleManager& manager,
                                                       bool keepId) {
    auto style = Make(SchemeInFile(owner, kTable), owner, keepId ? source.GetMainId() : 0);
    auto sourceSelf = const_cast<ZTBrushStyle&>(source).GetSelf();
    style->AssignFrom(source, manager, IsSameFile(sourceSelf, style));
    // Comes after AssignFrom, which overwrites styleFlag. A source that lacks one of these flags
    // therefore isn't equivalent to its own copy.
    style->styleFlag |= kNewStyleFlags;
    return style;
}

void ZTBrushStyle::AssignFrom(const ZTBrushStyle& source, ZTBrushStyleManager& manager, bool sameFile) {
    // The cast is needed because SColumn::field takes a style that isn't const.
    auto& from = const_cast<ZTBrushStyle&>(source);
    for (const auto& column : kColumns) {
        switch (column.kind) {
        case EColumn::U32: At<uint32_t>(*this, column) = At<uint32_t>(from, column); break;
        case EColumn::I32: At<int32_t>(*this, column) = At<int32_t>(from, column); break;
        case EColumn::Real: At<double>(*this, column) = At<double>(from, column); break;
        case EColumn::Effector:
            At<ZTBrushParameterEffector>(*this, column)
                .AssignFrom(At<ZTBrushParameterEffector>(from, column), manager, sameFile ? 1 : 0);
            break;
        // Links can't be copied blindly, since a pointer from another file would later be saved as
        // an id that names a different row or none in this file. They are handled one by one
        // below.
        default: break;
        }
    }
    // Within one file both styles share the object. Across files the manager supplies an equal
    // object that belongs to this file.
    if (!source.patternStyle) patternStyle.reset();
    else patternStyle = sameFile ? source.patternStyle : manager.FindOrAddPatternStyle(*source.patternStyle);
    // With bit 1 off the pattern is dropped and the whole flag cleared, even though the loop has
    // just copied it. Scale, rotation, offsets and density keep their copied values.
    if (source.texture.flag & 1) {
        texture.flag = source.texture.flag;
        if (!source.texture.pattern) texture.pattern.reset();
        else texture.pattern = sameFile ? source.texture.pattern : manager.FindOrAddPatternImage(*source.texture.pattern);
    } else {
        texture.pattern.reset();
        texture.flag = 0;
    }
    // Reads this style's own sprayFlag, which holds the source's value because the loop above has
    // already run. Moving this before the loop would test the old flag.
    if ((sprayFlag & 2) && source.fixedSpray)
        fixedSpray = sameFile ? source.fixedSpray : manager.FindOrAddFixedSpray(*source.fixedSpray);
    else
        fixedSpray.reset();
    // Ids left unread name rows of the source's file only.
    m_unreadLinks = sameFile ? source.m_unreadLinks : std::array<uint32_t, 3>{};
}

// Settings behind a switch are compared while that switch is on; when it is off, just the other
// style's switch has to be off too. Main ids and unread links are left out, so styles from
// different files can match. Real values are compared exactly, without tolerance.
bool ZTBrushStyle::IsEquivalent(const ZTBrushStyle& o) const {
    if (styleFlag != o.styleFlag) return false;
    if (!sizeEffector.Equals(o.sizeEffector)) return false;
    if (IsOn(opacityEffector) ? !opacityEffector.Equals(o.opacityEffector) : IsOn(o.opacityEffector)) return false;
    if (!SameAsFlow(flowEffector, flowBase, o.flowEffector, o.flowBase)) return false;
    if (antiAlias != o.antiAlias || hardness != o.hardness) return false;
    if (autoIntervalType != o.autoIntervalType) return false;
    // The interval values matter just with automatic interval type 0. For two styles of type 1,
    // bases of 5 and 20 make no difference.
    if (autoIntervalType == 0 && !SameAsFlow(intervalEffector, intervalBase, o.intervalEffector, o.intervalBase))
        return false;
    if (!SameAsFlow(thicknessEffector, thicknessBase, o.thicknessEffector, o.thicknessBase)) return false;
    // Bit 1 switches rotation on, and 0x80 brings the random amount into play. The values for
    // rotation inside the spray count just when the spray is on as well; whether both sprays are
    // on is settled further down.
    if (rotationEffector & 1) {
        if (rotationBase != o.rotationBase || rotationEffector != o.rotationEffector) return false;
        if ((rotationEffector & 0x80) && rotationRandom != o.rotationRandom) return false;
        if (sprayFlag & 1) {
            if (rotationInSprayBase != o.rotationInSprayBase || rotationEffectorInSpray != o.rotationEffectorInSpray)
                return false;
            if ((rotationEffectorInSpray & 0x80) && rotationRandomInSpray != o.rotationRandomInSpray) return false;
        }
    } else if (o.rotationEffector & 1) {
        return false;
    }
    if (!SamePointee(patternStyle, o.patternStyle)) return false;
    if (compositeMode != o.compositeMode) return false;
    // The pattern is compared by content and last but for the density, after the cheap number
    // tests. With bit 1 off on both sides, leftover scale or offset values don't matter.
    if (texture.flag & 1) {
        if (texture.flag != o.texture.flag || texture.composite != o.texture.composite || texture.scale != o.texture.scale ||
            texture.rotate != o.texture.rotate || texture.offsetX != o.texture.offsetX ||
            texture.offsetY != o.texture.offsetY || !SamePointee(texture.pattern, o.texture.pattern) ||
            textureDensityBase != o.textureDensityBase || !textureDensityEffector.Equals(o.textureDensityEffector))
            return false;
    } else if (o.texture.flag & 1) {
        return false;
    }
    // The switch and the type are compared even when the feature is off; the mixing values and the
    // colour extension join in just when it is on.
    if (useWaterColor != o.useWaterColor || waterColorType != o.waterColorType) return false;
    if (useWaterColor != 0) {
        if (!SameAsFlow(mixColorEffector, mixColorBase, o.mixColorEffector, o.mixColorBase) ||
            !SameAsFlow(mixAlphaEffector, mixAlphaBase, o.mixAlphaEffector, o.mixAlphaBase) ||
            colorExtension != o.colorExtension)
            return false;
    }
    if (IsOn(blurEffector)) {
        if (waterColorType == 1 && (blurBase != o.blurBase || !blurEffector.Equals(o.blurEffector))) return false;
    } else if (IsOn(o.blurEffector)) {
        return false;
    }
    if (!SameAsFlow(subColorEffector, subColorBase, o.subColorEffector, o.subColorBase)) return false;
    if (sprayFlag & 1) {
        if (sprayFlag != o.sprayFlag || !SameAsFlow(spraySizeEffector, spraySizeBase, o.spraySizeEffector, o.spraySizeBase) ||
            !SameAsFlow(sprayDensityEffector, sprayDensityBase, o.sprayDensityEffector, o.sprayDensityBase) ||
            sprayBias != o.sprayBias)
            return false;
        // Bit 2 guards the fixed spray here as it does in AssignFrom, so a spray object without
        // that bit has no influence.
        if ((sprayFlag & 2) && !SamePointee(fixedSpray, o.fixedSpray)) return false;
    } else if (o.sprayFlag & 1) {
        return false;
    }
    // The same pattern as above: bit 1 switches the edge on, and bit 0x100 decides whether its
    // blur counts.
    if (waterEdgeFlag & 1) {
        if (waterEdgeFlag != o.waterEdgeFlag || waterEdgeRadius != o.waterEdgeRadius ||
            waterEdgeAlphaPower != o.waterEdgeAlphaPower || waterEdgeValuePower != o.waterEdgeValuePower)
            return false;
        if ((waterEdgeFlag & 0x100) && waterEdgeBlur != o.waterEdgeBlur) return false;
    } else if (o.waterEdgeFlag & 1) {
        return false;
    }
    return true;
}

// Flags are added to those already set, so other bits of the effectors survive. Each curve graph
// is made with the manager's file owner, filled with its default curve and detached before the
// effector receives it.
void ZTBrushStyle::SetUpPen(ZTBrushStyleManager& manager, double rotation, double thickness, int32_t level,
                            bool sizeByPressure, bool thicknessCurve, bool rotationFollowsPen) {
    antiAlias = level;
    sizeEffector.SetFlags(sizeEffector.GetFlags() | ZTBrushParameterEffector::kEnabled);
    if (sizeByPressure) {
        auto graph = ZTBrushEffectorGraphData::Create(manager.GetFileOwner());
        graph->SetDefaultCurve1();
        graph->SetDetached();
        sizeEffector.SetCurve1(0.0f, graph, manager);
    }
    opacityEffector.SetFlags(opacityEffector.GetFlags() | ZTBrushParameterEffector::kEnabled);
    flowEffector.SetFlags(flowEffector.GetFlags() | ZTBrushParameterEffector::kEnabled);
    thicknessBase = thickness;
    thicknessEffector.SetFlags(thicknessEffector.GetFlags() | ZTBrushParameterEffector::kEnabled);
    if (thicknessCurve) {
        auto graph = ZTBrushEffectorGraphData::Create(manager.GetFileOwner());
        graph->SetDefaultCurve2();
        graph->SetDetached();
        thicknessEffector.SetCurve2(0.0f, graph, manager);
    }
    // Assigned rather than added, so earlier rotation bits are lost. Neither 1 nor 0x21 has the
    // bit 0x40 that would keep CreateTransformedCopy from turning the dab.
    rotationEffector = rotationFollowsPen ? 0x21 : 1;
    rotationBase = rotation;
}

// Returns null when the transformation would change nothing in the style, so the caller has to be
// ready to go on with the source. All decisions are made on the source first, because CreateCopy
// may add patterns to the manager.
std::shared_ptr<ZTBrushStyle> ZTBrushStyle::CreateTransformedCopy(const std::shared_ptr<ZTElement>& owner,
                                                                  const ZTBrushStyle& source,
                                                                  ZTBrushStyleManager& manager, double scale,
                                                                  double rotation) {
    bool sprayScaled = false, textureScaled = false, dabRotated = false, textureRotated = false, particlesRotated = false;
    // Scaling touches the spray size and the texture scale, and each just when its feature is on.
    // The dab's own size isn't changed here. A factor within 1e-8 of 1 counts as none.
    if (scale < 0.99999999 || scale > 1.00000001) {
        sprayScaled = (source.sprayFlag & 1) != 0;
        textureScaled = (source.texture.flag & 1) != 0;
    }
    if (Rotates(rotation)) {
        textureRotated = (source.texture.flag & 1) != 0;
        // With a spray, the rotation of the whole and that of the particles are decided
        // separately: 0x40 blocks the first, and any of 0x40, 0x100 and 0x200 in the spray's flags
        // blocks the second.
        if (source.sprayFlag & 1) {
            dabRotated = !(source.rotationEffector & 0x40);
            particlesRotated = !(source.rotationEffectorInSpray & (0x40 | 0x100 | 0x200));
        } else if (source.rotationEffector & 0x40) {
            dabRotated = false;
        } else if (source.styleFlag & 0x10) {
            dabRotated = !(source.styleFlag & 0x20);
        } else {
            // Turning a round dab shows nothing, so thickness 1 needs no rotation unless its
            // effector can change it. Flags of 1 mean enabled with nothing else set and don't
            // count; flags of 3 do.
            const double t = source.thicknessBase;
            const bool round = t >= 1.0 - 1e-8 && t <= 1.0 + 1e-8;
            const uint32_t tf = source.thicknessEffector.GetFlags();
            dabRotated = !round || ((tf & 1) && tf != 1);
        }
    }
    if (!sprayScaled && !textureScaled && !dabRotated && !textureRotated && !particlesRotated) return nullptr;
    // The copy gets main id 0 and the new style flags. The changes go into the copy alone, and the
    // source stays as it was.
    auto copy = CreateCopy(owner, source, manager, false);
    if (sprayScaled) copy->spraySizeBase *= scale;
    if (textureScaled) copy->texture.scale *= scale;
    if (dabRotated) AddDegrees(copy->rotationBase, rotation);
    if (textureRotated) AddDegrees(copy->texture.rotate, rotation);
    if (particlesRotated) AddDegrees(copy->rotationInSprayBase, rotation);
    return copy;
}

std::shared_ptr<ZTElementScheme> ZTBrushStyle::DeclareTable(ZTElementSchemeArray& schemes) {
    // Links need the schemes of their target tables, so those three tables should be declared
    // before this one.
    const std::shared_ptr<ZTElementScheme> linked[] = {
        schemes.Find(kPatternStyleTable), schemes.Find(kPatternImageTable), schemes.Find(kFixedSprayTable)};
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // A scheme that already has parameters is returned as it is, so a second call doesn't add the
    // columns twice.
    if (!scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(3);
    // The link to the next style stands outside kColumns, because WriteRow and Load handle it
    // apart from the style's own values.
    scheme->AddParameter(kBrushNextIndex, 1, 6, 1, 0);
    const auto& names = ColumnNames();
    for (size_t i = 0; i < kColumnCount; ++i) {
        const SColumn& c = kColumns[i];
        switch (c.kind) {
        case EColumn::U32:
        case EColumn::I32: scheme->AddParameter(names[i], 1, 0, c.lockType, 0); break;
        case EColumn::Real: scheme->AddParameter(names[i], 2, 0, c.lockType, 0); break;
        case EColumn::Effector:
            if (std::string_view(c.name) != kUndeclared) scheme->AddParameter(names[i], 4, 0, c.lockType, 0);
            break;
        case EColumn::PatternStyle: scheme->AddLinkedParameter(names[i], linked[0], 0, c.lockType, 0); break;
        case EColumn::TexturePattern: scheme->AddLinkedParameter(names[i], linked[1], 0, c.lockType, 0); break;
        case EColumn::FixedSpray: scheme->AddLinkedParameter(names[i], linked[2], 0, c.lockType, 0); break;
        }
    }
    return scheme;
}

void ZTBrushStyle::WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added) {
    const auto& names = ColumnNames();
    // Keeps the encoded effectors alive until the method ends, past the last call that works with
    // the row.
    std::vector<std::shared_ptr<ZTData>> blobs;
    blobs.reserve(kEffectorCount);
    for (size_t i = 0; i < kColumnCount; ++i) {
        const SColumn& c = kColumns[i];
        switch (c.kind) {
        case EColumn::U32: row.SetValue(names[i], ZTDBVariant(At<uint32_t>(*this, c))); break;
        case EColumn::I32: row.SetValue(names[i], ZTDBVariant(At<int32_t>(*this, c))); break;
        case EColumn::Real: row.SetValue(names[i], ZTDBVariant(At<double>(*this, c))); break;
        case EColumn::Effector:
            blobs.push_back(std::make_shared<ZTData>(At<ZTBrushParameterEffector>(*this, c).WriteBlob()));
            row.SetValue(names[i], ZTDBVariant(blobs.back()));
            break;
        case EColumn::PatternStyle:
            // An id that found no object on loading is written back unchanged. If a row named
            // pattern style 7 and the manager didn't know it, 7 is saved again instead of 0, and
            // the link isn't lost.
            row.SetValue(names[i], ZTDBVariant(patternStyle ? patternStyle->GetMainId() : m_unreadLinks[0]));
            break;
        case EColumn::TexturePattern:
            row.SetValue(names[i], ZTDBVariant(texture.pattern ? texture.pattern->GetMainId() : m_unreadLinks[1]));
            break;
        case EColumn::FixedSpray:
            row.SetValue(names[i], ZTDBVariant(fixedSpray ? fixedSpray->GetMainId() : m_unreadLinks[2]));
            break;
        }
    }
    WriteUnknownParameters(db, table, row, added);
}

// next is the id of the style that follows in the chain. A newly added row gets the full record,
// while an existing one gets just this link here. If no row can be had, the method returns before
// ResetDirty and the style stays marked as changed.
void ZTBrushStyle::WriteRow(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return;
    row.SetValue(kBrushNextIndex, ZTDBVariant(next));
    if (added) WriteRecord(db, table, row, true);
    else row.WriteValues();
    ResetDirty(keep);
}

// Works in two passes: first all columns are taken from the row, then the effectors are decoded
// and the links resolved. Both passes walk kColumns in the same order, so each blob meets the
// effector it came from.
void ZTBrushStyle::ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, ZTBrushStyleManager& manager) {
    const auto& names = ColumnNames();
    ZTData blobs[kEffectorCount];
    uint32_t links[3] = {0, 0, 0};
    size_t effector = 0;
    for (size_t i = 0; i < kColumnCount; ++i) {
        const SColumn& c = kColumns[i];
        switch (c.kind) {
        case EColumn::U32: row.GetValue(names[i], &At<uint32_t>(*this, c)); break;
        case EColumn::I32: row.GetValue(names[i], &At<int32_t>(*this, c)); break;
        case EColumn::Real: row.GetValue(names[i], &At<double>(*this, c)); break;
        case EColumn::Effector: row.GetValue(names[i], &blobs[effector++]); break;
        case EColumn::PatternStyle: row.GetValue(names[i], ZTDBRecvVariant::Link(&links[0])); break;
        case EColumn::TexturePattern: row.GetValue(names[i], ZTDBRecvVariant::Link(&links[1])); break;
        case EColumn::FixedSpray: row.GetValue(names[i], ZTDBRecvVariant::Link(&links[2])); break;
        }
    }
    ReadUnknownParameters(db, table, row, false);
    effector = 0;
    for (const auto& c : kColumns)
        if (c.kind == EColumn::Effector) At<ZTBrushParameterEffector>(*this, c).ReadBlob(blobs[effector++], manager);
    // An id of 0 means no link, and the member keeps what it had.
    if (links[0]) patternStyle = manager.FindPatternStyle(links[0]);
    if (links[1]) texture.pattern = manager.FindPatternImage(links[1]);
    if (links[2]) fixedSpray = manager.FindFixedSpray(links[2]);
    // Remembers just the ids that led to no object. With links 7, 0 and 4, where 7 isn't found and
    // 4 is, this becomes 7, 0 and 0, and WriteRecord puts the 7 back.
    m_unreadLinks = {patternStyle ? 0u : links[0], texture.pattern ? 0u : links[1], fixedSpray ? 0u : links[2]};
}

std::shared_ptr<ZTBrushStyle> ZTBrushStyle::Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                                 const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                 ZTBrushStyleManager& manager, uint32_t& next) {
    ZTDBTableRow row;
    // When the row isn't found, next is left untouched. A caller that follows the chain must stop
    // on null and not go on with the old value.
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto style = Make(scheme, owner, mainId);
    row.GetValue(kBrushNextIndex, ZTDBRecvVariant::Link(&next));
    style->ReadRecord(db, table, row, manager);
    return style;
}

} // namespace Zantor
