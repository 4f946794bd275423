// The anchor of the hub's start-up benchmark: a program of the framework with one empty main window,
// started and closed as the hub is.
#include "framework/app/ZTApplicationStartEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/ui/app/ZTApplication.h"
#include "framework/ui/window/ZTWindow.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

class EmptyApplication : public ZTApplication {
public:
    EmptyApplication() : ZTApplication(ZTString(u"{7D1F3A52-0C6E-4B98-A4E1-93B2C5D8F016}"), 1, nullptr) {}
    uint32_t HandleEvent(ZTEvent& event) override {
        if (event.GetKind() == ApplicationStartEvent) {
            m_main = ZTWindow::Create(SWindowDescription{1, 0x76, kWindowKindMain, 0});
            m_main->SetFrame(SRect{40, 40, 1064, 808});
            m_main->Show(true);
            return 1;
        }
        return ZTApplication::HandleEvent(event);
    }

private:
    std::shared_ptr<ZTWindow> m_main;
};

} // namespace

int main() {
    ZTIdentifierRegistry::Create();
    auto* application = new EmptyApplication();
    return application->Run() == 1 ? 0 : 1;
}
