#include "framework/platform/LabelTextsWin.h"

#include "framework/app/ZTSystemInfo.h"

namespace Zantor::Legacy {

namespace {
bool LabelsTakeMnemonics() noexcept { return GetPlatformKind() == 1; }
} // namespace

char16_t MnemonicKey(char16_t character) { return LabelsTakeMnemonics() ? ToUpperChar(character) : char16_t(0); }

void MakeMnemonicLabel(ZTString& out, const ZTString& text, bool ellipsis, char16_t mnemonic) {
    ZTString label(text);
    if (LabelsTakeMnemonics() && mnemonic) {
        ZTString::ReplaceAll(label, ZTString("&"), ZTString("&&"));
        SRange hit{};
        if (ZTString::FindInWhole(hit, label, ZTString(&mnemonic, 1), kStringFoldCase)) {
            label.Insert(hit.start, u"&", 1);
        } else {
            label.Append(u"(&", 2);
            label.Append(&mnemonic, 1);
            label.Append(u")", 1);
        }
    }
    if (ellipsis) label.Append(u"...", 3);
    out = label;
}

bool HasMovedBeyondDragDistance(const SPoint& from, const SPoint& to) noexcept {
    // Wide enough for any two screen points.
    double dx = double(to.x) - from.x;
    double dy = double(to.y) - from.y;
    return dx * dx + dy * dy > 224;
}

} // namespace Zantor::Legacy
