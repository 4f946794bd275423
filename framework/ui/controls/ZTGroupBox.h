#pragma once
// An etched frame with an optional title around a group of sibling controls, or, in its line style, one
// etched line with the title on it. It takes no input: it never takes the focus and the pointer never
// finds it nor anything inside it.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

extern ZTIdentifier kPropertyGroupBoxTitle;
// 1 automatic (a line when the box is less than twice as high as its title), 2 frame, 3 line.
extern ZTIdentifier kPropertyGroupBoxStyle;

class ZTGroupBox : public ZTView {
public:
    ZTGroupBox();
    ~ZTGroupBox() override;

    static std::shared_ptr<ZTGroupBox> Create();
    static const char* GetClassName() noexcept { return "ZTGroupBox"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;

    // By shared pointer, on any view.
    static void SetTitle(const std::shared_ptr<ZTView>& view, const ZTString& title);
    static void GetTitle(const std::shared_ptr<ZTView>& view, ZTString& out);
    static void SetFrameStyle(const std::shared_ptr<ZTView>& view, int64_t style);
    // 1 when absent.
    static void GetFrameStyle(const std::shared_ptr<ZTView>& view, int64_t& out);
};

} // namespace Zantor
