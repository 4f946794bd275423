#include "framework/ui/window/ZTWindow.h"

#include "framework/ui/view/ZTVault.h"

namespace Zantor {

ZTWindow::ZTWindow(const SWindowCreationRecord& record)
    : m_creation(record),
      m_vault(std::make_shared<ZTVault>(this, &ZTWindow::SetPropertyValue, &ZTWindow::GetPropertyValue,
                                        &ZTWindow::ErasePropertyValue)) {}

ZTWindow::~ZTWindow() {
    // The vault is handed out and may outlive the window.
    m_vault->ClearHooks();
}

std::shared_ptr<ZTWindow> ZTWindow::Create(const SWindowCreationRecord& record) {
    return std::make_shared<ZTWindow>(record);
}

void ZTWindow::LoadFromResource(ZTImportResourceStream&, const std::shared_ptr<ZTResource>&) {}

void ZTWindow::SetPropertyValue(uint32_t id, std::any& value) { m_vault->SetDirect(id, value); }
const std::any& ZTWindow::GetPropertyValue(uint32_t id) { return m_vault->GetDirect(id); }
void ZTWindow::ErasePropertyValue(uint32_t id) { m_vault->EraseDirect(id); }

} // namespace Zantor
