#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/raster/SImageLink.h"

using namespace Zantor;

namespace {

struct Element {
    std::weak_ptr<Element> parent;
    std::weak_ptr<Element> GetOwnerElement() const { return parent; }
    virtual ~Element() = default;
};

// A second base in front, so that the element part does not start at the object's address.
struct Padding {
    virtual ~Padding() = default;
    int64_t pad = 0;
};
struct Layer : Padding, Element {};

std::shared_ptr<Element> ChildOf(const std::shared_ptr<Element>& parent) {
    auto e = std::make_shared<Element>();
    e->parent = parent;
    return e;
}

} // namespace

TEST(ImageLink, FindsLiveLinksOfAnOwnerInOrder) {
    auto layer = std::make_shared<Layer>();
    std::shared_ptr<Element> layerElement = layer;
    auto other = std::make_shared<Element>();
    auto first = ChildOf(layerElement), second = ChildOf(layerElement), foreign = ChildOf(other);
    RegisterImageLink(SImageLink::Make(first, 1));
    RegisterImageLink(SImageLink::Make(foreign, 1));
    RegisterImageLink(SImageLink::Make(second, 2));
    RegisterImageLink(SImageLink::Make(first, 2));  // registered twice: found twice

    // The owner is found by identity through any of its pointer types.
    for (const std::shared_ptr<const void>& owner :
         {std::shared_ptr<const void>(layer), std::shared_ptr<const void>(layerElement)}) {
        const auto links = FindImageLinks(owner);
        ASSERT_EQ(links.size(), 3u);
        EXPECT_EQ(links[0].object.lock(), std::shared_ptr<void>(first));
        EXPECT_EQ(links[0].kind, 1u);
        EXPECT_EQ(links[1].object.lock(), std::shared_ptr<void>(second));
        EXPECT_EQ(links[1].kind, 2u);
        EXPECT_EQ(links[2].object.lock(), std::shared_ptr<void>(first));
        EXPECT_EQ(links[2].kind, 2u);
    }
    EXPECT_EQ(FindImageLinks(other).size(), 1u);
    EXPECT_TRUE(FindImageLinks(std::make_shared<Element>()).empty());
    EXPECT_TRUE(FindImageLinks(nullptr).empty());

    // A destroyed image is passed over although its entries stay.
    first.reset();
    const auto left = FindImageLinks(layer);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].object.lock(), std::shared_ptr<void>(second));
}

TEST(ImageLink, DeadLinkIsNotRegistered) {
    auto owner = std::make_shared<Element>();
    SImageLink link = SImageLink::Make(ChildOf(owner), 1);  // the child dies at once
    RegisterImageLink(link);
    EXPECT_TRUE(FindImageLinks(owner).empty());
    // A link whose owner died finds nothing under a new owner at the same place.
    auto child = ChildOf(owner);
    RegisterImageLink(SImageLink::Make(child, 1));
    owner.reset();
    EXPECT_TRUE(FindImageLinks(std::make_shared<Element>()).empty());
}

TEST(ImageLink, RegistersAndFindsFromSeveralThreads) {
    auto owner = std::make_shared<Element>();
    std::vector<std::shared_ptr<Element>> children;
    for (int i = 0; i < 400; ++i) children.push_back(ChildOf(owner));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 400; i += 4) {
                RegisterImageLink(SImageLink::Make(children[i], 1));
                FindImageLinks(owner);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(FindImageLinks(owner).size(), 400u);
}

namespace {

// Names a fresh owner each time; the owner registers a link as it dies, which must not wait on the
// registry's own lock.
struct TransientOwner {
    std::shared_ptr<Element> keep = std::make_shared<Element>();
    ~TransientOwner() { RegisterImageLink(SImageLink::Make(keep, 1)); }
};
struct TransientChild {
    std::shared_ptr<TransientOwner> GetOwnerElement() const { return std::make_shared<TransientOwner>(); }
};

} // namespace

TEST(ImageLink, AnOwnerDyingDuringTheSearchMayUseTheRegistry) {
    auto child = std::make_shared<TransientChild>();
    RegisterImageLink(SImageLink::Make(child, 1));
    EXPECT_TRUE(FindImageLinks(std::make_shared<Element>()).empty());
}
