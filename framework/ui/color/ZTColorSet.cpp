/*
 * Builds the default palette of 128 colours from a table and gives each entry a name from the
 * framework's resources. The table, the items and the string identifiers run in parallel by index,
 * so the order of the table matters. MakeDefault creates the items first and then names them.
 */
#include "framework/ui/color/ZTColorSet.h"

#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"

namespace Zantor {

namespace {

constexpr int32_t kDefaultCount = 128;
// An entry's name identifier is this plus its index, so the last entry, 127, uses 0x3D0080.
constexpr uint32_t kFirstColorName = 0x3D0001;

constexpr uint32_t kDefaultColors[kDefaultCount] = {
    0x000000, 0xFFFFFF, 0x000000, 0x0C0C0C, 0x191919, 0x262626, 0x333333, 0x4C4C4C, 0x666666, 0x7F7F7F, 0x999999,
    0xB3B3B3, 0xCCCCCC, 0xD9D9D9, 0xE6E6E6, 0xF3F3F3, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
    0x2A2C30, 0x464B55, 0x798BA8, 0xA7B0C8, 0xC8CFE4, 0x36322D, 0x56493D, 0x6B5745, 0xB58F7B, 0xC0A292, 0xFF9999,
    0xFFBC99, 0xFFDB99, 0xFFFF99, 0xCBFF99, 0x99FFA9, 0x99FFE9, 0x99DBFF, 0x99BCFF, 0x9999FF, 0xBA99FF, 0xDB99FF,
    0xFF99ED, 0xFF99BE, 0xFBE7E2, 0xFEE6DB, 0xE54C4C, 0xE5814C, 0xE5AF4C, 0xE4E54C, 0x97E54C, 0x4CE564, 0x4CE5C3,
    0x4CAFE5, 0x4C81E5, 0x6060F0, 0x7E4CE5, 0xAF4CE5, 0xE54CCA, 0xE54C84, 0xF7E1DB, 0xFFDFCF, 0xED1C24, 0xFF5800,
    0xFFA500, 0xFFF200, 0x7EFF00, 0x21E43F, 0x00FFC7, 0x00A5FF, 0x0058FF, 0x0000FF, 0x5200FF, 0xA500FF, 0xEC008C,
    0xFF005D, 0xE5C9C3, 0xECC8B6, 0x993333, 0x995633, 0x997533, 0x999933, 0x659933, 0x339943, 0x339982, 0x337599,
    0x335699, 0x333399, 0x543399, 0x753399, 0x993387, 0x993358, 0xFFDCC8, 0xDCA98C, 0x590D0D, 0x59270D, 0x593E0D,
    0x59590D, 0x32590D, 0x0D5919, 0x0D5948, 0x0D3E59, 0x0D2759, 0x0D0D59, 0x260D59, 0x3E0D59, 0x590D4B, 0x590D29,
    0xFFCCAF, 0xCC9475, 0x3A0505, 0x251005, 0x2D1F06, 0x2D2D06, 0x192D06, 0x062D0C, 0x062D25, 0x061F2D, 0x06132D,
    0x06062D, 0x13062D, 0x1F062D, 0x2D0626, 0x2D0614, 0xF3BD9E, 0xB27C5E};

} // namespace

ZTColorSetItem::ZTColorSetItem() { m_color.SetRGB8(0, 0, 0); }

ZTColorSetItem::ZTColorSetItem(const ZTRGBColor& color) : m_color(color) {}

ZTColorSetItem::~ZTColorSetItem() = default;

ZTColorSet::~ZTColorSet() = default;

int32_t ZTColorSet::GetItem(int32_t index, ZTColorSetItem& out) const {
    // A bad index still overwrites out, with a default black item, and the result 0 tells it from
    // a real black entry.
    if (index < 0 || index >= GetCount()) {
        out = ZTColorSetItem();
        return 0;
    }
    out = *m_items[size_t(index)];
    return 1;
}

void ZTColorSet::MakeDefault() {
    m_items.clear();
    m_items.reserve(kDefaultCount);
    for (uint32_t rgb : kDefaultColors) {
        ZTRGBColor color;
        // The entries are 0xRRGGBB: 0xFF5800 splits into 255, 88 and 0. The top byte is zero, so
        // red needs no mask.
        color.SetRGB8(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
        m_items.push_back(std::make_shared<ZTColorSetItem>(color));
    }
    // Entry 2 has the same black as entry 0 and differs by this flag. Inserting a colour before it
    // in the table would make another one transparent.
    m_items[2]->SetTransparent(1);
    SetDefaultNames();
}

void ZTColorSet::SetDefaultNames() {
    // A shorter set gets no names at all, which keeps the indexing below in range. In a longer one
    // the entries from 128 on keep theirs.
    if (GetCount() < kDefaultCount) return;
    const std::shared_ptr<ZTResource> package = GetFrameworkResource();
    for (int32_t i = 0; i < kDefaultCount; ++i) {
        ZTString name;
        GetResourceString(name, kFirstColorName + uint32_t(i), package);
        m_items[size_t(i)]->SetName(name);
    }
}

std::shared_ptr<ZTColorSet> MakeColorSet() { return std::make_shared<ZTColorSet>(); }

} // namespace Zantor
