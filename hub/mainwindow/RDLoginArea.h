#pragma once
// The login bar across the top of the main window. First-run form: the bar draws its background only.
#include <cstdint>
#include <memory>

#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

class RDLoginAreaModel : public ZTModel {};

class RDLoginAreaView : public ZTView {
public:
    static std::shared_ptr<RDLoginAreaView> Create();
    void SetModel(const std::shared_ptr<RDLoginAreaModel>& model) { m_model = model; }
    // The bounds in colour 5, then the children.
    uint32_t Draw(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDLoginAreaView"); }

private:
    std::shared_ptr<RDLoginAreaModel> m_model;
};

class RDLoginAreaController : public ZTControllerT<RDLoginAreaModel, ZTController> {
public:
    std::shared_ptr<ZTView> CreateView() override { return RDLoginAreaView::Create(); }
    // The tabs of pages 4 and 5 are marked.
    void MarkPage(int32_t page) { m_markedPage = page == 4 || page == 5 ? page : 0; }
    void Refresh(int32_t /*fromStoredState*/) {}
    int32_t GetMarkedPage() const noexcept { return m_markedPage; }

private:
    int32_t m_markedPage = 0;
};

std::shared_ptr<RDLoginAreaModel> CreateLoginAreaModel();
std::shared_ptr<RDLoginAreaController> CreateLoginAreaController();

} // namespace Zantor::Rhodane
