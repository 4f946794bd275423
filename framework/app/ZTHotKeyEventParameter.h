#pragma once
// The payload of the view-collection queries of keyboard navigation: a shared list of views.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTView;

extern ZTIdentifier CollectKeyViewsEvent;
extern ZTIdentifier FindKeyViewsEvent;
extern ZTIdentifier FocusArrivedByKeyboardEvent;
// The query for the views that take part in access-key navigation.
extern ZTIdentifier AccessKeyQueryEvent;
extern ZTIdentifier HotKeyEventKey;

using ZTViewList = std::vector<std::shared_ptr<ZTView>>;

struct SHotKeyEventParameter {
    std::shared_ptr<ZTViewList> views;
};

class ZTHotKeyEventParameter : public ZTEventParameter<ZTHotKeyEventParameter, SHotKeyEventParameter> {
public:
    using SHotKeyEventParameter = Zantor::SHotKeyEventParameter;

    ZTHotKeyEventParameter();
    explicit ZTHotKeyEventParameter(uint32_t kind);
    explicit ZTHotKeyEventParameter(const ZTEvent& event);
    ~ZTHotKeyEventParameter() override;

    static uint32_t GetKey();
    static bool IsHotKeyEvent(uint32_t kind);
    static bool IsHotKeyEventKind(uint32_t kind) { return IsHotKeyEvent(kind); }
    static bool ServesKind(uint32_t kind) { return IsHotKeyEventKind(kind); }

    // Resets only the kind: the list held stays unless the event carries one.
    void ReadFrom(const ZTEvent& event);

    // Empties out, then appends the stored entries.
    void GetViews(ZTViewList& out) const;
    // A new shared copy: a payload written before keeps the list it had.
    void SetViews(const ZTViewList& views);
};

} // namespace Zantor
