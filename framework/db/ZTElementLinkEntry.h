#pragma once
// The process-wide list that ties elements read from a file to what refers to them at run time: image
// elements made while reading, and the layers that show them. Entries hold their element weakly and go
// away once it has gone.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

class ZTElement;
class ZTElementSchemeArray;

struct ZTElementLinkEntry {
    std::weak_ptr<ZTElement> element;
    uint32_t kind = 0;
};

// Adds an entry for a live element; an empty one is ignored.
void RegisterElementLink(const std::shared_ptr<ZTElement>& element, uint32_t kind);
// The live entries whose element belongs to the file of these schemes, oldest first.
std::vector<ZTElementLinkEntry> CollectElementLinks(const std::shared_ptr<ZTElementSchemeArray>& file);
// The number of entries held, the dead ones included (for tests).
size_t CountElementLinks();

} // namespace Zantor
