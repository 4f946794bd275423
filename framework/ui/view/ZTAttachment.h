#pragma once
// Behaviour objects bound to one view or window. The owner keeps its attachments in its property store
// as the only strong references, so an attachment lives exactly as long as its owner and keeps nothing
// of the owner alive. Attaching is also the second phase of an attachment's creation.
#include <list>
#include <memory>

#include <boost/signals2/trackable.hpp>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

class ZTAttachment;
class ZTImportResourceStream;
class ZTResource;
class ZTVault;
class ZTView;

using ZTAttachmentList = std::list<std::shared_ptr<ZTAttachment>, ZTSTLHeapAllocator<std::shared_ptr<ZTAttachment>>>;

class ZTAttachment : public boost::signals2::trackable {
public:
    ZTAttachment();
    ZTAttachment(const ZTAttachment&) = delete;
    ZTAttachment& operator=(const ZTAttachment&) = delete;
    virtual ~ZTAttachment();
    // Called once when the attachment has been attached and listed.
    virtual void OnAttached();

    // Sets the self reference, appends the attachment to the store's list and calls OnAttached.
    // ZTException code 1 for an empty or already completed attachment.
    static void CompleteCreation(const std::shared_ptr<ZTAttachment>& attachment, ZTVault& store);
    // The list kept in a store; null when it holds none.
    static std::shared_ptr<ZTAttachmentList> GetAttachments(ZTVault& store);

    bool IsCompleted() const { return !m_self.expired(); }

private:
    std::weak_ptr<ZTAttachment> m_self;
};

// The base of the attachments of one kind of owner (a view or a window).
template <class Owner>
class ZTAttachmentT : public ZTAttachment {
public:
    std::shared_ptr<Owner> GetOwner() const { return m_owner.lock(); }

    // ZTException code 1 for an empty attachment or owner, and for an attachment attached before (which
    // keeps its first owner).
    static void Attach(const std::shared_ptr<ZTAttachmentT>& attachment, const std::shared_ptr<Owner>& owner) {
        if (!attachment || !owner || attachment->IsCompleted()) throw ZTException(1, "", 0, "");
        attachment->m_owner = owner;
        CompleteCreation(attachment, owner->GetVault());
    }

private:
    std::weak_ptr<Owner> m_owner;
};

class ZTViewAttachment : public ZTAttachmentT<ZTView> {
public:
    ZTViewAttachment();
    ~ZTViewAttachment() override;
    // Reads nothing; derived classes read the section named after themselves.
    virtual void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
};

} // namespace Zantor
