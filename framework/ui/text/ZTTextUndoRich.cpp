#include "framework/ui/text/ZTTextUndoRich.h"

namespace Zantor {

bool ZTTextUndoRichString::IsEmpty() const {
    if (richundo::IsAttributeKind(GetKind())) return true;
    SRange r;
    GetRange(r);
    return m_rich.GetLength() == 0 && r.length <= 0;
}

} // namespace Zantor
