/*
 * Completes attachments and lists them under one key in the owner's vault, which makes that list
 * the link from an owner to its attachments.
 */
#include "framework/ui/view/ZTAttachment.h"

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {
ZTIdentifier AttachmentListKey;
} // namespace

ZTAttachment::ZTAttachment() = default;
ZTAttachment::~ZTAttachment() = default;
void ZTAttachment::OnAttached() {}

void ZTAttachment::CompleteCreation(const std::shared_ptr<ZTAttachment>& attachment, ZTVault& store) {
    if (!attachment || attachment->IsCompleted()) throw ZTException(1, "", 0, "");
    attachment->m_self = attachment;
    std::shared_ptr<ZTAttachmentList> list = GetAttachments(store);
    // The first attachment makes the list; later ones are appended to that same shared list.
    if (!list) {
        list = std::make_shared<ZTAttachmentList>();
        store.SetTyped(AttachmentListKey, list);
    }
    list->push_back(attachment->m_self.lock());
    // Runs last, so an override already finds itself completed and in the list.
    attachment->OnAttached();
}

std::shared_ptr<ZTAttachmentList> ZTAttachment::GetAttachments(ZTVault& store) {
    std::shared_ptr<ZTAttachmentList> list;
    store.GetTyped(AttachmentListKey, list);
    return list;
}

ZTViewAttachment::ZTViewAttachment() = default;
ZTViewAttachment::~ZTViewAttachment() = default;

// Any section is accepted: the base has no fields of its own.
void ZTViewAttachment::LoadFromResource(ZTImportResourceStream&, const std::shared_ptr<ZTResource>&) {}

} // namespace Zantor
