#pragma once
// The process-wide registries that turn the class names of UI layouts into views and view attachments,
// and the creation of both from layout records. The registries exist from the framework start-up to the
// application's end; every failure is a ZTException (code 1: no factory, no creator, an empty result;
// code 2: a name registered twice).
#include <functional>
#include <memory>

#include "framework/ui/view/ZTClassRegistry.h"

namespace Zantor {

class ZTImportResourceStream;
class ZTResource;
class ZTView;
class ZTViewAttachment;

using ZTViewCreator = std::function<std::shared_ptr<ZTView>()>;
// Constructs the attachment and attaches it to the view.
using ZTViewAttachmentCreator = std::function<std::shared_ptr<ZTViewAttachment>(const std::shared_ptr<ZTView>&)>;

class ZTViewFactory : public ZTClassRegistry<ZTViewCreator> {
public:
    ~ZTViewFactory() override;
    // Entry 1 the class name, 2 the view's own record, 3 the number of attachments, 4 their records.
    std::shared_ptr<ZTView> CreateFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
};

class ZTViewAttachmentFactory : public ZTClassRegistry<ZTViewAttachmentCreator> {
public:
    ~ZTViewAttachmentFactory() override;
    // Entry 1 the class name, 2 the attachment's own record (loaded after attaching).
    std::shared_ptr<ZTViewAttachment> CreateFromResource(ZTImportResourceStream& record,
                                                         const std::shared_ptr<ZTResource>& package,
                                                         const std::shared_ptr<ZTView>& view);
};

// Each creates its factory unless one exists. The view factory also becomes the builder of views that
// resource packages use, and installs the view coordinate conversions of the mouse payload.
void CreateViewAttachmentFactory();
void CreateViewFactory();
void DestroyViewFactory();
void DestroyViewAttachmentFactory();
ZTViewFactory* GetViewFactory() noexcept;
ZTViewAttachmentFactory* GetViewAttachmentFactory() noexcept;

void RegisterViewClass(const ZTString& name, const ZTViewCreator& creator);
void RegisterViewAttachmentClass(const ZTString& name, const ZTViewAttachmentCreator& creator);

std::shared_ptr<ZTView> CreateViewFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
std::shared_ptr<ZTViewAttachment> CreateViewAttachmentFromResource(ZTImportResourceStream& record,
                                                                   const std::shared_ptr<ZTResource>& package,
                                                                   const std::shared_ptr<ZTView>& view);

} // namespace Zantor
