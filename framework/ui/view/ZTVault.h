#pragma once
// The property store of views, windows, controllers and models: values of any type under identifier ids,
// with three optional hooks that let the owner handle setting, reading and erasing itself. The owners'
// base operations call the Direct forms; a Set, Get or Erase call made inside a hook would recurse.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTEncyclopedia.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTGraphicContext;
class ZTMenu;
class ZTPiece;
class ZTView;
class ZTWindow;

using ZTStringListPtr = std::shared_ptr<std::vector<std::shared_ptr<ZTString>>>;
using ZTConstStringListPtr = std::shared_ptr<std::vector<std::shared_ptr<const ZTString>>>;

class ZTVault {
public:
    using SetHook = std::function<void(uint32_t, std::any&)>;
    using GetHook = std::function<const std::any&(uint32_t)>;
    using EraseHook = std::function<void(uint32_t)>;

    ZTVault();
    // Hooks calling the owner's three member operations.
    template <class Owner>
    ZTVault(Owner* owner, void (Owner::*set)(uint32_t, std::any&), const std::any& (Owner::*get)(uint32_t),
            void (Owner::*erase)(uint32_t)) {
        SetHooks([owner, set](uint32_t id, std::any& value) { (owner->*set)(id, value); },
                 [owner, get](uint32_t id) -> const std::any& { return (owner->*get)(id); },
                 [owner, erase](uint32_t id) { (owner->*erase)(id); });
    }
    ZTVault(const ZTVault&) = delete;
    ZTVault& operator=(const ZTVault&) = delete;
    virtual ~ZTVault();

    // A shared window stored in a parameter dictionary; 1 if such a value is present.
    static int GetWindowValue(const ZTEncyclopedia& parameters, uint32_t id, std::shared_ptr<ZTWindow>& out);

    // An empty function removes that hook.
    void SetHooks(SetHook set, GetHook get, EraseHook erase);
    void ClearHooks() { SetHooks(nullptr, nullptr, nullptr); }

    // After a direct store the caller's value holds the previous one (empty when there was none).
    void Set(uint32_t id, std::any& value);
    // Missing ids yield an empty value.
    const std::any& Get(uint32_t id);
    void Erase(uint32_t id);

    void SetDirect(uint32_t id, std::any& value);
    const std::any& GetDirect(uint32_t id) const;
    void EraseDirect(uint32_t id);

    void SetUIntValue(uint32_t id, const uint32_t& value) { SetTyped(id, value); }
    void SetStringValue(uint32_t id, const ZTString& value) { SetTyped(id, value); }
    void SetStringListValue(uint32_t id, const ZTStringListPtr& value) { SetTyped(id, value); }
    void SetConstStringListValue(uint32_t id, const ZTConstStringListPtr& value) { SetTyped(id, value); }

    // 1 with out set when the id holds exactly that type; otherwise 0 and out untouched.
    int GetUIntValue(uint32_t id, uint32_t& out) { return GetTyped(id, out); }
    int GetIntValue(uint32_t id, int32_t& out) { return GetTyped(id, out); }
    int GetStringValue(uint32_t id, ZTString& out) { return GetTyped(id, out); }
    int GetStringListValue(uint32_t id, ZTStringListPtr& out) { return GetTyped(id, out); }
    int GetConstStringListValue(uint32_t id, ZTConstStringListPtr& out) { return GetTyped(id, out); }
    int GetViewReferenceValue(uint32_t id, std::weak_ptr<ZTView>& out) { return GetTyped(id, out); }
    void SetViewRefValue(uint32_t id, const std::shared_ptr<ZTView>& value) { SetTyped(id, value); }
    int GetViewRefValue(uint32_t id, std::shared_ptr<ZTView>& out) { return GetTyped(id, out); }
    void SetGraphicContextValue(uint32_t id, const std::shared_ptr<ZTGraphicContext>& value) { SetTyped(id, value); }
    int GetGraphicContextValue(uint32_t id, std::shared_ptr<ZTGraphicContext>& out) { return GetTyped(id, out); }
    void SetMenuValue(uint32_t id, const std::shared_ptr<ZTMenu>& value) { SetTyped(id, value); }
    int GetMenuValue(uint32_t id, std::shared_ptr<ZTMenu>& out) { return GetTyped(id, out); }
    void SetShortcutValue(uint32_t id, const std::shared_ptr<ZTCommandShortcut>& value) { SetTyped(id, value); }
    int GetShortcutValue(uint32_t id, std::shared_ptr<ZTCommandShortcut>& out) { return GetTyped(id, out); }

    void SetInt64Value(uint32_t id, const int64_t& value) { SetTyped(id, value); }
    void SetDoubleValue(uint32_t id, const double& value) { SetTyped(id, value); }
    void SetRectValue(uint32_t id, const SRect& value) { SetTyped(id, value); }
    void SetRGBColorValue(uint32_t id, const ZTRGBColor& value) { SetTyped(id, value); }
    void SetCMYKColorValue(uint32_t id, const ZTCMYKColor& value) { SetTyped(id, value); }
    void SetHSVColorValue(uint32_t id, const ZTHSVColor& value) { SetTyped(id, value); }
    void SetPieceValue(uint32_t id, const ZTPiece& value);

    int GetInt64Value(uint32_t id, int64_t& out) { return GetTyped(id, out); }
    int GetDoubleValue(uint32_t id, double& out) { return GetTyped(id, out); }
    int GetRectValue(uint32_t id, SRect& out) { return GetTyped(id, out); }
    int GetRGBColorValue(uint32_t id, ZTRGBColor& out) { return GetTyped(id, out); }
    int GetCMYKColorValue(uint32_t id, ZTCMYKColor& out) { return GetTyped(id, out); }
    int GetHSVColorValue(uint32_t id, ZTHSVColor& out) { return GetTyped(id, out); }
    int GetPieceValue(uint32_t id, ZTPiece& out);

    // Compare, then store: 1 when it stored, 0 when the same-typed value already matched.
    int UpdateRGBColorValue(uint32_t id, const ZTRGBColor& value) { return UpdateTyped(id, value); }
    int UpdateCMYKColorValue(uint32_t id, const ZTCMYKColor& value) { return UpdateTyped(id, value); }
    int UpdateHSVColorValue(uint32_t id, const ZTHSVColor& value) { return UpdateTyped(id, value); }
    int UpdateStringValue(uint32_t id, const ZTString& value) { return UpdateTyped(id, value); }

    void SetUInt(uint32_t id, uint32_t value) { SetUIntValue(id, value); }
    // Like GetUIntValue, but out becomes 0 when nothing is read.
    int GetUIntOrZero(uint32_t id, uint32_t& out);
    // Stores only when the truth of the value differs from the stored one (or nothing is stored); 1 when
    // it stored.
    int SetFlagIfChanged(uint32_t id, uint32_t value);

    template <class T>
    void SetTyped(uint32_t id, const T& value) {
        std::any boxed(value);
        Set(id, boxed);
    }
    template <class T>
    int GetTyped(uint32_t id, T& out) {
        const T* stored = std::any_cast<T>(&Get(id));
        if (!stored) return 0;
        out = *stored;
        return 1;
    }
    template <class T>
    int UpdateTyped(uint32_t id, const T& value) {
        const T* stored = std::any_cast<T>(&Get(id));
        if (stored && SameValue(*stored, value)) return 0;
        SetTyped(id, value);
        return 1;
    }

private:
    template <class T>
    static bool SameValue(const T& a, const T& b) { return a == b; }
    static bool SameValue(const ZTString& a, const ZTString& b) { return ZTString::IsEqual(a, b); }

    ZTEncyclopedia m_dictionary;
    SetHook m_set;
    GetHook m_get;
    EraseHook m_erase;
};

} // namespace Zantor
