// The material page's list of local catalogs. Least form until the material page's feature controller
// keeps it: the area holds the list and writes it to the material database folder.
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"

namespace Zantor::Rhodane {

namespace {

// A field of one line: tabs and line breaks become spaces.
ZTString Field(const ZTString& text) {
    std::u16string units(text.GetView());
    for (char16_t& c : units)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return ZTString(std::u16string_view(units));
}

} // namespace

void RDInfoAreaController::WriteLocalCatalogList() {
    try {
        ZTString path;
        GetNamedString(MaterialDBFolder.Get(), path);
        if (IsEmpty(path) || !PathExists(path)) return;
        AppendPath(path, ZTString("LocalCatalogList.dat"));
        ZTString text;
        for (const SCatalogLocation& entry : m_localCatalogs) {
            text.Append(Field(entry.uuid));
            text.Append(ZTString("\t"));
            text.Append(DecimalText(entry.contentId, false));
            text.Append(ZTString("\t"));
            text.Append(Field(entry.label));
            text.Append(ZTString("\n"));
        }
        // Written whole: a shorter list must not keep the tail of a longer one.
        if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
        WriteSmallTextFile(path, text);
    } catch (...) {
        // The list is rewritten at the next change.
    }
}

} // namespace Zantor::Rhodane
