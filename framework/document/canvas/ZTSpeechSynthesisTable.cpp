#include "framework/document/canvas/ZTSpeechSynthesisTable.h"

#include <cstdint>

namespace Zantor {

namespace {
// Library and character, then the four engines' voice parameters.
const struct {
    const char* name;
    int32_t type;
} kColumns[] = {{"SpeakParamLibName", 3},       {"SpeakParamCharaName", 3},     {"SpeakParamOjtSpeed", 2},
                {"SpeakParamOjtPitch", 2},      {"SpeakParamOjtIntonation", 2}, {"SpeakParamOjtVolume", 2},
                {"SpeakParamOjt0", 2},          {"SpeakParamOjt1", 2},          {"SpeakParamOjt2", 2},
                {"SpeakParamOjtType", 1},       {"SpeakParamAitSpeed", 2},      {"SpeakParamAitPitch", 2},
                {"SpeakParamAitIntonation", 2}, {"SpeakParamMttSpeed", 1},      {"SpeakParamMttPitch", 1},
                {"SpeakParamMttIntonation", 1}, {"SpeakParamMttPriority", 1},   {"SpeakParamCcsSpeed", 1},
                {"SpeakParamCcsPitch", 1},      {"SpeakParamCcsIntonation", 1}, {"SpeakParamCcsEmotion", 3}};
} // namespace

std::shared_ptr<ZTElementScheme> DeclareSpeechSynthesisTable(const std::shared_ptr<ZTElementSchemeArray>& schemes) {
    if (!schemes) return nullptr;
    auto scheme = schemes->FindOrAdd(ZTString("SpeechSynthesis"), 0);
    // A scheme the file brought stays as stored; declaring it twice would double its columns.
    if (!scheme->GetParameters().empty()) return scheme;
    // Main, canvas, layer, bank and item ids.
    scheme->SetOwnerKeys(0xC07);
    for (const auto& column : kColumns) scheme->AddParameter(ZTString(column.name), column.type, 0, 1, 0);
    return scheme;
}

} // namespace Zantor
