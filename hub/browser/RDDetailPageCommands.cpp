/*
 * Answers the detail page's commands by calling back into the page: a command carries counts, and
 * PullPageTexts fetches the texts behind them index by index. The handlers check what they require
 * before the first page call, pull the lists, and Post them as one notification. A refused pull
 * ends the command with 1 and no notification. The face detail runs the other way: its
 * notification goes out first, and the shared answer buffers are then written into the page.
 */
#include "hub/browser/RDDetailPageCommands.h"

#include <algorithm>
#include <chrono>

#include <boost/rational.hpp>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyViewCatalogItem;
ZTIdentifier NotifyViewCatalog;
ZTIdentifier NotifySaveMaterial;
ZTIdentifier NotifyUploadSettingMaterial;
ZTIdentifier NotifyInitializeFaceDetail;

namespace {

// The alert box's warning icon.
constexpr int32_t kWarningIcon = 4;

bool Required(ZTString& out, const PageCallParameters& parameters, const char* key) {
    return FindPageParameter(out, parameters, ZTString(key));
}

// 0 when missing.
uint64_t Count(const PageCallParameters& parameters, const char* key) {
    ZTString text;
    // A missing count becomes a pull of no calls, which succeeds with an empty text.
    if (!FindPageParameter(text, parameters, ZTString(key))) return 0;
    return ReadPagePullCount(text);
}

bool PullDecoded(ZTString& decoded, const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString raw;
    // Decoding waits until the pieces are joined, so an escape cut between two answers, "%4" then
    // "1", is still read as "%41".
    if (!PullPageTexts(raw, view, "getCatalogList", Count(parameters, "clcnt"))) return false;
    PercentDecodeLenient(decoded, raw);
    return true;
}

void Post(const std::shared_ptr<ZTView>& view, uint32_t sender,
          std::initializer_list<std::pair<const ZTIdentifier*, ZTString>> values) {
    ZTEvent event;
    for (const auto& [key, value] : values) event.GetParameters().SetStringValue(*key, value);
    view->NotifyWith(sender, event);
}

uint32_t SaveOrUpload(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters, uint32_t sender) {
    ZTString name;
    if (!GetPageCommandName(name, parameters)) return 0;
    // Without a view there is no page to pull from and nobody to tell.
    if (!view) return 1;
    ZTString list;
    if (!PullDecoded(list, view, parameters)) return 1;
    Post(view, sender, {{&ParamCatalogList, list}});
    return 1;
}

} // namespace

// Tries an exact fraction first and a double after it. "5.9" is 59/10 and gives 5; "-3" gives
// UINT64_MAX, which PullPageTexts refuses as above its limit.
uint64_t ReadPagePullCount(const ZTString& text) {
    ZTRational value(0);
    if (ParseDecimal(value, text))
        return value < 0 ? UINT64_MAX : uint64_t(value.numerator() / value.denominator());
    // Past 64 bits, or more fraction digits than they hold: still a number.
    double number = 0;
    if (!ParseDecimalDouble(number, text)) return 0;
    if (number < 0) return UINT64_MAX;
    // The integer part as written, since the nearest double of 1.999... is 2.
    const std::u16string_view view = text.GetView();
    // With an exponent the digits before the point are not the integer part: "1.5e3" is 1500, not
    // 1. Such texts use the double instead. U+FF0E is the full-width point.
    if (view.find_first_of(u"eE") == std::u16string_view::npos) {
        const size_t point = view.find_first_of(u".\uFF0E");
        if (point != std::u16string_view::npos && ParseDecimal(value, view.data(), int32_t(point)))
            return uint64_t(value.numerator() / value.denominator());
    }
    // C++ defines no result for converting a double outside the target's range, so large values
    // saturate: "1e30" gives UINT64_MAX.
    return number >= 0x1p63 ? UINT64_MAX : uint64_t(number);
}

bool PullPageTexts(ZTString& all, const std::shared_ptr<ZTView>& view, const char* function, uint64_t count) {
    all.Clear();
    // A part of a list taken for the whole would select, save or download less than the page shows.
    const auto refuse = [&] {
        all.Clear();
        ShowResourceAlert(kPagePullRefusedAlertId, kAlertOk, kWarningIcon, 0, GetHubModule());
        return false;
    };
    // Tested before the first call, so an oversized count costs no page calls. It also keeps every
    // index within the int32_t used for formatting.
    if (count > kPagePullLimit) return refuse();
    ZTString piece, index;
    const int64_t deadline =
        GetMonotonicMilliseconds() + std::chrono::duration_cast<std::chrono::milliseconds>(kPagePullBudget).count();
    for (uint32_t i = 0; i < count; ++i) {
        // The clock is read only between calls: the first call is made in any case, and one under
        // way is not cut short here.
        if (i > 0 && GetMonotonicMilliseconds() > deadline) return refuse();
        ZTString::Format(index, ZTString("%d"), ZTStringFormatParameter(int32_t(i)));
        // A page that stops answering ends the pull (the UI thread waits for it); what came is no whole list.
        if (!CallPageFunction(view, piece, ZTString(function), {std::make_shared<ZTString>(index)})) return refuse();
        all.Append(piece);
    }
    return true;
}

// contentId and count are read only to make sure they were sent; Count reads "cnt" again as a
// number. A missing "clcnt" is let through as no catalog entries.
uint32_t HandleViewCatalogItem(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name, contentId, uuid, count, templateText;
    if (!GetPageCommandName(name, parameters) || !Required(contentId, parameters, "contentid") ||
        !Required(uuid, parameters, "uuid") || !Required(count, parameters, "cnt") ||
        !Required(templateText, parameters, "template") || !view)
        return 0;
    ZTString selected, catalogs;
    // The second pull is skipped once the first is refused, so the user gets one alert.
    if (!PullPageTexts(selected, view, "getSelectUuids", Count(parameters, "cnt")) ||
        !PullDecoded(catalogs, view, parameters))
        return 1;
    Post(view, NotifyViewCatalogItem,
         {{&ParamCatalogItemUuid, uuid}, {&ParamSelectUuids, selected}, {&ParamTemplate, templateText},
          {&ParamCatalogList, catalogs}});
    return 1;
}

// Sends the selection without a catalog list. Unlike in HandleViewCatalogItem, "cnt" may be
// missing and then stands for an empty selection.
uint32_t HandleViewCatalog(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name, contentId, save, templateText;
    if (!GetPageCommandName(name, parameters) || !Required(contentId, parameters, "contentid") ||
        !Required(save, parameters, "save") || !Required(templateText, parameters, "template") || !view)
        return 0;
    ZTString selected;
    if (!PullPageTexts(selected, view, "getSelectUuids", Count(parameters, "cnt"))) return 1;
    Post(view, NotifyViewCatalog, {{&ParamSelectUuids, selected}, {&ParamTemplate, templateText}, {&ParamSave, save}});
    return 1;
}

uint32_t HandleSaveMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    return SaveOrUpload(view, parameters, NotifySaveMaterial);
}

uint32_t HandleUploadSettingMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    return SaveOrUpload(view, parameters, NotifyUploadSettingMaterial);
}

// Neither id is required. The listener has to fill the answer buffers before NotifyWith returns,
// because they are read right after Post.
uint32_t HandleInitializeFaceDetail(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name, materialUuid, uuid;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    FindPageParameter(materialUuid, parameters, ZTString("materialUuid"));
    FindPageParameter(uuid, parameters, ZTString("uuid"));
    // A notification nobody answers gives no face, not the last query's.
    ClearPageAnswers();
    Post(view, NotifyInitializeFaceDetail, {{&ParamFaceMaterialUuid, materialUuid}, {&ParamFaceUuid, uuid}});
    ZTString title, ignored;
    GetFaceTitle(title);
    CallPageFunction(view, ignored, ZTString("setFaceTitle"), {std::make_shared<ZTString>(title)});
    // Copies: the page may call back into the controller, which may refill the buffers.
    const PageAnswerList first = GetFaceGroupFirstValues(), second = GetFaceGroupSecondValues();
    // Values are paired by position and a surplus is dropped: 3 first values with 2 second values
    // make 2 calls.
    const size_t n = std::min(first.size(), second.size());
    for (size_t i = 0; i < n; ++i)
        CallPageFunction(view, ignored, ZTString("setFaceGroup"),
                         {std::make_shared<ZTString>(*first[i]), std::make_shared<ZTString>(*second[i])});
    return 1;
}

} // namespace Zantor::Rhodane
