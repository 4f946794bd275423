#pragma once
// The process-wide registry from window class names to creators, the creation of windows from layout
// records, and the window-attachment registry, which exists but which nothing uses.
#include <functional>
#include <memory>

#include "framework/ui/view/ZTClassRegistry.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

class ZTWindowAttachment;

using ZTWindowCreator = std::function<std::shared_ptr<ZTWindow>(const SWindowDescription&)>;
using ZTWindowAttachmentCreator = std::function<std::shared_ptr<ZTWindowAttachment>(const std::shared_ptr<ZTWindow>&)>;

class ZTWindowFactory : public ZTClassRegistry<ZTWindowCreator> {
public:
    ~ZTWindowFactory() override;
    // Entry 1 the class name, 2 the four creation words (absent ones 0), 3 the window's own record.
    std::shared_ptr<ZTWindow> CreateFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
};

class ZTWindowAttachmentFactory : public ZTClassRegistry<ZTWindowAttachmentCreator> {
public:
    ~ZTWindowAttachmentFactory() override;
};

// Each creates its factory unless one exists; the window factory also becomes the builder of windows
// that resource packages use.
void CreateWindowAttachmentFactory();
void CreateWindowFactory();
void DestroyWindowFactory();
void DestroyWindowAttachmentFactory();
ZTWindowFactory* GetWindowFactory() noexcept;
ZTWindowAttachmentFactory* GetWindowAttachmentFactory() noexcept;

// ZTException code 1 without factory, 2 for a name registered before.
void RegisterWindowClass(const ZTString& name, const ZTWindowCreator& creator);
std::shared_ptr<ZTWindow> CreateWindowFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);

} // namespace Zantor
