#pragma once
// The record of an adjustment layer: its kind, the settings and the tables built from them (both kept in
// a property store), and the four operations its kind installs: write, read, prepare and apply.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/color/ZTLookupTable.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

class ZTExportStream;
class ZTImportStream;
class ZTVOffscreenAccessor;

// Keys inside the settings store: the kind's settings record, one table (kinds 1 and 7) and the red,
// green and blue tables (kinds 2, 3, 5 and 9).
extern const ZTIdentifier AdjustmentSettingsKey;
extern const ZTIdentifier AdjustmentTableKey;
extern const ZTIdentifier AdjustmentTableListKey;

class ZTFilterLayerInfo {
public:
    using WriteFunction = std::function<void(ZTFilterLayerInfo&, ZTExportStream&)>;
    using ReadFunction = std::function<void(ZTFilterLayerInfo&, ZTImportStream&)>;
    using ApplyFunction =
        std::function<bool(ZTFilterLayerInfo&, ZTVOffscreenAccessor&, const SRect&, ZTVOffscreenAccessor&)>;
    using PrepareFunction = std::function<void(ZTFilterLayerInfo&)>;

    ZTFilterLayerInfo();
    ZTFilterLayerInfo(const ZTFilterLayerInfo&) = delete;
    ZTFilterLayerInfo& operator=(const ZTFilterLayerInfo&) = delete;
    virtual ~ZTFilterLayerInfo();

    void SetWriteAndReadFunctions(WriteFunction write, ReadFunction read);
    void SetPrepareFunction(PrepareFunction prepare) { prepareFunction = std::move(prepare); }
    void SetApplyFunction(ApplyFunction apply) { applyFunction = std::move(apply); }

    // The settings record of type T: 1 and out set when the store holds exactly that type, else 0.
    template <class T>
    int GetSettings(T& out) const {
        return settingsVault ? settingsVault->GetTyped(AdjustmentSettingsKey, out) : 0;
    }
    template <class T>
    void SetSettings(const T& record) {
        if (settingsVault) settingsVault->SetTyped(AdjustmentSettingsKey, record);
    }
    // The record argument is not read.
    static void StoreEmptyInvert(ZTFilterLayerInfo& info, const SAdjustmentInvert* record);
    static void StoreEmptyTextureMap(ZTFilterLayerInfo& info, const SAdjustmentTextureMap* record);
    static void StoreEmptyGrayscale(ZTFilterLayerInfo& info, const SAdjustmentGrayscale* record);

    int32_t kind = 0;
    std::shared_ptr<ZTVault> settingsVault;
    std::shared_ptr<ZTVault> tableVault;
    WriteFunction writeFunction;
    ReadFunction readFunction;
    ApplyFunction applyFunction;
    PrepareFunction prepareFunction;
    // Kinds whose settings have no stored layout of their own keep the body they were read with, so that
    // writing the record again loses nothing.
    ZTData keptBody;
};

// The two table values of the store: a shared copy goes in; 1 and out assigned when the key holds that type.
void SetLookupTableValue(ZTVault& vault, uint32_t key, const ZTLookupTable& table);
int GetLookupTableValue(ZTVault& vault, uint32_t key, ZTLookupTable& out);
void SetLookupTableListValue(ZTVault& vault, uint32_t key, const std::vector<ZTLookupTable>& tables);
int GetLookupTableListValue(ZTVault& vault, uint32_t key, std::vector<ZTLookupTable>& out);

// The setters of the kinds: install the kind's operations and store the record.
void SetUpAdjustmentBrightnessAndContrast(ZTFilterLayerInfo& info, const SAdjustmentBrightnessAndContrast* record);
void SetUpAdjustmentLevels(ZTFilterLayerInfo& info, const SAdjustmentLevels* record);
void SetUpAdjustmentCurves(ZTFilterLayerInfo& info, const SAdjustmentCurves* record);
void SetUpAdjustmentHSV(ZTFilterLayerInfo& info, const SAdjustmentHSV* record);
void SetUpAdjustmentColorBalance(ZTFilterLayerInfo& info, const SAdjustmentColorBalance* record);
void SetUpAdjustmentInvert(ZTFilterLayerInfo& info, const SAdjustmentInvert* record);
void SetUpAdjustmentPosterize(ZTFilterLayerInfo& info, const SAdjustmentPosterize* record);
void SetUpAdjustmentThreshold(ZTFilterLayerInfo& info, const SAdjustmentThreshold* record);
void SetUpAdjustmentGradientMap(ZTFilterLayerInfo& info, const SAdjustmentGradientMap* record);
void SetUpAdjustmentTextureMap(ZTFilterLayerInfo& info, const SAdjustmentTextureMap* record);
void SetUpAdjustmentGrayscale(ZTFilterLayerInfo& info, const SAdjustmentGrayscale* record);
void SetUpAdjustmentBinaryTrace(ZTFilterLayerInfo& info, const SAdjustmentBinaryTrace* record);

using AdjustmentSpanFunction =
    std::function<void(const SColspan&, uint8_t*, uint8_t*, const uint8_t*, const uint8_t*)>;
// Runs the span over each row of the source's open rectangle (one block); false when a position has no
// block, for samples of neither one nor two bytes, and for a two-byte image without colour. Rows of a
// two-byte image go through one-byte copies of their high bytes, the samples the span changes written back
// widened. A piece whose source has no alpha plane is skipped.
bool RunAdjustmentSpans(ZTVOffscreenAccessor& source, const SRect& rect, ZTVOffscreenAccessor& destination,
                        const AdjustmentSpanFunction& span);

// An unknown kind gives a record of that kind without operations.
std::shared_ptr<ZTFilterLayerInfo> CreateFilterLayerInfo(int32_t kind, const ZTFilterLayerInfo* source = nullptr);
std::shared_ptr<ZTFilterLayerInfo> CreatePreparedFilterLayerInfo(int32_t kind);
// The copy is not prepared.
std::shared_ptr<ZTFilterLayerInfo> CloneFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& source);
void PrepareFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& info);
// False when there is no apply function or it refused the block.
bool ApplyFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& info, ZTVOffscreenAccessor& destination,
                          const SRect& rect, ZTVOffscreenAccessor& source);
// Big-endian: kind, body length, body. Empty for no record or a kind that cannot be stored.
std::shared_ptr<ZTData> WriteFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& info);
// Empty for empty bytes. A body length below 0 or past the end throws ZTException code 1.
std::shared_ptr<ZTFilterLayerInfo> ReadFilterLayerInfo(const ZTData& data);

} // namespace Zantor
