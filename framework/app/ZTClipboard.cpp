/*
 * Keeps the application's own clipboard contents beside the platform's, which it reaches through
 * the function table of GetPlatformServices. SetClipboardContents hands transferable data to the
 * platform and keeps the original items and promised formats in g_clipboard. Readers look at those
 * first and turn to the platform when they do not answer. HandleClipboardNotification renders
 * promised data on demand and drops everything on release. CreateClipboard has to run first, since
 * setting, reading and notifications throw ZTException 1 without a clipboard.
 */
#include "framework/app/ZTClipboard.h"

#include <algorithm>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTFixedFormData.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTIdentifier ClipboardReleasedEvent;
ZTIdentifier ClipboardChangedEvent;

namespace {

std::unique_ptr<ZTClipboard> g_clipboard;

ZTClipboard& Clipboard() {
    if (!g_clipboard) throw ZTException(1, "", 0, "");
    return *g_clipboard;
}

bool Contains(const std::vector<uint32_t>& list, uint32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Asks the render handler for a format's form data; empty when nobody answered with some.
std::shared_ptr<ZTFreeFormData> Request(ZTClipboard& c, uint32_t format) {
    ZTFormDataEventParameter question(FormDataRequestEvent);
    question.SetFormat(format);
    // One event carries the question to the handler and the answer back, which is why it is parsed
    // again after the signal.
    ZTEvent event;
    question.WriteTo(event);
    if (!c.renderSignal(event)) return {};
    ZTFormDataEventParameter answer(event);
    return answer.GetAnswer();
}

void Released(ZTClipboard& c) {
    ZTEvent released(ClipboardReleasedEvent);
    // Sent before the slots are disconnected, so that the handler which supplied the contents
    // still learns of their release.
    c.renderSignal(released);
    c.renderSignal.disconnect_all_slots();
    c.ownItems.clear();
    c.promisedFormats.clear();
    c.scratch.clear();
    c.owner = 0;
    if (auto free = GetPlatformServices().freeClipboardBlocks) free();
}

// One piece of form data may yield several fixed forms, and each is rendered on its own. Missing
// or non-transferable data is passed over without an error.
void PutAllPlatformItems(const std::shared_ptr<ZTFreeFormData>& data) {
    if (!data || !data->IsTransferable()) return;
    auto items = data->ToFixedFormDataList();
    if (!items) return;
    auto render = RequirePlatformService(GetPlatformServices().renderClipboardItem);
    for (const auto& item : *items)
        if (item) render(*item);
}

} // namespace

ZTClipboard::ZTClipboard() : sender(std::make_shared<ZTEventSender>()) {}
ZTClipboard::~ZTClipboard() = default;

ZTClipboard* GetClipboard() noexcept { return g_clipboard.get(); }

void CreateClipboard() {
    if (g_clipboard) return;
    g_clipboard = std::make_unique<ZTClipboard>();
    if (auto create = GetPlatformServices().createClipboardBlocks) create();
}

void DestroyClipboard() {
    if (!g_clipboard) return;
    if (auto destroy = GetPlatformServices().destroyClipboardBlocks) destroy();
    g_clipboard.reset();
}

// Replaces the whole contents. Null items are skipped and the first item of each format wins: with
// formats 5, 7, 5 the third is dropped. The returned connection belongs to the only render handler
// left afterwards.
boost::signals2::connection SetClipboardContents(const ZTFreeFormDataList& items,
                                                 const std::vector<uint32_t>& promisedFormats,
                                                 const ZTEventSlot& handler) {
    ZTClipboard& c = Clipboard();
    ZTFreeFormDataList kept;
    std::vector<uint32_t> keptFormats;
    for (const auto& item : items) {
        if (!item || Contains(keptFormats, item->GetFormat())) continue;
        kept.push_back(item);
        keptFormats.push_back(item->GetFormat());
    }
    std::vector<std::shared_ptr<ZTFixedFormData>> platformItems;
    for (const auto& item : kept) {
        if (!item->IsTransferable()) continue;
        if (auto list = item->ToFixedFormDataList())
            for (const auto& p : *list)
                if (p) platformItems.push_back(p);
    }
    std::vector<uint32_t> promised, platformPromises;
    for (uint32_t f : promisedFormats) {
        if (Contains(promised, f)) continue;
        promised.push_back(f);
        // Other promised formats are still kept for readers in this application, but the platform
        // is not told of them.
        if (IsFixedFormDataFormat(f) || IsRegisteredFormDataFormat(f)) platformPromises.push_back(f);
    }
    const SPlatformServices& s = GetPlatformServices();
    // Anything the platform can take is put there. Contents that only this application understands
    // just claim the clipboard, and with neither items nor promises it is cleared.
    if (!platformItems.empty() || !platformPromises.empty())
        RequirePlatformService(s.putClipboard)(platformItems, platformPromises);
    else if (!kept.empty() || !promised.empty())
        RequirePlatformService(s.claimClipboard)();
    else
        RequirePlatformService(s.clearClipboard)();
    // Stored only after the platform call. If that call leads to notification code 1, Released
    // clears the old contents and not these; if it throws, the previous state is kept.
    c.ownItems = std::move(kept);
    c.promisedFormats = std::move(promised);
    c.owner = 1;
    c.renderSignal.disconnect_all_slots();
    return c.renderSignal.connect(handler);
}

boost::signals2::connection SetClipboardContents(const ZTFreeFormDataList& items) {
    // Nothing is promised here, so the handler has no data to supply and returns 0.
    return SetClipboardContents(items, {}, ZTEventSlot([](ZTEvent&) -> uint32_t { return 0; }));
}

void SetClipboardText(const std::shared_ptr<ZTString>& text) {
    ZTClipboard& c = Clipboard();
    const SPlatformServices& s = GetPlatformServices();
    // A null pointer clears the clipboard, whereas an empty string is put there like any other
    // text.
    if (!text) {
        RequirePlatformService(s.clearClipboard)();
        return;
    }
    RequirePlatformService(s.putClipboardText)(*text);
    c.ownItems.push_back(std::make_shared<ZTFreeFormData>(text));
    c.owner = 1;
}

void GetClipboardFormats(std::vector<uint32_t>& out) {
    ZTClipboard& c = Clipboard();
    c.scratch.clear();
    // Own items come first, then promised formats not yet listed: items 5 and 7 with promises 7
    // and 9 give 5, 7, 9. The platform is asked only when this yields nothing.
    if (c.owner) {
        for (const auto& item : c.ownItems)
            if (!Contains(c.scratch, item->GetFormat())) c.scratch.push_back(item->GetFormat());
        for (uint32_t f : c.promisedFormats)
            if (!Contains(c.scratch, f)) c.scratch.push_back(f);
    }
    if (c.scratch.empty()) RequirePlatformService(GetPlatformServices().getClipboardFormats)(c.scratch);
    out = c.scratch;
}

bool HasClipboardFormat(uint32_t format) {
    std::vector<uint32_t> formats;
    GetClipboardFormats(formats);
    return Contains(formats, format);
}

std::shared_ptr<ZTFreeFormData> GetClipboardFormData(uint32_t format) {
    ZTClipboard& c = Clipboard();
    for (const auto& item : c.ownItems)
        if (item->GetFormat() == format) return item;
    auto promised = std::find(c.promisedFormats.begin(), c.promisedFormats.end(), format);
    if (promised == c.promisedFormats.end()) return {};
    // Withdrawn before the handler is asked, so a handler that reads the same format does not set
    // off a second request, and a promise that went unanswered is not asked for again here. It
    // also means the iterator is no longer used when the handler changes the list.
    c.promisedFormats.erase(promised);
    std::shared_ptr<ZTFreeFormData> answer = Request(c, format);
    if (!answer) return {};
    // The answer becomes an own item, so later reads get the same object without the handler.
    c.ownItems.push_back(answer);
    return answer;
}

void GetClipboardText(ZTString& out) {
    Clipboard();
    // This can run the render handler when text was only promised; the platform is asked if no own
    // text results.
    if (auto own = GetClipboardFormData(kFixedFormatText); own && own->GetText(out)) return;
    RequirePlatformService(GetPlatformServices().getClipboardText)(out);
}

void GetClipboardBytes(ZTData& out, uint32_t format) {
    ZTClipboard& c = Clipboard();
    // Looks only at items already present and does not ask for promised ones, unlike
    // GetClipboardFormData.
    for (const auto& item : c.ownItems)
        if (item->GetFormat() == format && item->GetData(out)) return;
    RequirePlatformService(GetPlatformServices().getClipboardBytes)(out, format);
}

void HandleClipboardNotification(int32_t code, uint32_t format, const ZTString& platformName) {
    ZTClipboard& c = Clipboard();
    switch (code) {
    case 1: Released(c); break;
    case 2: {
        ZTEvent changed(ClipboardChangedEvent);
        c.sender->Send(changed);
        break;
    }
    case 3: {
        // Goes through the own items, so data already rendered is reused and a fresh answer is
        // kept.
        auto data = GetClipboardFormData(format);
        if (!data || !data->IsTransferable()) break;
        if (auto item = data->ToFixedFormData(platformName))
            RequirePlatformService(GetPlatformServices().renderClipboardItem)(*item);
        break;
    }
    case 4: {
        // A copy, because the handler that Request calls may change promisedFormats during the
        // loop.
        const std::vector<uint32_t> promised = c.promisedFormats;
        for (uint32_t f : promised)
            if (IsFixedFormDataFormat(f)) PutAllPlatformItems(Request(c, f));
        break;
    }
    default: break;
    }
}

} // namespace Zantor
