#pragma once
// The base of behaviour objects bound to a window (Attach with the window, kept in its property store).
#include <memory>

#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

class ZTWindowAttachment : public ZTAttachmentT<ZTWindow> {
public:
    ZTWindowAttachment();
    ~ZTWindowAttachment() override;
    // Reads nothing; derived classes read the section named after themselves.
    virtual void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
};

} // namespace Zantor
