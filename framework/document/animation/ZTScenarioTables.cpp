/*
 * Builds the column layouts of three linked tables inside a scheme array. Each function returns an
 * existing scheme untouched, which makes repeated calls harmless to the columns, and gives an
 * empty result without an array. Otherwise it resolves the tables it links to before adding its
 * own, so a call for Scenario can run down through SituationSet and SituationCast to
 * SpeechSynthesis. Scenario and TimeLine link to each other, and that cycle is broken by only
 * looking TimeLine up here.
 */
#include "framework/document/animation/ZTScenarioTables.h"

#include "framework/document/canvas/ZTSpeechSynthesisTable.h"

namespace Zantor {

namespace {

const ZTString kScenario("Scenario"), kSituationSet("SituationSet"), kSituationCast("SituationCast"),
    kTimeLine("TimeLine"), kSpeechSynthesis("SpeechSynthesis");

// One plain column: the type is handed to AddParameter unchanged. ZTTimeLine uses the same codes,
// reading columns of type 1 into int32_t, 2 into double, 3 into ZTString and 4 into ZTData.
struct SColumn {
    const char* name;
    int32_t type;
};

// The stored names, misspellings included.
const SColumn kScenarioColumns[] = {{"ScenarioUuid", 4},
                                    {"ScenarioName", 3},
                                    {"Sentence", 3},
                                    {"PhysicsLayerGroundHeight", 2},
                                    {"PhysicsLayerSetting", 1},
                                    {"PhysicsLayerOnlySkirt", 1},
                                    {"PhysicsLayerObjectSkirtGravity", 2},
                                    {"PhysicsLayerObjectSkirtSpryness", 2},
                                    {"PhysicsLayerObjectSkirtBendSpring", 2},
                                    {"PhysicsLayerObjectToeAutoPosition", 1},
                                    {"RenderingOutlineEnable", 1},
                                    {"RenderingOutlineWidth", 2},
                                    {"RenderingOutlineColorR", 1},
                                    {"RenderingOutlineColorG", 1},
                                    {"RenderingOutlineColorB", 1},
                                    {"RenderingOutlineColorA", 1},
                                    {"RenderingBackfaceCullingEnable", 1},
                                    {"RenderingLightRecieved", 1},
                                    {"RenderingCameraFrustumNear", 2},
                                    {"RenderingCameraFrustumFar", 2},
                                    {"RenderingCameraFrustumNearFarAutoSet", 1},
                                    {"RenderingLighting", 1},
                                    {"RenderingDrawTexture", 1},
                                    {"RenderingShadowEnable", 1},
                                    {"RenderingAlphaTestEnabl", 1},
                                    {"RenderingAlphaTestValue", 2},
                                    {"RenderingShadingKind", 1},
                                    {"RenderingTextureFilterKind", 1}};

constexpr uint32_t kScenarioKind = 0x800;
constexpr uint32_t kScenarioOwnerKeys = kOwnerRoot | kOwnerBank;
// The situation tables take the canvas and item keys on top of the root and bank keys that
// Scenario has.
constexpr uint32_t kSituationOwnerKeys = kOwnerRoot | kOwnerCanvas | kOwnerBank | kOwnerItem;

} // namespace

std::shared_ptr<ZTElementScheme> DeclareSituationCastTable(const std::shared_ptr<ZTElementSchemeArray>& schemes) {
    if (!schemes) return nullptr;
    // Leaving here when the scheme is known keeps the columns below from being added a second
    // time.
    if (auto scheme = schemes->Find(kSituationCast)) return scheme;
    auto speech = schemes->Find(kSpeechSynthesis);
    // The link for "SpeakParam" takes the scheme object itself, so the speech table has to be
    // declared before that column is added.
    if (!speech) speech = DeclareSpeechSynthesisTable(schemes);
    auto scheme = schemes->FindOrAdd(kSituationCast, 0);
    if (!scheme) return nullptr;
    scheme->SetOwnerKeys(kSituationOwnerKeys);
    scheme->AddParameter(ZTString("NextIndex"), 1, 6, 1, 0);
    scheme->AddParameter(ZTString("Character"), 3, 0, 1, 0);
    for (const char* name : {"Face", "Hair", "Body", "Accessory"}) scheme->AddParameter(ZTString(name), 3, 0, 0, 0);
    scheme->AddLinkedParameter(ZTString("SpeakParam"), speech, 4, 1, 0);
    return scheme;
}

std::shared_ptr<ZTElementScheme> DeclareSituationSetTable(const std::shared_ptr<ZTElementSchemeArray>& schemes) {
    if (!schemes) return nullptr;
    if (auto scheme = schemes->Find(kSituationSet)) return scheme;
    auto cast = schemes->Find(kSituationCast);
    // This call may in turn declare SpeechSynthesis, so one request for SituationSet can add three
    // schemes.
    if (!cast) cast = DeclareSituationCastTable(schemes);
    auto scheme = schemes->FindOrAdd(kSituationSet, 0);
    if (!scheme) return nullptr;
    scheme->SetOwnerKeys(kSituationOwnerKeys);
    scheme->AddParameter(ZTString("Room"), 3, 0, 1, 0);
    scheme->AddParameter(ZTString("Situation"), 3, 0, 1, 0);
    scheme->AddLinkedParameter(ZTString("FirstCast"), cast, 4, 1, 0);
    return scheme;
}

std::shared_ptr<ZTElementScheme> DeclareScenarioTable(const std::shared_ptr<ZTElementSchemeArray>& schemes) {
    if (!schemes) return nullptr;
    if (auto scheme = schemes->Find(kScenario)) return scheme;
    // Looked up but not declared. ZTTimeLine::DeclareTable adds its own scheme before it calls
    // this function, so on that path the lookup finds it. A caller that comes here first, with no
    // TimeLine scheme in the array, gets an empty pointer for the link.
    auto timeLine = schemes->Find(kTimeLine);
    auto situation = schemes->Find(kSituationSet);
    if (!situation) situation = DeclareSituationSetTable(schemes);
    auto scheme = schemes->FindOrAdd(kScenario, kScenarioKind);
    if (!scheme) return nullptr;
    scheme->SetOwnerKeys(kScenarioOwnerKeys);
    scheme->AddLinkedParameter(ZTString("NextTimeLine"), timeLine, 4, 4, 1024);
    // A scenario links to the next one in the same table, so this column can be added only once
    // FindOrAdd has returned the scheme.
    scheme->AddLinkedParameter(ZTString("NextScenario"), scheme, 6, 4, 1024);
    scheme->AddLinkedParameter(ZTString("Situation"), situation, 4, 1, 0);
    // The plain columns follow the three links, in array order and with the same zero attributes;
    // a further plain column needs just a new entry in the array.
    for (const auto& column : kScenarioColumns) scheme->AddParameter(ZTString(column.name), column.type, 0, 0, 0);
    return scheme;
}

} // namespace Zantor
