/*
 * Builds views and their attachments from layout records by looking up the class name in one of
 * two process-wide registries, and manages the lifetime of those registries. A view is
 * constructed, loaded with its own properties and then given its attachments, each built through
 * the attachment registry. Both factories must therefore exist, and the classes be registered,
 * before a layout with attachments is loaded.
 */
#include "framework/ui/view/ZTViewFactory.h"

#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// Owning raw pointers, null outside the time between the create and destroy calls. No lock guards
// them.
ZTViewFactory* g_viewFactory = nullptr;
ZTViewAttachmentFactory* g_attachmentFactory = nullptr;

} // namespace

ZTViewFactory::~ZTViewFactory() = default;

std::shared_ptr<ZTView> ZTViewFactory::CreateFromResource(ZTImportResourceStream& record,
                                                          const std::shared_ptr<ZTResource>& package) {
    const ZTString name = record.ReadString(1);
    std::shared_ptr<ZTView> view = Find(name)();
    if (!view) throw ZTException(1, "", 0, "");
    {
        ZTImportResourceStream properties(record, 2);
        // The view is loaded before its attachments are made, so a creator receives a view that
        // already has its properties.
        view->LoadFromResource(properties, package);
    }
    const int32_t count = record.ReadInt32(3);
    if (count <= 0) return view;
    ZTImportResourceStream attachments(record, 4);
    // Attachment entries count from 1: a count of 2 reads entries 1 and 2. Zero or a negative
    // count has already returned the bare view.
    for (int32_t i = 1; i <= count; ++i) {
        ZTImportResourceStream attachment(attachments, i);
        // The result can be dropped because the creator has attached it to the view.
        CreateViewAttachmentFromResource(attachment, package, view);
    }
    return view;
}

ZTViewAttachmentFactory::~ZTViewAttachmentFactory() = default;

std::shared_ptr<ZTViewAttachment> ZTViewAttachmentFactory::CreateFromResource(ZTImportResourceStream& record,
                                                                              const std::shared_ptr<ZTResource>& package,
                                                                              const std::shared_ptr<ZTView>& view) {
    const ZTString name = record.ReadString(1);
    std::shared_ptr<ZTViewAttachment> attachment = Find(name)(view);
    if (!attachment) throw ZTException(1, "", 0, "");
    ZTImportResourceStream properties(record, 2);
    attachment->LoadFromResource(properties, package);
    return attachment;
}

void CreateViewAttachmentFactory() {
    if (!g_attachmentFactory) g_attachmentFactory = new ZTViewAttachmentFactory;
}

void CreateViewFactory() {
    if (!g_viewFactory) g_viewFactory = new ZTViewFactory;
    // Set on each call, even when the factory already existed.
    SetResourceViewCreator(&CreateViewFromResource);
    InstallViewPointConverters();
}

void DestroyViewFactory() {
    // Cleared before the delete, so that resource packages no longer hold a creator that relies on
    // the factory.
    SetResourceViewCreator(nullptr);
    delete g_viewFactory;
    g_viewFactory = nullptr;
}

void DestroyViewAttachmentFactory() {
    delete g_attachmentFactory;
    g_attachmentFactory = nullptr;
}

ZTViewFactory* GetViewFactory() noexcept { return g_viewFactory; }
ZTViewAttachmentFactory* GetViewAttachmentFactory() noexcept { return g_attachmentFactory; }

void RegisterViewClass(const ZTString& name, const ZTViewCreator& creator) { RequireFactory(g_viewFactory).Register(name, creator); }

void RegisterViewAttachmentClass(const ZTString& name, const ZTViewAttachmentCreator& creator) {
    RequireFactory(g_attachmentFactory).Register(name, creator);
}

std::shared_ptr<ZTView> CreateViewFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    return RequireFactory(g_viewFactory).CreateFromResource(record, package);
}

std::shared_ptr<ZTViewAttachment> CreateViewAttachmentFromResource(ZTImportResourceStream& record,
                                                                   const std::shared_ptr<ZTResource>& package,
                                                                   const std::shared_ptr<ZTView>& view) {
    return RequireFactory(g_attachmentFactory).CreateFromResource(record, package, view);
}

} // namespace Zantor
