// File copies of the 3D core.
#include "framework/foundation/ZTFilePath.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "n3dcore/N3DCommonOperator.h"

namespace N3DCore {

// The bool is the whole report: a missing source, a refused overwrite and a thrown copy error all
// come back as false.
bool CopyFileTo(const Zantor::ZTString& source, const Zantor::ZTString& target, bool overwrite) {
    try {
        if (!Zantor::PathExists(source)) return false;
        if (!overwrite && Zantor::PathExists(target)) return false;
        // The framework call takes the target first, the reverse of this function's own parameter
        // order.
        Zantor::CopyFileByEvent(target, source);
        return true;
    } catch (...) {
        return false;
    }
}

bool CopyFile(const N3DString& source, const N3DString& target, bool overwrite) {
    return CopyFileTo(source.GetString(), target.GetString(), overwrite);
}

} // namespace N3DCore
