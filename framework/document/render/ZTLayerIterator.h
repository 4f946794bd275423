#pragma once
// A post-order walk of a layer tree: each folder's children bottom first, each folder after its content,
// the start layer's top ancestor last.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTLayer;

class ZTLayerIterator {
public:
    explicit ZTLayerIterator(const std::shared_ptr<ZTLayer>& start);
    ZTLayerIterator(const ZTLayerIterator&) = default;
    ZTLayerIterator& operator=(const ZTLayerIterator&) = default;
    virtual ~ZTLayerIterator();

    // False at the end, with out emptied.
    bool Next(std::shared_ptr<ZTLayer>& out);

private:
    void Descend();

    std::shared_ptr<ZTLayer> m_current;
    std::shared_ptr<ZTLayer> m_parent;
    int32_t m_index = 0;
    int32_t m_first = 1;
};

} // namespace Zantor
