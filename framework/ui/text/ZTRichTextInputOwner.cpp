// What the attributed-text engine asks of its owner view (objects, compositions, frames, caret redraws),
// its focus and mouse overrides, and attributed text through the clipboard.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTRichTextInput.h"
#include "framework/ui/text/ZTTextUndo.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier ZTRichTextInput::RichTextCompositionEnd;
ZTIdentifier ZTRichTextInput::RichTextRunSelected;
ZTIdentifier ZTRichTextInput::RichTextCaretRequest;
ZTIdentifier ZTRichTextInput::RichTextFrameQuery;
ZTIdentifier ZTRichTextInput::RichTextFrameRestore;
ZTIdentifier ZTRichTextInput::RichTextEmbeddedData;
// Carries the owner's answer back inside the event. The engine sets it to 0 before it asks, so an
// owner that leaves the parameter alone counts as having declined.
ZTIdentifier ZTRichTextInput::RichTextParamHandled;
ZTIdentifier ZTRichTextInput::RichTextParamFramePosition;
ZTIdentifier ZTRichTextInput::RichTextParamFrameValue;
ZTIdentifier ZTRichTextInput::RichTextParamEmbeddedId;
ZTIdentifier ZTRichTextInput::RichTextParamEmbeddedData;
// Slot 0 is the whole-text item and slots 1 to 18 are the run lists, indexed directly by run kind.
// The arrays in SRichClipboardItems start at 0 instead, so kind 5 is RichClipboardFormats[5] here
// but runs[4] there.
ZTIdentifier ZTRichTextInput::RichClipboardFormats[19];

namespace {

// The platform names of the clipboard formats, so that processes of one data root agree on them.
constexpr const char* kFormatNames[19] = {
    "QvRichTextWholeFont", "QvRichTextRuns01", "QvRichTextRuns02", "QvRichTextRuns03", "QvRichTextRuns04",
    "QvRichTextRuns05",    "QvRichTextRuns06", "QvRichTextRuns07", "QvRichTextRuns08", "QvRichTextRuns09",
    "QvRichTextRuns10",    "QvRichTextRuns11", "QvRichTextRuns12", "QvRichTextRuns13", "QvRichTextRuns14",
    "QvRichTextRuns15",    "QvRichTextRuns16", "QvRichTextRuns17", "QvRichTextRuns18"};

// The largest whole-text item read.
constexpr int32_t kWholeTextLimit = 1024;

// A list that contains at least one complete run head whose payload size is above zero.
bool HoldsARun(const ZTData& list) {
    // The size test comes first because the payload size is read from bytes 12 to 15 of the head,
    // which a shorter list does not have.
    return list.GetSize() >= rich::kHead && rich::Get32(list.GetBytes() + 12) > 0;
}

// Both ends are inclusive, so a caret at the very end of the outer range is inside: {9, 0} lies in
// {5, 4}, {10, 0} does not. The sums are made in 64 bits because start plus length could overflow
// 32.
bool IsInside(const SRange& inner, const SRange& outer) {
    return inner.start >= outer.start && int64_t(inner.start) + inner.length <= int64_t(outer.start) + outer.length;
}

} // namespace

void ZTRichTextInput::RegisterClipboardFormats() {
    // The names are matched to the identifiers by index, so both arrays must keep the same order.
    // A format that is registered already is skipped, which lets Copy and ReadRichClipboard call
    // this every time.
    for (int32_t i = 0; i < 19; ++i) {
        const uint32_t format = RichClipboardFormats[i].Get();
        if (!IsRegisteredFormDataFormat(format)) RegisterFormDataFormat(format, ZTString(kFormatNames[i]));
    }
}

// Returns whether there was an owner to ask, not whether it agreed; callers read the agreement
// from the event's parameters afterwards. The locked pointer keeps the owner alive until its
// handler has returned.
bool ZTRichTextInput::AskOwner(uint32_t senderId, ZTEvent& event) {
    auto owner = m_owner.lock();
    if (!owner) return false;
    owner->NotifyWith(senderId, event);
    return true;
}

// ---- Composition, caret, mouse and focus --------------------------------------------------------------------------

void ZTRichTextInput::CommitComposition() {
    if (!IsComposing()) return;
    ZTEvent event;
    event.GetParameters().SetUnsignedValue(RichTextParamHandled, 0);
    uint32_t handled = 0;
    // When the owner reports the composition as handled, the base class does not commit it as
    // well. With no owner, or an answer of 0, the base class does the work.
    if (AskOwner(RichTextCompositionEnd, event) && event.GetParameters().GetUIntValue(RichTextParamHandled, handled) &&
        handled != 0)
        return;
    ZTTextInput::CommitComposition();
}

// When the owner manages the layout, the caret is not invalidated here; the owner is notified and
// left to redraw it.
void ZTRichTextInput::InvalidateCaret() {
    if (IsLayoutOwnerManaged()) Notify(RichTextCaretRequest);
    else ZTTextInput::InvalidateCaret();
}

void ZTRichTextInput::InvalidateOldCaret(const SRect& oldCaret, int32_t oldScrollX, int32_t oldScrollY) {
    if (!IsLayoutOwnerManaged()) {
        ZTTextInput::InvalidateOldCaret(oldCaret, oldScrollX, oldScrollY);
        return;
    }
    // An empty old caret left nothing to erase. The request is also dropped when the scroll
    // position differs from the one the old caret was drawn at.
    if (oldCaret.IsNotEmpty() && m_scroll == SPoint{oldScrollX, oldScrollY}) Notify(RichTextCaretRequest);
}

uint32_t ZTRichTextInput::HandleMouseButton(ZTEvent& event) {
    // A double click inside a unit run selects the whole run, puts the anchor at its start and
    // tells the owner. It returns before the base class sees the event; a double click elsewhere
    // falls through to the ordinary handling.
    if (event.GetKind() == LeftButtonDoubleClickEvent) {
        SRichUnitRun run;
        SRange range;
        if (m_rich.GetUnitRun(m_selection.start, run, &range) > 0 && range.length > 0) {
            SetSelection(range);
            m_anchor = range.start;
            NotifySelectionChanged();
            InvalidateAll();
            Notify(RichTextRunSelected);
            return 1;
        }
    }
    const uint32_t handled = ZTTextInput::HandleMouseButton(event);
    // The test follows the base handler because that is what may have moved the selection. A click
    // within the composition, its end included, leaves it open; a selection reaching outside
    // commits it.
    if (IsComposing() && !IsInside(m_selection, m_composition)) {
        CommitComposition();
        InvalidateAll();
    }
    return handled;
}

uint32_t ZTRichTextInput::HandleFocus(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    auto owner = m_owner.lock();
    if (kind == KeyboardFocusLostEvent) {
        // The composition is committed before the caret is hidden and the timer stopped, and the
        // owner hears of the end of input last, when the engine has finished its own changes.
        CommitComposition();
        SetCaretVisible(0);
        InvalidateCaret();
        StopTimer();
        if (owner) owner->NotifyTextInputEnd();
        return 1;
    }
    if (kind == KeyboardFocusGainedEvent) {
        StartCaretBlink();
        if (owner) owner->NotifyTextInputBegin();
        return 1;
    }
    return 0;
}

// ---- Clipboard ----------------------------------------------------------------------------------------------------------

void ZTRichTextInput::MakeRichItems(SRichClipboardItems& out, const ZTRichString& selected, const ZTFont& font,
                                   const ZTRGBColor& color) {
    out = SRichClipboardItems();
    out.text = selected.GetText();
    // Kinds count from 1 and the item arrays from 0, hence the kind - 1. Kinds without runs keep
    // hasRuns false, and Copy then puts no format for them on the clipboard.
    for (int32_t kind = 1; kind <= SRichClipboardItems::kKinds; ++kind) {
        if (selected.CountRuns(kind) <= 0) continue;
        out.runs[kind - 1] = selected.GetRunList(kind);
        out.hasRuns[kind - 1] = true;
    }
    // The whole-text item describes the font and colour behind the character runs, so it is left
    // out when there are no such runs.
    if (!out.hasRuns[ZTRichString::kCharacterAttributes - 1]) return;
    SRichCharacterAttributes whole;
    whole.flags = uint16_t((font.GetStyle() & SRichCharacterAttributes::kStyleBits) | SRichCharacterAttributes::kColorSet);
    whole.red = uint16_t(color.GetRed16());
    whole.green = uint16_t(color.GetGreen16());
    whole.blue = uint16_t(color.GetBlue16());
    whole.size = font.GetSize();
    whole.scale = 0;
    // The name has to be set before the payload size is asked for, since its units are part of the
    // payload that Write fills.
    whole.SetFaceName(font.GetFaceName());
    uint8_t* bytes = out.wholeText.SetSize(whole.GetPayloadSize());
    whole.Write(bytes);
    out.hasWholeText = true;
}

// Returns true when there is text and at least one run list with content, all of them fitting that
// text. On false the text is empty and the font and colour are as the caller passed them, so Paste
// can go on to a plain paste.
bool ZTRichTextInput::ReadRichItems(const SRichClipboardItems& items, ZTRichString& text, ZTFont& font,
                                    ZTRGBColor& color) {
    text.Clear();
    if (items.text.GetLength() == 0) return false;
    text.SetText(items.text);
    bool any = false;
    for (int32_t kind = 1; kind <= SRichClipboardItems::kKinds; ++kind) {
        const ZTData& list = items.runs[kind - 1];
        if (!items.hasRuns[kind - 1] || !HoldsARun(list)) continue;
        // Lists come from other processes: one that does not fit the text makes the whole item unusable.
        if (!ZTRichString::CheckRunList(list, kind, text.GetLength())) {
            text.Clear();
            return false;
        }
        text.GetRunList(kind) = list;
        any = true;
    }
    if (!any) {
        text.Clear();
        return false;
    }
    // Without character runs the whole-text item is not looked at, and the caller's font and
    // colour stand.
    if (text.CountRuns(ZTRichString::kCharacterAttributes) == 0) return true;
    // A missing or oversized whole-text item does not fail the read; the runs are still used, with
    // the caller's font and colour behind them.
    if (items.hasWholeText && items.wholeText.GetSize() <= kWholeTextLimit) {
        SRichCharacterAttributes whole;
        whole.Read(items.wholeText.GetBytes(), items.wholeText.GetSize());
        // A size that is no size keeps the caller's.
        const double size = std::isfinite(whole.size) && whole.size > 0 ? whole.size : font.GetSize();
        font = ZTFont(whole.GetFaceName(), size, whole.flags & SRichCharacterAttributes::kStyleBits);
        if (whole.flags & SRichCharacterAttributes::kColorSet) color = ZTRGBColor(whole.red, whole.green, whole.blue);
    }
    return true;
}

bool ZTRichTextInput::ReadRichClipboard(ZTRichString& text, ZTFont& font, ZTRGBColor& color) {
    RegisterClipboardFormats();
    SRichClipboardItems items;
    GetClipboardText(items.text);
    // The run lists are positions within the plain text, so without text they mean nothing and are
    // not fetched.
    if (items.text.GetLength() == 0) {
        text.Clear();
        return false;
    }
    for (int32_t kind = 1; kind <= SRichClipboardItems::kKinds; ++kind) {
        const uint32_t format = RichClipboardFormats[kind].Get();
        if (!HasClipboardFormat(format)) continue;
        GetClipboardBytes(items.runs[kind - 1], format);
        items.hasRuns[kind - 1] = true;
    }
    const uint32_t wholeFormat = RichClipboardFormats[0].Get();
    if (HasClipboardFormat(wholeFormat)) {
        GetClipboardBytes(items.wholeText, wholeFormat);
        items.hasWholeText = true;
    }
    return ReadRichItems(items, text, font, color);
}

bool ZTRichTextInput::Copy() {
    // A password never reaches the clipboard, which every other program can read.
    if (m_selection.length <= 0 || m_kind == kPassword) return false;
    RegisterClipboardFormats();
    ZTRichString selected;
    selected.SetSubString(m_rich, m_selection);
    SRichClipboardItems items;
    MakeRichItems(items, selected, m_font, m_textColor);
    ZTFreeFormDataList list;
    // The plain text is put in first and is present even when no run list follows, so a program
    // that knows none of the rich formats can still paste it.
    list.push_back(std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>(items.text)));
    for (int32_t kind = 1; kind <= SRichClipboardItems::kKinds; ++kind) {
        if (!items.hasRuns[kind - 1]) continue;
        list.push_back(std::make_shared<ZTFreeFormData>(RichClipboardFormats[kind].Get(),
                                                        std::make_shared<ZTData>(items.runs[kind - 1])));
    }
    if (items.hasWholeText)
        list.push_back(std::make_shared<ZTFreeFormData>(RichClipboardFormats[0].Get(),
                                                        std::make_shared<ZTData>(items.wholeText)));
    SetClipboardContents(list);
    return true;
}

bool ZTRichTextInput::Paste() {
    // Read-only text takes nothing, and its owner is not offered the pasted objects either.
    if (IsReadOnly()) return false;
    ZTRichString text;
    ZTFont font(m_font);
    ZTRGBColor color = m_textColor;
    if (ReadRichClipboard(text, font, color)) {
        PrepareRichPaste(text, font, color);
        // Dropping refused objects can leave nothing, as when the clipboard held a single object.
        // The method then stops before the insertion, so the current selection is not replaced by
        // an empty string.
        if (text.GetLength() == 0) return false;
        InsertRichString(text);
        return true;
    }
    return ZTTextInput::Paste();
}

void ZTRichTextInput::PrepareRichPaste(ZTRichString& text, const ZTFont& font, const ZTRGBColor& color) {
    // Plain ruby gets numbers of its own, consecutive from the present tick.
    {
        ZTData& rubies = text.GetRunList(ZTRichString::kRuby);
        uint32_t number = uint32_t(GetTickMilliseconds());
        // Offsets are gathered in a walk of their own and the bytes are changed afterwards, so the
        // list is not written to while it is being walked.
        std::vector<int32_t> offsets;
        for (rich::RunWalk w(rubies); w.Valid(); w.Advance())
            if (w.Run().size >= 2 && rich::Get16(w.Payload()) == 0) offsets.push_back(w.Offset());
        if (!offsets.empty()) {
            uint8_t* bytes = rubies.GetWritableBytes();
            for (int32_t offset : offsets) {
                const int32_t size = rich::Get32(bytes + offset + 12);
                // The number sits at payload bytes 12 to 15, so a payload under 16 bytes is left
                // alone, though it still uses up a number. With a tick of 5000, three plain rubies
                // get 5000, 5001 and 5002.
                if (size >= 16) rich::Put32(bytes + offset + rich::kHead + 12, int32_t(number));
                ++number;
            }
        }
    }
    // Objects are the owner's: each is offered, last first, and one it does not keep goes with its unit.
    {
        ZTData& objects = text.GetRunList(ZTRichString::kInlineObject);
        ZTRichString::DropEmptyRuns(objects);
        struct Offer {
            SRange range;
            int32_t id;
            std::shared_ptr<ZTData> data;
        };
        // The offers are copied out before the first one is made, because removing a refused
        // object changes the very list being walked.
        std::vector<Offer> offers;
        for (rich::RunWalk w(objects); w.Valid(); w.Advance()) {
            const rich::Head& h = w.Run();
            const uint8_t* p = w.Payload();
            Offer offer{SRange{h.start, h.length}, 0, std::make_shared<ZTData>()};
            if (h.size >= SRichInlineObjectHead::kDataLengthOffset) offer.id = rich::Get32(p + 28);
            if (h.size >= SRichInlineObjectHead::kHeadSize) {
                const int32_t room = h.size - SRichInlineObjectHead::kHeadSize;
                // The stored length comes from the clipboard, so it is held to the bytes really
                // present: with 10 bytes after the head, a stored 50 gives 10 and a stored -1
                // gives 0.
                const int32_t length = std::clamp(rich::Get32(p + SRichInlineObjectHead::kDataLengthOffset), 0, room);
                offer.data = std::make_shared<ZTData>(p + SRichInlineObjectHead::kHeadSize, length);
            }
            offers.push_back(std::move(offer));
        }
        // Going from the last to the first keeps the remaining ranges valid: deleting the unit at
        // 8 does not move the one at 3, whereas the reverse order would.
        for (auto it = offers.rbegin(); it != offers.rend(); ++it) {
            ZTEvent event;
            ZTEncyclopedia& parameters = event.GetParameters();
            parameters.SetIntValue(RichTextParamEmbeddedId, it->id);
            parameters.SetValue(RichTextParamEmbeddedData, it->data);
            parameters.SetUnsignedValue(RichTextParamHandled, 0);
            uint32_t kept = 0;
            // An object stays only if an owner exists and sets the parameter to a value other than
            // 0. Without an owner every offered object is removed along with its text.
            if (AskOwner(RichTextEmbeddedData, event) && parameters.GetUIntValue(RichTextParamHandled, kept) && kept)
                continue;
            text.ClearInlineObjects(it->range);
            text.DeleteText(it->range);
        }
    }
    // Character attributes get their gaps filled from the font and colour the clipboard carries, sizes made relative to
    // this engine's font. Records are completed in their bytes, as reading and writing them would leave
    // them: flags at 0, colour at 2, size at 8, face name length at 24, units from 26.
    constexpr int32_t kHead = SRichCharacterAttributes::kHeadSize;
    const double mine = m_font.GetSize();
    const double theirs = font.GetSize();
    std::vector<uint8_t> face;
    {
        SRichCharacterAttributes cut;
        cut.SetFaceName(font.GetFaceName());
        // Two bytes per unit, which is why face.size() / 2 gives the unit count back further down.
        face.resize(size_t(2 * cut.faceNameLength));
        rich::PutUnits(face.data(), cut.faceName, cut.faceNameLength);
    }
    // Builds one full payload in out from a run's payload, which may be shorter than the head;
    // missing bytes become 0. A null pointer with size 0 gives the payload for text no run covers.
    auto complete = [&](const uint8_t* p, int32_t size, std::vector<uint8_t>& out) {
        // The stored name length is limited to the units that follow the head. With a 26-byte
        // head, a payload of 31 bytes claiming 4 units yields (31 - 26) / 2 = 2. A result of 0
        // takes the clipboard font's face instead.
        const int32_t units =
            size >= kHead ? std::min<int32_t>(rich::Get16(p + 24), std::clamp((size - kHead) / 2, 0,
                                                                              SRichCharacterAttributes::kMaxFaceName))
                          : 0;
        out.assign(size_t(kHead), 0);
        if (p) std::memcpy(out.data(), p, size_t(std::clamp(size, 0, kHead)));
        if (units > 0) {
            rich::Put16(out.data() + 24, uint16_t(units));
            out.insert(out.end(), p + kHead, p + kHead + 2 * units);
        } else {
            rich::Put16(out.data() + 24, uint16_t(face.size() / 2));
            out.insert(out.end(), face.begin(), face.end());
        }
        uint16_t flags = rich::Get16(out.data());
        if (!(flags & SRichCharacterAttributes::kColorSet)) {
            flags |= SRichCharacterAttributes::kColorSet;
            rich::Put16(out.data() + 2, uint16_t(color.GetRed16()));
            rich::Put16(out.data() + 4, uint16_t(color.GetGreen16()));
            rich::Put16(out.data() + 6, uint16_t(color.GetBlue16()));
        }
        double size8 = rich::GetDouble(out.data() + 8);
        // The size becomes a percentage of this engine's font. With 12 on the clipboard and 16
        // here, a gap gets 12 / 16 * 100 = 75, and a run at 150 percent gets 12 * 150 / 16 =
        // 112.5. A font size of 0 here would divide by zero, so 100 is used.
        if (mine == 0) size8 = 100;
        else if (flags & SRichCharacterAttributes::kSizeIsPercent) size8 = theirs * size8 / mine;
        else size8 = theirs / mine * 100;
        rich::Put16(out.data(), uint16_t(flags | SRichCharacterAttributes::kSizeIsPercent));
        rich::PutDouble(out.data() + 8, size8);
    };
    // The completed list is written in one pass, as setting each run and each gap in turn (joinable, equal
    // neighbours joined) would leave it.
    const ZTData runs = text.GetRunList(ZTRichString::kCharacterAttributes);
    // Taken after the objects were dealt with, since each refused one has shortened the text and
    // shifted the runs behind it.
    const int32_t n = text.GetLength();
    ZTData completed;
    // The last head is remembered as an offset, not a pointer, because appending may move the
    // buffer. It is -1 until the first run is written.
    int32_t last = -1;
    int32_t at = 0;
    auto append = [&](int32_t start, int32_t length, const std::vector<uint8_t>& payload) {
        if (last >= 0) {
            uint8_t* b = completed.GetWritableBytes() + last;
            const rich::Head h{rich::Get32(b), rich::Get32(b + 4), rich::Get32(b + 8), rich::Get32(b + 12)};
            // A run that starts where the last one ends and has the same payload bytes just
            // lengthens it: {0, 3} followed by an equal {3, 2} becomes {0, 5}.
            if (h.End() == start && h.size == int32_t(payload.size()) &&
                std::memcmp(b + rich::kHead, payload.data(), payload.size()) == 0) {
                rich::Put32(b + 4, h.length + length);
                return;
            }
        }
        uint8_t head[rich::kHead];
        rich::Put32(head, start);
        rich::Put32(head + 4, length);
        rich::Put32(head + 8, 1);
        rich::Put32(head + 12, int32_t(payload.size()));
        last = completed.GetSize();
        completed.Append(head, rich::kHead);
        completed.Append(payload.data(), int32_t(payload.size()));
    };
    std::vector<uint8_t> gap, payload;
    complete(nullptr, 0, gap);
    for (rich::RunWalk w(runs); w.Valid(); w.Advance()) {
        const rich::Head& h = w.Run();
        // Skips runs that are empty, begin before the part already written or pass the end of the
        // text. Since at does not move, their stretch is covered by the next gap or run. For 10
        // units and a run at {2, 3}, the result is gap {0, 2}, the run, and gap {5, 5}.
        if (h.length <= 0 || h.start < at || h.End() > n) continue;
        if (h.start > at) append(at, h.start - at, gap);
        complete(w.Payload(), h.size, payload);
        append(h.start, h.length, payload);
        at = int32_t(h.End());
    }
    if (n > at) append(at, n - at, gap);
    text.GetRunList(ZTRichString::kCharacterAttributes) = completed;
}

int32_t ZTRichTextInput::InsertRichString(const ZTRichString& text) {
    if (IsReadOnly()) return 1;
    // Comes before the length check and before the selection is copied, as ending a composition
    // may change both text and selection.
    CommitCompositionBeforeEdit();
    if (!FitsMaxLength(m_selection, text.GetText())) return 0;
    // Scroll position and line count are noted before the edit; the choice of what to redraw at
    // the end compares against them.
    const SPoint scroll = m_scroll;
    const int32_t lines = m_lineCount;
    // Created after the last early return and before the text changes, so a refused insertion
    // makes no record and the record can capture the state being replaced.
    ZTTextUndo* record = CreateUndoRecord();
    const SRange s = m_selection;
    if (s.length > 0) m_rich.ReplaceWithRichString(s, text);
    else m_rich.InsertRichString(s.start, text);
    EnforceMaxLength();
    Relayout();
    NotifyTextChanged();
    SetSelection(SRange{s.start + text.GetLength(), 0});
    m_anchor = m_selection.start;
    ScrollToCaret();
    NotifySelectionChanged();
    EndTyping();
    AddUndo(record);
    ClearRedo();
    // If neither the line count nor the scroll position changed, redrawing the inserted text plus
    // one unit is enough: 4 units inserted at 10 invalidate {10, 5}. Otherwise other lines may
    // have moved and everything is redrawn.
    if (lines == m_lineCount && scroll == m_scroll) InvalidateRange(SRange{s.start, text.GetLength() + 1});
    else InvalidateAll();
    return 1;
}

// ---- Faces -------------------------------------------------------------------------------------------------------------

void ZTRichTextInput::SetMixedFontInfoByFace(SRange range) {
    // Without a font list there is no default face to give.
    try {
        const std::shared_ptr<ZTString> face = GetDefaultFaceName();
        if (!face || face->GetLength() == 0) return;
        SMissingGlyphContext context;
        // Passes the engine's own face along as the base, next to the default face that stands in
        // for missing glyphs.
        context.useBaseFace = 1;
        context.baseFaceName = m_font.GetFaceName();
        m_rich.ReplaceMissingGlyphFaces(range, *face, context);
    } catch (const ZTException&) {
    }
}

} // namespace Zantor
