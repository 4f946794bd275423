#include "framework/platform/PlatformWindowImeWin.h"

#include "framework/platform/SPlatformNotification.h"
#include "win32compat/imm/Imm.h"

namespace Zantor::Legacy {

namespace {

// Runs fn with the window's input context, released afterwards; false without one.
template <class Fn>
bool WithContext(const SPlatformWindow* record, Fn fn) {
    if (!record || !record->handle) return false;
    HIMC context = ImmGetContext(record->handle);
    if (!context) return false;
    bool result = fn(context);
    ImmReleaseContext(record->handle, context);
    return result;
}

} // namespace

void SetInputMethodOpen(SPlatformWindow* record, bool open) {
    WithContext(record, [&](HIMC context) { return ImmSetOpenStatus(context, open ? TRUE : FALSE) != FALSE; });
}

bool IsInputMethodOpen(const SPlatformWindow* record) {
    return WithContext(record, [](HIMC context) { return ImmGetOpenStatus(context) != FALSE; });
}

void SetNativeInputMode(SPlatformWindow* record) {
    WithContext(record, [](HIMC context) {
        if (!ImmGetOpenStatus(context)) return false;
        DWORD conversion = 0, sentence = 0;
        if (!ImmGetConversionStatus(context, &conversion, &sentence)) return false;
        conversion = (conversion | IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE) & ~DWORD(IME_CMODE_KATAKANA);
        return ImmSetConversionStatus(context, conversion, sentence) != FALSE;
    });
}

void CompleteComposition(SPlatformWindow* record) {
    if (!record || !record->handle || !record->callbacks.inputMethod) return;
    SPlatformNotification question;
    question.SetWord(0, 6);  // is a composition open in the view
    record->callbacks.inputMethod(record, &question);
    if (!question.Word(1)) return;
    WithContext(record, [](HIMC context) { return ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0) != FALSE; });
}

} // namespace Zantor::Legacy
