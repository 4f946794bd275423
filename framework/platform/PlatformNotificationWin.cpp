#include "framework/platform/DragDropWin.h"
#include "framework/platform/PlatformNotificationWin.h"

#include "framework/foundation/ZTTimeSecond.h"

namespace Zantor::Legacy {

namespace {

int ReadWord(const SPlatformNotification* n, int i, int32_t* out) {
    if (!n) return 0;
    if (out) *out = n->Word(i);
    return 1;
}

int ReadReal(const SPlatformNotification* n, int i, double* out) {
    if (!n) return 0;
    if (out) *out = n->Real(i);
    return 1;
}

int ReadRect(const SPlatformNotification* n, int i, SRect* out) {
    if (!n) return 0;
    if (out) *out = SRect{n->Word(i), n->Word(i + 1), n->Word(i + 2), n->Word(i + 3)};
    return 1;
}

void WriteRect(SPlatformNotification* n, int i, const SRect& r) {
    n->SetWord(i, r.left);
    n->SetWord(i + 1, r.top);
    n->SetWord(i + 2, r.right);
    n->SetWord(i + 3, r.bottom);
}

bool KindIn(const SPlatformNotification* n, int32_t first, int32_t last) {
    return n && n->Word(0) >= first && n->Word(0) <= last;
}

// Pan and zoom give the low word of their argument as an unsigned count.
int ReadUnsignedWord(const SPlatformNotification* n, int32_t first, int32_t last, int i, double* out) {
    if (!KindIn(n, first, last)) return 0;
    if (out) *out = static_cast<double>(static_cast<uint32_t>(n->Word(i)));
    return 1;
}

// Windows' rule from a rotate argument to radians, given in degrees.
int ReadRotation(const SPlatformNotification* n, int i, double* out) {
    if (!KindIn(n, 10, 12)) return 0;
    const double v = static_cast<double>(static_cast<uint64_t>(n->Word64(i)));
    if (out) *out = (v / 65535.0 * 4.0 * 3.14159265 - 6.2831853) * 57.29577951308232;
    return 1;
}

} // namespace

int GetNotificationValue1(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 0, out); }
int GetNotificationValue2(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 1, out); }

int SetNotificationValue2(SPlatformNotification* n, int32_t value) {
    if (!n) return 0;
    n->SetWord(1, value);
    return 1;
}

int SetNotificationKind(SPlatformNotification* n, int32_t kind) {
    if (!n) return 0;
    n->SetWord(0, kind);
    return 1;
}

int GetWord2(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 2, out); }

int GetScaleAnswer(const SPlatformNotification*, double* out) {
    if (out) *out = 1.0;
    return 0;
}

int GetPointAsReals(const SPlatformNotification* n, double* x, double* y) {
    if (!n) return 0;
    if (x) *x = n->Word(1);
    if (y) *y = n->Word(2);
    return 1;
}

int GetWord3(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 3, out); }
int GetWord4(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 4, out); }
int GetWord6(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 6, out); }
int GetWord7(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 7, out); }
int GetReal8(const SPlatformNotification* n, double* out) { return ReadReal(n, 8, out); }
int GetReal10(const SPlatformNotification* n, double* out) { return ReadReal(n, 10, out); }
int GetReal12(const SPlatformNotification* n, double* out) { return ReadReal(n, 12, out); }
int GetReal16(const SPlatformNotification* n, double* out) { return ReadReal(n, 16, out); }
int GetReal30(const SPlatformNotification* n, double* out) { return ReadReal(n, 30, out); }
int GetWord14(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 14, out); }
int GetWord15(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 15, out); }
int GetWord20(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 20, out); }
int GetWord21(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 21, out); }
int GetWord22(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 22, out); }
int GetWord23(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 23, out); }
int GetWord24(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, 24, out); }

int GetTime18(const SPlatformNotification* n, int64_t* out) {
    if (!n) return 0;
    if (out) *out = n->Word64(18);
    return 1;
}

int GetRealPoint26(const SPlatformNotification* n, double* x, double* y) {
    if (!n) return 0;
    if (x) *x = n->Real(26);
    if (y) *y = n->Real(28);
    return 1;
}

int SetWord32(SPlatformNotification* n, int32_t value) {
    if (!n) return 0;
    n->SetWord(32, value);
    return 1;
}

int SetWord6(SPlatformNotification* n, int32_t value) {
    if (!n) return 0;
    n->SetWord(6, value);
    return 1;
}

int GetHitPoint(const SPlatformNotification* n, int32_t* x, int32_t* y) {
    if (!n) return 0;
    if (x) *x = n->Word(1);
    if (y) *y = n->Word(2);
    return 1;
}

int SetHitAnswer(SPlatformNotification* n, int32_t hitCode) {
    if (!n) return 0;
    n->SetWord(4, hitCode);
    return 1;
}

int GetSizingEdge(const SPlatformNotification* n, int32_t* out) {
    if (!KindIn(n, 3, 3)) return 0;
    return ReadWord(n, kMoveEdge, out);
}

int GetMoveRect(const SPlatformNotification* n, SRect* out) {
    if (!n || (n->Word(0) != 1 && n->Word(0) != 3)) return 0;
    return ReadRect(n, kMoveRect, out);
}

int SetMoveRect(SPlatformNotification* n, const SRect& rect) {
    if (!n || (n->Word(0) != 1 && n->Word(0) != 3)) return 0;
    if (rect.left != n->Word(kMoveRect) || rect.top != n->Word(kMoveRect + 1) || rect.right != n->Word(kMoveRect + 2) ||
        rect.bottom != n->Word(kMoveRect + 3)) {
        WriteRect(n, kMoveRect, rect);
        n->SetWord(kMoveChanged, 1);
    }
    return 1;
}

int GetSize(const SPlatformNotification* n, int32_t* width, int32_t* height) {
    if (!n) return 0;
    if (width) *width = n->Word(kMoveWidth);
    if (height) *height = n->Word(kMoveHeight);
    return 1;
}

int GetUpdateRect(const SPlatformNotification* n, SRect* out) { return ReadRect(n, 3, out); }

int GetDrawWord18(const SPlatformNotification* n, int32_t* out) {
    if (out) *out = 0;
    if (!KindIn(n, 2, 2)) return 0;
    return ReadWord(n, 18, out);
}

int GetTickTime(const SPlatformNotification* n, ZTTimeSecond* out) {
    if (!n) return 0;
    if (out) out->SetMilliseconds(n->Word64(2));
    return 1;
}

int GetTooltipId(const SPlatformNotification* n, int64_t* out) {
    if (!n) return 0;
    if (out) *out = n->Word64(2);
    return 1;
}

int GetTooltipPoint(const SPlatformNotification* n, double* x, double* y) {
    if (!n) return 0;
    if (x) *x = n->Real(4);
    if (y) *y = n->Real(6);
    return 1;
}

int SetTooltipText(SPlatformNotification* n, const ZTString& text) {
    if (!n) return 0;
    n->tooltipText = std::make_shared<ZTString>(text);
    return 1;
}

int GetText(const SPlatformNotification* n, ZTString* out) {
    if (!n) return 0;
    if (out) *out = n->text;
    return 1;
}

int SetText(SPlatformNotification* n, const ZTString& text) {
    if (!n) return 0;
    n->text = text;
    return 1;
}

int GetSecondText(const SPlatformNotification* n, ZTString* out) {
    if (!n) return 0;
    if (out) *out = n->secondText;
    return 1;
}

int SetSecondText(SPlatformNotification* n, const ZTString& text) {
    if (!n) return 0;
    n->secondText = text;
    return 1;
}

int GetFont(const SPlatformNotification* n, ZTFont* out) {
    if (!n) return 0;
    if (out) *out = n->font;
    return 1;
}

int SetFont(SPlatformNotification* n, const ZTFont& font) {
    if (!n) return 0;
    n->font = font;
    return 1;
}

int GetRange(const SPlatformNotification* n, int32_t* start, int32_t* length) {
    if (!n) return 0;
    if (start) *start = n->Word(kImeRange);
    if (length) *length = n->Word(kImeRange + 1);
    return 1;
}

int SetRange(SPlatformNotification* n, int32_t start, int32_t length) {
    if (!n) return 0;
    n->SetWord(kImeRange, start);
    n->SetWord(kImeRange + 1, length);
    return 1;
}

int GetRect(const SPlatformNotification* n, SRect* out) { return ReadRect(n, kImeRect, out); }

int SetRect(SPlatformNotification* n, const SRect& rect) {
    if (!n) return 0;
    WriteRect(n, kImeRect, rect);
    return 1;
}

int GetWords38(const SPlatformNotification* n, int32_t* first, int32_t* second) {
    if (!n) return 0;
    if (first) *first = n->Word(38);
    if (second) *second = n->Word(39);
    return 1;
}

int SetGestureHandled(SPlatformNotification* n, int32_t handled) {
    if (!n) return 0;
    n->SetWord(kGestureHandled, handled);
    return 1;
}

int GetGesturePoint(const SPlatformNotification* n, int32_t* x, int32_t* y) {
    if (!n) return 0;
    if (x) *x = n->Word(kGesturePoint);
    if (y) *y = n->Word(kGesturePoint + 1);
    return 1;
}

int GetGestureZero(const SPlatformNotification* n, int64_t* out) {
    if (!n) return 0;
    if (out) *out = 0;
    return 1;
}

int GetPanBegin(const SPlatformNotification* n, double* out) {
    return ReadUnsignedWord(n, 4, 6, kGestureBeginArgument, out);
}
int GetPan(const SPlatformNotification* n, double* out) { return ReadUnsignedWord(n, 4, 6, kGestureArgument, out); }
int GetZoomBegin(const SPlatformNotification* n, double* out) {
    return ReadUnsignedWord(n, 7, 9, kGestureBeginArgument, out);
}
int GetZoom(const SPlatformNotification* n, double* out) { return ReadUnsignedWord(n, 7, 9, kGestureArgument, out); }
int GetRotateBegin(const SPlatformNotification* n, double* out) { return ReadRotation(n, kGestureBeginArgument, out); }
int GetRotate(const SPlatformNotification* n, double* out) { return ReadRotation(n, kGestureArgument, out); }

int GetGestureModifiers(const SPlatformNotification* n, int32_t* out) { return ReadWord(n, kGestureModifiers, out); }

int HasDragKind(const SPlatformNotification* n, uint32_t kind, bool* out) {
    if (!n) return 0;
    const bool has = DataObjectHasKind(static_cast<IDataObject*>(n->object), kind);
    if (out) *out = has;
    return 1;
}

int GetDragData(const SPlatformNotification* n, uint32_t kind, ZTData* out) {
    if (!n) return 0;
    if (out) GetDataObjectData(static_cast<IDataObject*>(n->object), *out, kind);
    return 1;
}

} // namespace Zantor::Legacy
