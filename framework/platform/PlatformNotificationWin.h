#pragma once
// Accessors through which the framework window reads and answers a platform notification. Each answers
// 0 for a null notification (and, where a kind is named, for another kind, leaving the out value alone),
// otherwise 1.
#include <cstdint>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/SPlatformNotification.h"

namespace Zantor {
class ZTTimeSecond;
class ZTData;
} // namespace Zantor

namespace Zantor::Legacy {

// General.
int GetNotificationValue1(const SPlatformNotification* n, int32_t* out);
int GetNotificationValue2(const SPlatformNotification* n, int32_t* out);
int SetNotificationValue2(SPlatformNotification* n, int32_t value);
int SetNotificationKind(SPlatformNotification* n, int32_t kind);
int GetWord2(const SPlatformNotification* n, int32_t* out);
// The scale-query family carries no data: always 0, with 1.0 written out.
int GetScaleAnswer(const SPlatformNotification* n, double* out);

// Mouse and the families sharing its first words.
int GetPointAsReals(const SPlatformNotification* n, double* x, double* y);
int GetWord3(const SPlatformNotification* n, int32_t* out);
int GetWord4(const SPlatformNotification* n, int32_t* out);
int GetWord6(const SPlatformNotification* n, int32_t* out);
int GetWord7(const SPlatformNotification* n, int32_t* out);
int GetReal8(const SPlatformNotification* n, double* out);
int GetReal10(const SPlatformNotification* n, double* out);
int GetReal12(const SPlatformNotification* n, double* out);
int GetReal16(const SPlatformNotification* n, double* out);
int GetReal30(const SPlatformNotification* n, double* out);
int GetWord14(const SPlatformNotification* n, int32_t* out);
int GetWord15(const SPlatformNotification* n, int32_t* out);
int GetWord20(const SPlatformNotification* n, int32_t* out);
int GetWord21(const SPlatformNotification* n, int32_t* out);
int GetWord22(const SPlatformNotification* n, int32_t* out);
int GetWord23(const SPlatformNotification* n, int32_t* out);
int GetWord24(const SPlatformNotification* n, int32_t* out);
int GetTime18(const SPlatformNotification* n, int64_t* out);
int GetRealPoint26(const SPlatformNotification* n, double* x, double* y);
int SetWord32(SPlatformNotification* n, int32_t value);
int SetWord6(SPlatformNotification* n, int32_t value);

// Hit test.
int GetHitPoint(const SPlatformNotification* n, int32_t* x, int32_t* y);
int SetHitAnswer(SPlatformNotification* n, int32_t hitCode);

// Move and size.
int GetSizingEdge(const SPlatformNotification* n, int32_t* out);
int GetMoveRect(const SPlatformNotification* n, SRect* out);
int SetMoveRect(SPlatformNotification* n, const SRect& rect);
int GetSize(const SPlatformNotification* n, int32_t* width, int32_t* height);

// Draw.
int GetUpdateRect(const SPlatformNotification* n, SRect* out);
int GetDrawWord18(const SPlatformNotification* n, int32_t* out);

// Timer.
int GetTickTime(const SPlatformNotification* n, ZTTimeSecond* out);

// Tooltip text.
int GetTooltipId(const SPlatformNotification* n, int64_t* out);
int GetTooltipPoint(const SPlatformNotification* n, double* x, double* y);
int SetTooltipText(SPlatformNotification* n, const ZTString& text);

// Board message and input method.
int GetText(const SPlatformNotification* n, ZTString* out);
int SetText(SPlatformNotification* n, const ZTString& text);
int GetSecondText(const SPlatformNotification* n, ZTString* out);
int SetSecondText(SPlatformNotification* n, const ZTString& text);
int GetFont(const SPlatformNotification* n, ZTFont* out);
int SetFont(SPlatformNotification* n, const ZTFont& font);
int GetRange(const SPlatformNotification* n, int32_t* start, int32_t* length);
int SetRange(SPlatformNotification* n, int32_t start, int32_t length);
int GetRect(const SPlatformNotification* n, SRect* out);
int SetRect(SPlatformNotification* n, const SRect& rect);
int GetWords38(const SPlatformNotification* n, int32_t* first, int32_t* second);

// Drop target: whether the drag's data object offers a kind, and a private kind's bytes.
int HasDragKind(const SPlatformNotification* n, uint32_t kind, bool* out);
int GetDragData(const SPlatformNotification* n, uint32_t kind, ZTData* out);

// Gesture.
int SetGestureHandled(SPlatformNotification* n, int32_t handled);
int GetGesturePoint(const SPlatformNotification* n, int32_t* x, int32_t* y);
int GetGestureZero(const SPlatformNotification* n, int64_t* out);
int GetPanBegin(const SPlatformNotification* n, double* out);
int GetPan(const SPlatformNotification* n, double* out);
int GetZoomBegin(const SPlatformNotification* n, double* out);
int GetZoom(const SPlatformNotification* n, double* out);
int GetRotateBegin(const SPlatformNotification* n, double* out);
int GetRotate(const SPlatformNotification* n, double* out);
int GetGestureModifiers(const SPlatformNotification* n, int32_t* out);

} // namespace Zantor::Legacy
