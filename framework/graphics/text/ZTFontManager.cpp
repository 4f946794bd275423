/*
 * Keeps one process-wide map from identifier ids to shared fonts and fills it from the Windows
 * stock fonts and the non-client metrics. CreateFontManager comes first, because the free
 * functions reach the map through Manager, which throws while the pointer is null. SetSystemFont
 * drives a registration: GetSystemFontDescription turns a LOGFONTW into face, points and style,
 * and SetFont stores a copy of the resulting font.
 */
#include "framework/graphics/text/ZTFontManager.h"

#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

namespace Zantor {

const ZTIdentifier FontIdSystem;
const ZTIdentifier FontIdVariable;
const ZTIdentifier FontIdFixed;
const ZTIdentifier FontIdFixed2;
const ZTIdentifier FontIdInterface;
const ZTIdentifier FontIdCaption;
const ZTIdentifier FontIdSmallMessage;
const ZTIdentifier FontIdMenu;
const ZTIdentifier FontIdStatus;
const ZTIdentifier FontIdMessage;
const ZTIdentifier FontIdTitle;
const ZTIdentifier FontIdTitleSmall;
const ZTIdentifier FontIdTitle2x;
const ZTIdentifier FontIdTitleSmall2x;

namespace {

ZTFontManager* g_fontManager = nullptr;

[[noreturn]] void Fail(int16_t code) { throw ZTException(code, "", 0, ""); }

ZTFontManager& Manager() {
    if (!g_fontManager) Fail(1);
    return *g_fontManager;
}

void ReadStockFont(LOGFONTW& lf, int stockIndex) {
    // GetObjectW answers the number of bytes it filled in, so anything but a whole LOGFONTW counts
    // as a failure.
    HGDIOBJ object = GetStockObject(stockIndex);
    if (!object || GetObjectW(object, sizeof lf, &lf) != int(sizeof lf)) Fail(1);
}

} // namespace

ZTFontManager::ZTFontManager() = default;
ZTFontManager::~ZTFontManager() = default;

std::shared_ptr<ZTFont> ZTFontManager::GetFont(uint32_t id) const {
    auto it = m_fonts.find(id);
    if (it == m_fonts.end()) Fail(2);
    return it->second;
}

bool ZTFontManager::HasFont(uint32_t id) const { return m_fonts.count(id) != 0; }

void ZTFontManager::SetFont(uint32_t id, const ZTFont& font) {
    auto copy = std::make_shared<ZTFont>(font);
    // Realizing before the copy enters the map spares the first reader that work; the font is
    // stored even if no platform font could be made.
    copy->Realize();
    m_fonts[id] = std::move(copy);
}

std::shared_ptr<ZTFont> GetFont(uint32_t id) { return Manager().GetFont(id); }
bool HasFont(uint32_t id) { return Manager().HasFont(id); }
void SetFont(uint32_t id, const ZTFont& font) { Manager().SetFont(id, font); }

void SetSystemFont(uint32_t id, int systemFontIndex) {
    ZTString face;
    double size = 0;
    int style = 0;
    GetSystemFontDescription(face, size, style, systemFontIndex);
    SetFont(id, ZTFont(face, size, style));
}

void CreateFontManager() {
    if (g_fontManager) return;
    // The pointer has to be set before the loop, since SetSystemFont finds the manager through it.
    g_fontManager = new ZTFontManager;
    const ZTIdentifier* ids[] = {&FontIdSystem,  &FontIdVariable,     &FontIdFixed, &FontIdFixed2, &FontIdInterface,
                                 &FontIdCaption, &FontIdSmallMessage, &FontIdMenu,  &FontIdStatus, &FontIdMessage};
    // Runs parallel to ids, so both change together: FontIdCaption at position 5 takes index 7.
    // Index 6 is left out and would give the same menu font as 9.
    const int indexes[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    for (int i = 0; i < 10; ++i) SetSystemFont(ids[i]->Get(), indexes[i]);
}

void DeleteFontManager() {
    delete g_fontManager;
    g_fontManager = nullptr;
}

void GetSystemFontDescription(ZTString& faceName, double& size, int& style, int systemFontIndex) {
    LOGFONTW lf{};
    int extraStyle = 0;
    double factor = 1.0;
    switch (systemFontIndex) {
    case 1: ReadStockFont(lf, SYSTEM_FONT); break;
    case 2: ReadStockFont(lf, ANSI_VAR_FONT); break;
    case 3:
    case 4: ReadStockFont(lf, ANSI_FIXED_FONT); break;
    case 5:
        ReadStockFont(lf, DEFAULT_GUI_FONT);
        extraStyle = ZTFont::kStyleGdiOnly;
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: {
        // The record without the padded border width.
        NONCLIENTMETRICSW metrics{};
        // Windows tells the record's layout by cbSize, so it has to be set before the call.
        metrics.cbSize = 500;
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0)) Fail(1);
        switch (systemFontIndex) {
        case 6:
        case 9: lf = metrics.lfMenuFont; break;
        case 7: lf = metrics.lfCaptionFont; break;
        case 10: lf = metrics.lfStatusFont; break;
        case 8:
            lf = metrics.lfMessageFont;
            factor = 0.75;
            break;
        default: lf = metrics.lfMessageFont; break;
        }
        break;
    }
    default: Fail(1);
    }
    double points = lf.lfHeight;
    // A negative height is a character height in pixels and becomes points: -12 at 96 dpi gives
    // -12 * -72 / 96 = 9. Other heights are taken as they stand.
    if (lf.lfHeight < 0) {
        HDC screen = GetDC(nullptr);
        if (!screen) Fail(1);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        points = double(lf.lfHeight) * -72.0 / double(dpi);
    }
    if (factor != 1.0) points = points * 3.0 * 0.25;
    faceName.AssignZeroTerminated(lf.lfFaceName, LF_FACESIZE);
    size = points;
    // Only a weight of exactly FW_BOLD (700) sets the bold bit; 600 or 800 leaves it clear.
    style = (lf.lfWeight == FW_BOLD ? ZTFont::kStyleBold : 0) | (lf.lfItalic ? ZTFont::kStyleItalic : 0) |
            (lf.lfUnderline ? ZTFont::kStyleUnderline : 0) | (lf.lfStrikeOut ? ZTFont::kStyleStrikeout : 0) |
            extraStyle;
}

} // namespace Zantor
