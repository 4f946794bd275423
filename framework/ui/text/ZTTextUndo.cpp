/*
 * Gives the base record a text interface that stores nothing.
 */
#include "framework/ui/text/ZTTextUndo.h"

namespace Zantor {

ZTTextUndo::~ZTTextUndo() = default;

void ZTTextUndo::SetText(const ZTString&) {}

void ZTTextUndo::GetText(ZTString& out) const { out.Clear(); }

// Empty text over a nonempty range still deletes units when applied.
bool ZTTextUndoString::IsEmpty() const { return m_text.GetLength() == 0 && ZTTextUndo::IsEmpty(); }

} // namespace Zantor
