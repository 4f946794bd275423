// The open project's fanzine preview in the book viewer.
#include "bookview/ZTBookViewerDialogBox.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDApplicationGrayout.h"

namespace Zantor::Rhodane {

int32_t RDInfoAreaController::ShowFanzinePreview() {
    try {
        // The preview is read from the project's folder on disk, so an open catalog whose path is
        // empty or gone ends here too.
        if (!workCatalog || IsEmpty(workPath) || !PathExists(workPath)) return 0;
        if (!workCatalog->IsVersionSupported(ZTString())) return 0;
        ZTString preview = workPath;
        // For workPath P this gives P\output\fanzine\preview\BookViewerData.xml; the 1 below says
        // that the viewer call returned without throwing.
        for (const char* part : {"output", "fanzine", "preview", "BookViewerData.xml"}) AppendPath(preview, ZTString(part));
        BeginWait wait;
        ShowBookViewer({preview}, 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
