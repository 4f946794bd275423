#pragma once
// The dialog in which an import command's user confirms or changes the folder where an earlier product
// keeps its data: a path box, a browse button, OK and Cancel. Kinds: 1 Tessard, 2 Moldrin 4, 3 Moldrin 3,
// 4 tone collection, 5 3D collection. One runs at a time; UI thread only.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTEvent;
class ZTView;
class ZTWindow;
} // namespace Zantor

namespace Zantor::Rhodane {

// 1 accepted with OK (path receives the box's text), 2 ended otherwise (path as it was), 3 for a kind
// outside 1 to 5 or a dialog that cannot be made.
int32_t ShowSourceFolderDialog(ZTString& path, int32_t kind);
// The window around the content, its events connected, titled and placed; empty on failure.
std::shared_ptr<ZTWindow> CreateSourceFolderDialog(const std::shared_ptr<ZTView>& content, int32_t kind);
// OK refused while the box is not valid; a browse button opens the folder browser. 1 when handled.
uint32_t OnSourceFolderDialogEvent(ZTEvent& event);
// Whether OK may proceed: a shown path box with at least 4 units (3 in the tone-collection dialog); an
// empty box shows the hub's alert 0x20020.
bool IsSourceFolderDialogValid(const std::shared_ptr<ZTWindow>& window);
void FillSourceFolderBox(const std::shared_ptr<ZTView>& content, const ZTString& path, int32_t kind);
void ReadSourceFolderBox(const std::shared_ptr<ZTView>& content, ZTString& path, int32_t kind);

} // namespace Zantor::Rhodane
