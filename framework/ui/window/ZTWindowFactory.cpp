/*
 * Builds windows from layout records: the creator registered under the record's class name makes
 * the window, which then loads its own section. The free functions share one process-wide pointer
 * per registry. CreateWindowFactory must run before classes are registered or windows created, and
 * it also hands CreateWindowFromResource to the resource code as its window builder.
 */
#include "framework/ui/window/ZTWindowFactory.h"

#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/window/ZTWindowAttachment.h"

namespace Zantor {

namespace {

ZTWindowFactory* g_windowFactory = nullptr;
ZTWindowAttachmentFactory* g_windowAttachmentFactory = nullptr;

} // namespace

ZTWindowFactory::~ZTWindowFactory() = default;

std::shared_ptr<ZTWindow> ZTWindowFactory::CreateFromResource(ZTImportResourceStream& record,
                                                              const std::shared_ptr<ZTResource>& package) {
    const ZTString name = record.ReadString(1);
    SWindowDescription creation;
    {
        // This stream lives only inside the block, so it is gone before the creator runs and entry
        // 3 is opened.
        ZTImportResourceStream words(record, 2);
        creation.level = static_cast<int32_t>(words.ReadUInt32(1));
        creation.style = words.ReadUInt32(2);
        creation.kind = static_cast<int32_t>(words.ReadUInt32(3));
        creation.options = words.ReadUInt32(4);
    }
    std::shared_ptr<ZTWindow> window = Find(name)(creation);
    // A creator may return null; the exception stops the load before the missing window is used.
    if (!window) throw ZTException(1, "", 0, "");
    ZTImportResourceStream properties(record, 3);
    window->LoadFromResource(properties, package);
    return window;
}

ZTWindowAttachmentFactory::~ZTWindowAttachmentFactory() = default;

ZTWindowAttachment::ZTWindowAttachment() = default;
ZTWindowAttachment::~ZTWindowAttachment() = default;
// Any section is accepted: the base has no fields of its own.
void ZTWindowAttachment::LoadFromResource(ZTImportResourceStream&, const std::shared_ptr<ZTResource>&) {}

void CreateWindowAttachmentFactory() {
    if (!g_windowAttachmentFactory) g_windowAttachmentFactory = new ZTWindowAttachmentFactory;
}

void CreateWindowFactory() {
    // A repeated call keeps the existing factory with its registrations and merely sets the
    // builder again.
    if (!g_windowFactory) g_windowFactory = new ZTWindowFactory;
    SetResourceWindowCreator(&CreateWindowFromResource);
}

void DestroyWindowFactory() {
    // The builder is withdrawn before the factory is deleted, so resource code is not led to a
    // factory that is gone.
    SetResourceWindowCreator(nullptr);
    delete g_windowFactory;
    g_windowFactory = nullptr;
}

void DestroyWindowAttachmentFactory() {
    delete g_windowAttachmentFactory;
    g_windowAttachmentFactory = nullptr;
}

// Null before creation and again after destruction.
ZTWindowFactory* GetWindowFactory() noexcept { return g_windowFactory; }
ZTWindowAttachmentFactory* GetWindowAttachmentFactory() noexcept { return g_windowAttachmentFactory; }

void RegisterWindowClass(const ZTString& name, const ZTWindowCreator& creator) {
    RequireFactory(g_windowFactory).Register(name, creator);
}

std::shared_ptr<ZTWindow> CreateWindowFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    return RequireFactory(g_windowFactory).CreateFromResource(record, package);
}

} // namespace Zantor
