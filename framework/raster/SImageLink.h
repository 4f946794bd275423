#pragma once
// The process-wide list of weak links that a drawing file's readers fill: the mipmap reader links each
// tiled image it reads under a kind, and the layer reader then finds the links of the images it owns.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

struct SImageLink {
    std::weak_ptr<void> object;  // the linked image, or a layer
    uint32_t kind = 0;           // 1 or 2 in use
    // Reads the live object's parent element; fixed by Make from the object's type.
    std::shared_ptr<void> (*ownerOf)(const std::shared_ptr<void>& object) = nullptr;

    // T names its parent through GetOwnerElement(), a weak or shared pointer.
    template <class T>
    static SImageLink Make(const std::shared_ptr<T>& object, uint32_t kind) {
        SImageLink link;
        link.object = object;
        link.kind = kind;
        link.ownerOf = [](const std::shared_ptr<void>& live) -> std::shared_ptr<void> {
            return OwnerPointer(static_cast<T*>(live.get())->GetOwnerElement());
        };
        return link;
    }

private:
    template <class P>
    static std::shared_ptr<void> OwnerPointer(const std::weak_ptr<P>& owner) { return owner.lock(); }
    template <class P>
    static std::shared_ptr<void> OwnerPointer(const std::shared_ptr<P>& owner) { return owner; }
};

// Appends the link while its object lives; a dead link is dropped.
void RegisterImageLink(const SImageLink& link);
// The live links whose object's parent is `owner` (by identity), in registration order. Dead entries stay
// in the list and are passed over.
std::vector<SImageLink> FindImageLinks(const std::shared_ptr<const void>& owner);

} // namespace Zantor
