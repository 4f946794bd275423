/*
 * Changes the settings of a gradation fill, keeps the colour table its drawing reads from, and
 * converts the settings to and from their tagged binary form. The setters keep the end point in
 * step with start, length and angle, and drop the cached table where a value it was built from may
 * have changed. A draw then calls CachedTable, which rebuilds through TableLength and MakeTable
 * under the lock. Reading and writing walk the same sections in the same order, so a change to one
 * needs the same change in the other.
 */
#include "framework/document/render/ZTGradationFillInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/render/ZTFillInfoForm.h"
#include "framework/document/render/ZTLayerTransform.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {

// The reader compares these tags with the stored strings, so changing one makes existing data fall
// back to defaults for that section.
const char* const kDataTag = "GradationData";
const char* const kSettingTag = "GradationSetting";
const char* const kAddTag = "GradationSettingAdd0001";
// Written into the form. The reader looks for the added section from version 1 on and for its
// dither word from version 2 on.
constexpr int32_t kVersion = 2;
// The bytes of the five words of the added section as written.
constexpr int32_t kAddSectionSize = 20;
constexpr double kDegreesToRadians = 0.017453292519943295;
// Geometry read from a file can ask for any length; beyond this many entries a table shows nothing more.
constexpr int32_t kMaxTableEntries = 1 << 22;

// Round shapes take their extent from size, a diameter; the others take it from the distance
// between start and end.
bool IsRound(int32_t shape) { return shape == 1 || shape == 2; }

// The first node with a bit of flag wins. When none has one, out is left untouched, and MakeTable
// relies on this to keep its default colours.
int32_t FindFlaggedColor(const ZTGradation* gradation, int32_t flag, ZTRGBColor& out) {
    if (!gradation) return 0;
    for (int32_t i = 0; i < gradation->GetNodeCount(); ++i) {
        const auto node = gradation->GetNode(i);
        if (node->flags & flag) {
            out = node->color;
            return 1;
        }
    }
    return 0;
}

} // namespace

// The gradation is copied by content, so the two infos can be edited apart. An existing gradation
// object is reused, so whoever already holds its pointer sees the new content.
void ZTGradationFillInfo::AssignGradationFillInfo(const ZTGradationFillInfo& source) {
    if (source.gradation) {
        if (!gradation) gradation = std::make_shared<ZTGradation>();
        gradation->Assign(*source.gradation);
    } else {
        gradation.reset();
    }
    repeatMode = source.repeatMode;
    shape = source.shape;
    smooth = source.smooth;
    dither = source.dither;
    size = source.size;
    size2 = source.size2;
    angle = source.angle;
    startX = source.startX, startY = source.startY;
    endX = source.endX, endY = source.endY;
    colorMode = source.colorMode;
    color = source.color;
    DropTable();
}

std::shared_ptr<ZTResizableImageInfo> ZTGradationFillInfo::GetPlacementTransform(const std::shared_ptr<ZTLayer>& layer) {
    return GetTransformRecord(layer);
}

bool GetLayerPlacementMatrix(const std::shared_ptr<ZTLayer>& layer, double scale, double matrix[6]) {
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    // Filled before the lookup, so the caller has a usable matrix even when the layer has no
    // transform.
    std::copy(identity, identity + 6, matrix);
    auto transform = ZTGradationFillInfo::GetPlacementTransform(layer);
    return transform && transform->GetMatrix(matrix, scale) != 0;
}

// TableLength doubles while this word is set, so a cached table would have the wrong number of
// entries after a change.
void ZTGradationFillInfo::SetHoldB(int32_t value) {
    if (value == holdB) return;
    holdB = value;
    DropTable();
}

void ZTGradationFillInfo::SetShape(int32_t value) {
    if (value == shape) return;
    shape = value;
    DropTable();
}

// The end point and angle stay as they are, so for a linear fill this changes the length, and with
// it the table.
void ZTGradationFillInfo::SetStartPoint(double x, double y) {
    startX = x, startY = y;
    DropTable();
}

// Turns the end point around the start at an unchanged distance: start (10, 10), end (10, 110) and
// 0 degrees give the end (110, 10). The table depends on the length and not on the direction, so
// the cache is kept.
void ZTGradationFillInfo::SetAngle(double degrees) {
    angle = degrees;
    const double r = IsRound(shape) ? size / 2 : std::hypot(endX - startX, endY - startY);
    const double a = degrees * kDegreesToRadians;
    endX = startX + r * std::cos(a);
    endY = startY + r * std::sin(a);
}

// length is the radius of a round shape, stored doubled in size, or the start-to-end distance of a
// linear one.
void ZTGradationFillInfo::SetSize(double length) {
    if (IsRound(shape)) {
        // With a size near zero there is no ratio to keep and the division below would fail, so
        // both diameters become equal.
        if (std::fabs(size / 2) <= 1e-8) {
            size = size2 = 2 * length;
        } else {
            // size2 must be computed first because it needs the old size. Sizes 100 and 50 with
            // length 80 give 160 * 50 / 100 = 80, then size 160, keeping the ratio of one half.
            size2 = 2 * length * size2 / size;
            size = 2 * length;
        }
        const double a = angle * kDegreesToRadians;
        endX = startX + length * std::cos(a);
        endY = startY + length * std::sin(a);
    } else {
        const double d = std::hypot(endX - startX, endY - startY);
        // Coinciding points have no direction to stretch along, so the end is placed to the right
        // of the start.
        if (d <= 1e-8) {
            endX = startX + length;
            endY = startY;
        } else {
            // Scales the vector from the start: (0, 0) to (30, 40) has d = 50, so length 100 moves
            // the end to (60, 80).
            endX = startX + (endX - startX) * length / d;
            endY = startY + (endY - startY) * length / d;
        }
    }
    DropTable();
}

// A percentage below 1 counts as 1, so size 200 gives size2 100 at 50 percent and 2 at 0 percent.
void ZTGradationFillInfo::SetAspect(double percent) { size2 = size * std::max(percent, 1.0) / 100; }

// Carries the colour across the switch: mode 1 takes over the first node's colour, and mode 0 puts
// the single colour back into that node. Only the second alters what the table is built from.
// Without a node, only the mode changes.
void ZTGradationFillInfo::SetColorMode(int32_t mode) {
    if (mode == colorMode) return;
    colorMode = mode;
    const auto first = gradation ? gradation->GetNode(0) : nullptr;
    if (!first) return;
    if (mode == 1) {
        color = first->color;
    } else if (mode == 0 && !(first->color == color)) {
        first->color = color;
        DropTable();
    }
}

void ZTGradationFillInfo::SetColor(const ZTRGBColor& value) {
    color = value;
    DropTable();
}

int32_t ZTGradationFillInfo::FindMainColor(ZTRGBColor& out) const {
    return FindFlaggedColor(gradation.get(), SGradationNode::UseMainColor, out);
}

int32_t ZTGradationFillInfo::FindSubColor(ZTRGBColor& out) const {
    return FindFlaggedColor(gradation.get(), SGradationNode::UseSubColor, out);
}

// The result is not stored in the cache. Without a gradation it still has n value-initialised
// entries, so callers never get an empty table.
std::shared_ptr<SGradationTableVector> ZTGradationFillInfo::MakeTable(double length) const {
    // At least two entries give both ends of the gradation a place: a length of 0.3 rounds to 0
    // and becomes 2, while 100.4 becomes 100.
    const int32_t n = std::clamp(RoundToNearest(length), 2, kMaxTableEntries);
    ZTRGBColor mainColor, subColor(uint8_t(255), uint8_t(255), uint8_t(255));
    FindMainColor(mainColor);
    FindSubColor(subColor);
    auto table = std::make_shared<SGradationTableVector>();
    if (gradation) gradation->BuildTableWithColors(n, *table, mainColor, subColor);
    else table->assign(size_t(n), SGradationTable{});
    return table;
}

std::shared_ptr<const SGradationTableVector> ZTGradationFillInfo::GetCachedTable() const {
    std::lock_guard lock(m_tableLock);
    return m_table;
}

// Only the cache's own reference goes; a draw that already holds the table keeps it alive until it
// is done.
void ZTGradationFillInfo::DropTable() {
    std::lock_guard lock(m_tableLock);
    m_table.reset();
}

// An ellipse goes by its longer radius: diameters 100 and 300 give 150, or 300 when doubled.
double ZTGradationFillInfo::TableLength() const {
    double length = shape == 1   ? size / 2
                    : shape == 2 ? std::max(size, size2) / 2
                                 : std::hypot(endX - startX, endY - startY);
    if (holdA || holdB || !smooth) length *= 2;
    return length;
}

// The table is built with the lock held, so threads arriving together wait and share one table.
// MakeTable and TableLength must not take this lock, as the mutex is not recursive.
std::shared_ptr<const SGradationTableVector> ZTGradationFillInfo::CachedTable(double lengthScale) {
    std::lock_guard lock(m_tableLock);
    if (!m_table) m_table = MakeTable(TableLength() * lengthScale);
    return m_table;
}

std::shared_ptr<ZTGradationFillInfo> CreateGradationFillInfo() {
    auto info = std::make_shared<ZTGradationFillInfo>();
    info->gradation = std::make_shared<ZTGradation>();
    info->gradation->Reset();
    return info;
}

// The clone's holdA and holdB stay 0, since the assignment leaves them out.
std::shared_ptr<ZTGradationFillInfo> CloneGradationFillInfo(const ZTGradationFillInfo& source) {
    auto info = std::make_shared<ZTGradationFillInfo>();
    info->AssignGradationFillInfo(source);
    return info;
}

// Sections are tried in the order they are written. A negative version skips them all, and the
// defaults at the end then apply.
std::shared_ptr<ZTGradationFillInfo> ReadGradationFillInfo(const ZTData& data) {
    const auto stream = FillInfoForm::Open(data);
    ZTImportStream in(stream);
    auto info = std::make_shared<ZTGradationFillInfo>();
    in.ReadUInt32BE();
    const int32_t version = int32_t(in.ReadUInt32BE());
    bool haveData = false, haveSetting = false;
    if (version >= 0) {
        // Comparing the tag consumes stream bytes, so a mismatch must seek back here before the
        // setting tag can be tried.
        const int64_t tagStart = in.GetPosition();
        if (ReadStringEquals(in, ZTString(kDataTag))) {
            const int32_t length = int32_t(in.ReadUInt32BE());
            if (length > 0) {
                // The stated length is checked against the bytes there before anything is allocated.
                if (length > in.GetStreamSize() - in.GetPosition())
                    throw ZTException(1, __FILE__, __LINE__, "gradation data past the end");
                ZTData bytes;
                in.ReadBytes(bytes.SetSize(length), length);
                info->gradation = std::make_shared<ZTGradation>();
                info->gradation->ReadData(bytes);
                haveData = true;
            }
        } else {
            in.Seek(tagStart);
        }
        if (ReadStringEquals(in, ZTString(kSettingTag))) {
            info->repeatMode = int32_t(in.ReadUInt32BE());
            info->shape = int32_t(in.ReadUInt32BE());
            info->smooth = int32_t(in.ReadUInt32BE());
            // The order of this list is the stored order and must match the list in
            // WriteGradationFillInfo.
            for (double* field : {&info->size, &info->size2, &info->angle, &info->startX, &info->startY, &info->endX,
                                  &info->endY})
                *field = in.ReadDoubleBE();
            haveSetting = true;
        }
    }
    // These hold for a form with settings but without the added section, so its dither is 0,
    // whereas a form without settings gets 1 below.
    info->colorMode = 0;
    info->color = ZTRGBColor();
    info->dither = 0;
    if (haveSetting && version >= 1 && ReadStringEquals(in, ZTString(kAddTag))) {
        const int32_t sectionSize = int32_t(in.ReadUInt32BE());
        const int64_t sectionStart = in.GetPosition();
        info->colorMode = int32_t(in.ReadUInt32BE());
        info->color = FillInfoForm::ReadColor(in);
        // A shorter section has no dither word; a longer one ends with words of later writers.
        if (version >= 2 && sectionSize >= kAddSectionSize) {
            // The seek goes by the stated size: with 28 bytes stated, the 8 after the dither word
            // are skipped.
            info->dither = int32_t(in.ReadUInt32BE());
            in.Seek(sectionStart + sectionSize);
        }
    }
    // Also reached when the gradation section is there but states a length of zero or less.
    if (!haveData) {
        if (!info->gradation) info->gradation = std::make_shared<ZTGradation>();
        info->gradation->Reset();
    }
    if (!haveSetting) {
        info->size = info->size2 = 100.0;
        info->angle = 0.0;
        info->startX = info->startY = 0.0;
        info->endX = 0.0, info->endY = 100.0;
        info->repeatMode = 0, info->shape = 0, info->smooth = 1;
        info->colorMode = 0;
        info->color = ZTRGBColor();
        info->dither = 1;
    }
    return info;
}

// Without a gradation its section is left out, and reading the form back gives a reset gradation.
std::shared_ptr<ZTData> WriteGradationFillInfo(const ZTGradationFillInfo& info) {
    return FillInfoForm::Write(kVersion, [&](ZTExportStream& out) {
        if (info.gradation) {
            const auto bytes = info.gradation->WriteData();
            WriteString(out, ZTString(kDataTag));
            out.WriteInt32BE(bytes->GetSize());
            out.WriteBytes(bytes->GetBytes(), bytes->GetSize());
        }
        WriteString(out, ZTString(kSettingTag));
        out.WriteInt32BE(info.repeatMode);
        out.WriteInt32BE(info.shape);
        out.WriteInt32BE(info.smooth);
        for (double field : {info.size, info.size2, info.angle, info.startX, info.startY, info.endX, info.endY})
            out.WriteUInt64BE(std::bit_cast<uint64_t>(field));
        WriteString(out, ZTString(kAddTag));
        out.WriteInt32BE(kAddSectionSize);
        out.WriteInt32BE(info.colorMode);
        FillInfoForm::WriteColor(out, info.color);
        out.WriteInt32BE(info.dither);
    });
}

} // namespace Zantor
