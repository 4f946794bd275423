#pragma once
// The bytes of "LocalCatalogList.dat", the material page's list of local catalogs: a big-endian version
// and count, then per entry three texts (uuid, content id in decimal, label), each a 4-byte byte count
// and that many bytes of UTF-8.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

using LocalCatalogListVisitor = std::function<void(const ZTString& uuid, int32_t contentId, const ZTString& label)>;
// Fills the fields of the entry at the index.
using LocalCatalogListSource = std::function<void(int32_t index, ZTString& uuid, int32_t& contentId, ZTString& label)>;

// Hands each whole entry to the visitor in file order and answers how many there were. Damage (a cut
// file, a length past the end, text that is no UTF-8) ends the reading: the entries before it have been
// handed on. The count and the lengths are never trusted beyond the bytes the input holds.
int32_t ParseLocalCatalogList(const uint8_t* bytes, size_t size, const LocalCatalogListVisitor& visit);
// The file's bytes for count entries, version 1.
void FormatLocalCatalogList(ZTData& out, int32_t count, const LocalCatalogListSource& source);
// The content id's text: the decimal number's low 32 bits (a leading minus negates it); the digits before
// any other character count.
int32_t ParseLocalCatalogContentId(const ZTString& text);

} // namespace Zantor
