#pragma once
// Text layout parameters. The writing modes are five shared constant strings, recognised by identity:
// an equal "vert" string created elsewhere is not a writing mode. The keys are anonymous and reached
// only through the typed accessors below: a getter returns true, writing its out value, only if the key
// holds exactly the named type; setters replace.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEncyclopedia.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/ZTGlyph.h"
#include "framework/document/text/ZTGlyphImage.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphPlacement.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTTextLayoutParameter {
public:
    using WritingMode = std::shared_ptr<const ZTString>;

    // "vert", "horz", "ruby-vert", "ruby-horz" and "tatechuyoko"; each made on first use, then shared.
    static const WritingMode& Vertical();
    static const WritingMode& Horizontal();
    static const WritingMode& RubyVertical();
    static const WritingMode& RubyHorizontal();
    static const WritingMode& TateChuYoko();

    // An empty parameter set.
    static ZTEncyclopedia Create();

    static void SetWritingMode(ZTEncyclopedia& p, const WritingMode& v);
    static bool GetWritingMode(const ZTEncyclopedia& p, WritingMode& v);
    // Nonzero brings in the alternate-metrics placement.
    static void SetAlternateMetrics(ZTEncyclopedia& p, uint32_t v);
    static bool GetAlternateMetrics(const ZTEncyclopedia& p, uint32_t& v);
    // Nonzero wraps lines at the draw rectangle's edge.
    static void SetWrapping(ZTEncyclopedia& p, uint32_t v);
    static bool GetWrapping(const ZTEncyclopedia& p, uint32_t& v);
    static void SetDrawQuality(ZTEncyclopedia& p, ZTGlyphImageDrawQuality v);
    static bool GetDrawQuality(const ZTEncyclopedia& p, ZTGlyphImageDrawQuality& v);
    static void SetGlyphStorage(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphStorage>& v);
    static bool GetGlyphStorage(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphStorage>& v);
    // Without one, glyph images are rendered for each use and not kept.
    static void SetGlyphImageStorage(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphImageStorage>& v);
    static bool GetGlyphImageStorage(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphImageStorage>& v);
    // Layout units.
    static void SetEdgeWidth(ZTEncyclopedia& p, double v);
    static bool GetEdgeWidth(const ZTEncyclopedia& p, double& v);
    static void SetEdgeColor(ZTEncyclopedia& p, const ZTRGBColor& v);
    static bool GetEdgeColor(const ZTEncyclopedia& p, ZTRGBColor& v);
    // Written by the layout factory only.
    static void SetGlyphGenerator(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphGenerator>& v);
    static bool GetGlyphGenerator(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphGenerator>& v);
    static void SetGlyphPlacement(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphPlacement>& v);
    static bool GetGlyphPlacement(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphPlacement>& v);

private:
    static const ZTIdentifier WritingModeKey;
    static const ZTIdentifier AlternateMetricsKey;
    static const ZTIdentifier WrappingKey;
    static const ZTIdentifier DrawQualityKey;
    static const ZTIdentifier GlyphStorageKey;
    static const ZTIdentifier GlyphImageStorageKey;
    static const ZTIdentifier EdgeWidthKey;
    static const ZTIdentifier EdgeColorKey;
    static const ZTIdentifier GlyphGeneratorKey;
    static const ZTIdentifier GlyphPlacementKey;
};

} // namespace Zantor
