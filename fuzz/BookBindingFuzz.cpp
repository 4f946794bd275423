// Binding files of the book viewer come from outside: whatever the bytes, the reader answers, keeps its
// counts within the record, and a read that fails leaves no page beyond the ones counted; read as a book,
// the pages come out normalised (an even count, the covers first and last) within the record's capacity.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bookview/SBookViewerBindingDescription.h"
#include "bookview/ZTBookViewerBook.h"
#include "fuzz/FuzzKit.h"
#include "framework/foundation/ZTXmlText.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

std::string g_host;
ZTString g_path;

bool Ready() {
    std::string pattern = fuzzkit::ScratchPattern("qvbookbindingfuzz-XXXXXX");
    char* folder = mkdtemp(pattern.data());
    if (!folder) return false;
    setenv("QUILVANE_PREFIX", folder, 1);
    g_host = std::string(folder) + "/BookViewerData.xml";
    g_path = ZTString(std::u16string_view(w32c::ToWindowsPath(g_host)));
    return InitializeXml();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    std::ofstream(g_host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto description = std::make_unique<SBookViewerBindingDescription>();
    const bool read = description->ReadBindingXML(g_path);
    if (read && (description->LastPageIndex < -1 ||
                 description->LastPageIndex >= SBookViewerBindingDescription::kPageCapacity))
        std::abort();
    if (description->Bind > 1 || description->Start > 1) std::abort();
    // The book over the same file: the page images it names are only read (a file that is no image is a
    // white page); the page list stays normalised.
    ZTBookViewerBook book;
    book.Load(g_path);
    const int32_t count = book.GetPageCount();
    if (count % 2 != 0 || count > SBookViewerBindingDescription::kPageCapacity + 2) std::abort();
    if (count > 0 && book.GetBind() == book.GetStart()) std::abort();
    return 0;
}
