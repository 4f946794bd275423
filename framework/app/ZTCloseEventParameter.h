#pragma once
// The payload with which a window, view or model asks its handlers whether it may close, and tells them
// that it closed.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTModel;
class ZTView;
class ZTWindow;

extern ZTIdentifier CloseRequestEvent;
extern ZTIdentifier ClosedEvent;
extern ZTIdentifier CloseEventKey;

struct SCloseEventParameter {
    int32_t permission = 1;  // a handler of the close request sets 0 to keep the object open
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTView> view;
    std::shared_ptr<ZTModel> model;
};

class ZTCloseEventParameter : public ZTEventParameter<ZTCloseEventParameter, SCloseEventParameter> {
public:
    using SCloseEventParameter = Zantor::SCloseEventParameter;

    ZTCloseEventParameter();
    explicit ZTCloseEventParameter(uint32_t kind);
    explicit ZTCloseEventParameter(const ZTEvent& event);
    ~ZTCloseEventParameter() override;

    static uint32_t GetKey();
    static bool IsCloseEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsCloseEventKind(kind); }

    int32_t GetPermission() const noexcept { return m_record.permission; }
    void SetPermission(int32_t v) noexcept { m_record.permission = v; }
    const std::shared_ptr<ZTWindow>& GetWindow() const noexcept { return m_record.window; }
    void SetWindow(const std::shared_ptr<ZTWindow>& v) { m_record.window = v; }
    const std::shared_ptr<ZTView>& GetView() const noexcept { return m_record.view; }
    void SetView(const std::shared_ptr<ZTView>& v) { m_record.view = v; }
    const std::shared_ptr<ZTModel>& GetModel() const noexcept { return m_record.model; }
    void SetModel(const std::shared_ptr<ZTModel>& v) { m_record.model = v; }
};

} // namespace Zantor
