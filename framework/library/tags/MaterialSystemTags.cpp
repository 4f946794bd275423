#include "framework/library/tags/MaterialSystemTags.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/library/document/ZTCatalogDocument.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/raster/ToneScreeningName.h"

namespace Zantor {

namespace {

constexpr uint32_t kNoLabel = 0;

struct SKindLabel {
    const char* name;
    uint32_t label;
};

// Compared exactly, first equal one deciding.
const SKindLabel kKindLabels[] = {
    {"PageTemplate", 0x1B00AC},    {"LayerTemplate", 0x1B00AD},   {"EmptyTemplate", kNoLabel},
    {"Panel", kNoLabel},           {"Animation", 0x1B00CA},       {"3DCharactor", 0x1B00AF},
    {"3DItem", 0x1B00B0},          {"3DBG", 0x1B00B2},            {"3DPose", 0x1B00B3},
    {"3DBodyProportion", 0x1B00B4}, {"3DModel", 0x1B00B1},        {"Balloon", 0x1B00B5},
    {"PaperTexture", 0x1B00C8},    {"BrushPattern", 0x1B00C9},    {"VectorLayer", kNoLabel},
    {"ToneEffect", 0x1B00B7},      {"Gradation", 0x1B00B8},       {"Monochrome", kNoLabel},
    {"Resizable", 0x1B00BA},       {"Ruler", 0x1B00BB},           {"SpecialRuler", kNoLabel},
    {"PersRuler", kNoLabel},       {"SelectAreaStock", kNoLabel}, {"3DLayer", kNoLabel},
    {"OtherLayer", kNoLabel},      {"MultiLayer", kNoLabel},      {"LayerFolder", kNoLabel},
    {"LayerMask", kNoLabel},       {"LayerMaskClipping", kNoLabel}, {"BrushTool", 0x1B00CB},
    {"GradationTool", 0x1B00CC},   {"OtherTool", 0x1B00CD},       {"ColorSet", 0x1B00CE},
    {"Motion", 0x1B00CF},          {"CameraMotion", 0x1B00D0},    {"AutoAction", 0x1B00D1},
    {"GradationSet", 0x1B00D2},    {"CharacterPartsFace", 0x1B00D3}, {"CharacterPartsBody", 0x1B00D4},
    {"CharacterPartsHair", 0x1B00D5}, {"WorkSpace", 0x1B00D6},    {"VelmoraPage", 0x11005B},
    {"VelmoraWork", 0x11005D},     {"Tamvoro", 0x11005F},         {"tdv", 0x110060},
    {"BriselWork", 0x110061},      {"GulvaneWork", 0x110062},     {"GulvaneCharacter", 0x110065},
    {"GulvaneBG", 0x110066},       {"GulvaneObject", 0x110067},   {"OstraneWork", 0x110068},
    {"OstraneCharacter", 0x110069}, {"OstraneFeature", 0x11006A}, {"OstraneBG", 0x11006B},
    {"OstraneObject", 0x11006C},   {"Favorite", 0x11006D},
};

const char* const kToneScreening = "ToneScreening_";
const char* const kToneLine = "ToneLine_";
// Line counts are screen rulings of a few hundred lines at most.
constexpr double kMostToneLineCount = 1e6;
const char* const kToneDensity = "ToneDensity_";
const char* const kToneNoiseSize = "ToneNoiseSize_";

// The name with the first occurrence of prefix taken out; false when it has none.
bool TakeOut(const ZTString& name, const char* prefix, ZTString& rest) {
    SRange hit{0, 0};
    if (!ZTString::FindInWhole(hit, name, ZTString(prefix))) return false;
    rest = name;
    rest.Erase(hit);
    return true;
}

bool Contains(const ZTString& name, const char* part) {
    SRange hit{0, 0};
    return ZTString::FindInWhole(hit, name, ZTString(part));
}

bool Is(const ZTString& a, const char* b) { return ZTString::IsEqual(a, ZTString(b)); }

bool IsToneMaterial(const ZTTagNameList& names, bool skipRulers, const char* kind) {
    if (names.empty()) return false;
    bool tone = false, kindSeen = false;
    for (const auto& item : names) {
        if (!item) continue;
        const ZTString& n = *item;
        if (Contains(n, kToneScreening) || Contains(n, kToneLine) || Contains(n, kToneDensity) ||
            Contains(n, kToneNoiseSize) || Is(n, "LayerMask"))
            continue;
        if (skipRulers && (Is(n, "LayerMaskClipping") || Is(n, "Ruler") || Is(n, "SpecialRuler") || Is(n, "PersRuler")))
            continue;
        if (Is(n, "ToneEffect")) tone = true;
        else if (Is(n, kind)) kindSeen = true;
        else return false;
    }
    return tone && kindSeen;
}

ZTTagNameList NamesOf(const ZTSystemTagItemList& items) {
    ZTTagNameList names;
    for (const auto& item : items) {
        if (!item) continue;
        auto name = std::make_shared<ZTString>();
        item->GetTitle(*name);
        names.push_back(std::move(name));
    }
    return names;
}

std::string Utf8Of(const ZTString& text) {
    ZTData d;
    StringToUTF8(d, text);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

} // namespace

void AddElementToSystemTag(ZTDB& db, const ZTString& name, int32_t elementId) {
    ZTSystemTagDB tags(db);
    ZTSystemTagElementMapDB map(db);
    AddElementToTagTables(tags, map, name, elementId);
}

void RemoveElementFromSystemTag(ZTDB& db, const ZTString& name, int32_t elementId) {
    const int32_t tagId = ZTSystemTagDB(db).FindTagId(name);
    ZTSystemTagElementMapDB(db).RemoveMapping(tagId, elementId);
}

void RemoveElementFromAllSystemTags(ZTDB& db, int32_t elementId) {
    ZTSystemTagDB tags(db);
    ZTSystemTagElementMapDB map(db);
    RemoveElementFromAllTagTables(tags, map, elementId);
}

int32_t GetSystemTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTSystemTagCloudItem>>& out, int32_t elementId) {
    ZTSystemTagDB tags(db);
    ZTSystemTagElementMapDB map(db);
    return ReadTagItemsOfElement(tags, map, out, elementId);
}

bool GetMaterialKindLabel(ZTString& label, const ZTString& kindName) {
    for (const SKindLabel& k : kKindLabels) {
        if (!Is(kindName, k.name)) continue;
        if (k.label == kNoLabel) return false;
        return GetFrameworkText(label, k.label);
    }
    ZTString value;
    if (TakeOut(kindName, kToneScreening, value)) {
        int32_t n = 0;
        const std::string text = Utf8Of(value);
        std::from_chars(text.data(), text.data() + text.size(), n);
        ZTString name;
        GetToneScreeningName(name, n);
        if (name.GetLength() == 0) return false;
        label = name;
        return true;
    }
    for (const auto& [prefix, unit] : {std::pair{kToneLine, 0x590019u}, std::pair{kToneDensity, 0x59001Au}}) {
        if (!TakeOut(kindName, prefix, value)) continue;
        ZTString suffix;
        GetFrameworkText(suffix, unit);
        value.Append(suffix);
        label = value;
        return true;
    }
    if (TakeOut(kindName, kToneNoiseSize, value)) return false;
    label = kindName;
    return true;
}

bool IsMonochromeToneMaterial(const ZTTagNameList& names, bool skipRulers) {
    return IsToneMaterial(names, skipRulers, "Monochrome");
}

bool IsGradationToneMaterial(const ZTTagNameList& names, bool skipRulers) {
    return IsToneMaterial(names, skipRulers, "Gradation");
}

ZTTagNameList GetCatalogSystemTags(const std::shared_ptr<ZTCatalogMaterial>& material) {
    return material ? NamesOf(material->GetSystemTags()) : ZTTagNameList();
}

ZTTagNameList GetCatalogSystemTags(const std::shared_ptr<ZTCatalogDocument>& document) {
    if (!document) return {};
    ZTSystemTagItemList items;
    document->GetSystemTags(items);
    return NamesOf(items);
}

bool IsMonochromeToneCatalogMaterial(const std::shared_ptr<ZTCatalogMaterial>& material) {
    return material && IsMonochromeToneMaterial(GetCatalogSystemTags(material), true);
}

bool IsMonochromeToneCatalogMaterial(const std::shared_ptr<ZTCatalogDocument>& document) {
    return document && IsMonochromeToneMaterial(GetCatalogSystemTags(document), true);
}

bool IsGradationToneCatalogMaterial(const std::shared_ptr<ZTCatalogMaterial>& material) {
    return material && IsGradationToneMaterial(GetCatalogSystemTags(material), true);
}

bool IsGradationToneCatalogMaterial(const std::shared_ptr<ZTCatalogDocument>& document) {
    return document && IsGradationToneMaterial(GetCatalogSystemTags(document), true);
}

void AddUniqueTagName(const std::shared_ptr<ZTTagNameList>& names, const ZTString& name) {
    if (!names) return;
    for (const auto& n : *names)
        if (n && ZTString::IsEqual(*n, name)) return;
    names->push_back(std::make_shared<ZTString>(name));
}

void AddToneTags(const std::shared_ptr<ZTTagNameList>& names, int32_t screeningType, int32_t noiseSize,
                 double lineCount, bool withDensity, int32_t density) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", kToneScreening, screeningType);
    AddUniqueTagName(names, ZTString(text));
    bool tagged = true;
    if (screeningType == 7) {
        std::snprintf(text, sizeof text, "%s%d", kToneNoiseSize, noiseSize);
    } else if (std::isfinite(lineCount) && std::fabs(lineCount) < kMostToneLineCount) {
        // One decimal whatever the process locale says.
        char number[40];
        *std::to_chars(number, number + sizeof number - 1, lineCount, std::chars_format::fixed, 1).ptr = 0;
        std::snprintf(text, sizeof text, "%s%s", kToneLine, number);
    } else {
        // A count no screen can have gives no line tag.
        tagged = false;
    }
    if (tagged) AddUniqueTagName(names, ZTString(text));
    if (withDensity) {
        std::snprintf(text, sizeof text, "%s%d", kToneDensity, density);
        AddUniqueTagName(names, ZTString(text));
    }
}

} // namespace Zantor
