/*
 * Turns catalog kind values into names and names back into kind values. Both directions read one
 * table, which is built from constant text and identifier pairs on the first call and kept until
 * the program ends. The enum value is the table index, so a new kind needs its row at the same
 * position as its enumerator.
 */
#include "velkor/core/VKDCatalogKindNames.h"

#include <array>

namespace Velkor {

namespace {

// Row 0 belongs to the stage and row 19 to the feature point. A missing row would still compile
// and leave null pointers in the last entry, since the array size comes from kCatalogKindCount.
struct KindText {
    const char* text;
    const char* uuid;
};

// In VKDCatalogKind order.
constexpr std::array<KindText, kCatalogKindCount> kKindTexts = {{
    {"catalog_kind_stage", "C07EBEF4-5052-4412-8313-B9C5612E18EB"},
    {"catalog_kind_3d_object", "BB4304B1-7425-46F0-8508-B9DEBB69B109"},
    {"catalog_kind_character", "CD056ED6-5294-4E42-9CD6-BA8BA8AA5E0A"},
    {"catalog_kind_bank", "652C07C5-59C7-498D-A23D-BA19E43D38A7"},
    {"catalog_kind_form", "77C23805-A38E-49EF-B8CF-28BA7E49A0C4"},
    {"catalog_kind_angle", "9A250DBE-9592-4738-80E2-36F12AF860C4"},
    {"catalog_kind_layout", "4CF1192C-2605-409F-B83D-00941D400D39"},
    {"catalog_kind_movable", "9B05F545-3DB1-4F84-885E-F5886C96731B"},
    {"catalog_kind_situation", "E7F2A91C-C042-4136-ACBD-0764036FF482"},
    {"catalog_kind_alignment", "18B92EBD-A817-4C04-8ACE-B25A95BE4D4E"},
    {"catalog_kind_motion", "24C5A8D6-43C1-42B8-85F8-504EEAD87F99"},
    {"catalog_kind_bodypart", "5A5404D2-A3DD-4C2A-B490-CF05219C82CC"},
    {"catalog_kind_facepart", "7FFABF9F-2D3C-4751-B3C5-6C4F2D9874B3"},
    {"catalog_kind_hairpart", "92CE930E-9AB8-4182-8A64-DC6777EA5711"},
    {"catalog_kind_accessory", "8FAF1AB9-39B2-4BA7-859A-0D80F912584C"},
    {"catalog_kind_pose", "8833424F-85BE-42C5-9A6F-7B45F6232684"},
    {"catalog_kind_expression", "61C32AA0-29C8-44D1-A9D7-A99E4C8D6966"},
    {"catalog_kind_expression_eye", "DA755263-083E-4EF2-B3D3-4F0CE0B9C59C"},
    {"catalog_kind_expression_mouth", "01C0D29A-389F-47CA-8512-21EDEAA782EE"},
    {"catalog_kind_featurepoint", "F58A8226-A195-4828-96F5-0359C59A6D98"},
}};

const std::array<VKDName, kCatalogKindCount>& KindNames() {
    // A function-local static: loads on job threads may ask first.
    static const std::array<VKDName, kCatalogKindCount> names = [] {
        std::array<VKDName, kCatalogKindCount> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = VKDName(VKDUuid(Zantor::ZTString(kKindTexts[i].uuid)), Zantor::ZTString(kKindTexts[i].text));
        return made;
    }();
    return names;
}

} // namespace

const VKDName& GetCatalogKindName(VKDCatalogKind kind) {
    static const VKDName none;
    // kCatalogKindCount itself, or a larger number cast to the enum, gets the empty name instead
    // of an index past the table.
    return kind < kCatalogKindCount ? KindNames()[kind] : none;
}

VKDCatalogKind FindCatalogKind(const VKDName& name) {
    const auto& names = KindNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].Equals(name)) return VKDCatalogKind(i);
    // The count doubles as the not-found value, and GetCatalogKindName answers it with the empty
    // name.
    return kCatalogKindCount;
}

} // namespace Velkor
