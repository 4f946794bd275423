/*
 * Fills the clipboard, form-data and drag entries of the framework's function table, and passes
 * clipboard notices on to the framework's clipboard. Many entries point straight at the platform
 * functions; small adapters stand in where a result is dropped, steps are joined or a drag has to
 * be unpacked. The format table has to be created before private formats are registered, and the
 * block list before private data is put.
 */
#include "framework/platform/ClipboardServicesWin.h"

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTFixedFormData.h"
#include <algorithm>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ClipboardAccessWin.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/DataObjectWin.h"
#include "framework/platform/DragDropWin.h"
#include "framework/platform/FormDataMediumWin.h"

namespace Zantor::Legacy {

namespace {

void CreateFormatTable() {
    // The table comes first, since registering a private clipboard format without it throws code
    // 1.
    CreateClipboardFormatTable();
    // The drag marker travels as a private kind of its own.
    RegisterInProcessDragFormat();
}

void PutClipboard(const std::vector<std::shared_ptr<ZTFixedFormData>>& items, const std::vector<uint32_t>& promised) {
    SetClipboardContents(items, promised);
}

void ClipboardKinds(std::vector<uint32_t>& out) { GetClipboardKinds(out); }

void ClipboardBytes(ZTData& out, uint32_t format) { Legacy::GetClipboardData(out, format); }

// Drops the BOOL that ClearClipboard returns.
void Clear() { ClearClipboard(); }

// Dragged data carries this process's tag under the marker kind when this process put it up.
bool IsOwnDrag(const SLegacyDrag* drag) {
    // A drag without the marker kind counts as foreign, and its data is not fetched.
    if (!drag || !drag->dataObject || !DataObjectHasKind(drag->dataObject, kDragSourceProcessKind)) return false;
    ZTData tag, ours;
    GetDataObjectData(drag->dataObject, tag, kDragSourceProcessKind);
    MakeProcessTag(ours);
    // The sizes are compared first, so a tag shorter than four bytes is turned down before
    // std::equal could read past its end.
    return tag.GetSize() == ours.GetSize() && std::equal(ours.GetBytes(), ours.GetBytes() + ours.GetSize(), tag.GetBytes());
}

bool DragHasFormat(const SLegacyDrag* drag, uint32_t format) { return drag && DataObjectHasKind(drag->dataObject, format); }

void DragGetData(const SLegacyDrag* drag, ZTData& out, uint32_t format) {
    // A null drag leaves the caller's data as it was; it is not cleared.
    if (drag) GetDataObjectData(drag->dataObject, out, format);
}

} // namespace

void InstallClipboardServices(SPlatformServices& s) {
    s.createFormatTable = &CreateFormatTable;
    s.destroyFormatTable = &DestroyClipboardFormatTable;
    s.getPlatformFormats = [](std::vector<std::shared_ptr<ZTString>>& out, uint32_t format) {
        // The bool is dropped: a kind other than text, files or image shows as an empty list.
        StandardFormatNamesOfDataKind(out, format);
    };
    s.registerFormat = &RegisterPrivateClipboardFormat;
    s.makeTextMedium = &TextToFormDataMediumForType;
    s.makePathsMedium = &FilePathsToFormDataMedium;
    s.makeImageMedium = &ImageToFormDataMediumForType;
    s.makeDataMedium = &DataToFormDataMedium;
    s.freeMedium = &FreeFormDataMedium;

    s.createClipboardBlocks = &CreatePrivateClipboardHandleList;
    s.destroyClipboardBlocks = [] {
        // The blocks have to be freed before the list goes, because dropping the list alone would
        // lose the only record of them.
        FreePrivateClipboardHandles();
        DestroyPrivateClipboardHandleList();
    };
    // Frees the blocks but keeps the list, unlike the destroy entry, so private data can be put
    // again afterwards.
    s.freeClipboardBlocks = &FreePrivateClipboardHandles;
    s.putClipboard = &PutClipboard;
    s.putClipboardText = &Legacy::SetClipboardText;
    s.claimClipboard = &ClaimClipboard;
    s.clearClipboard = &Clear;
    s.getClipboardFormats = &ClipboardKinds;
    s.getClipboardText = &Legacy::GetClipboardText;
    s.getClipboardBytes = &ClipboardBytes;
    s.renderClipboardItem = &RenderFixedFormData;

    s.isOwnDrag = &IsOwnDrag;
    s.dragHasFormat = &DragHasFormat;
    s.dragGetData = &DragGetData;
    s.ownDragHasFormat = &IsKindInRunningDrag;
    s.ownDragItem = &GetRunningDragData;
}

void ClipboardNotificationCallback(SPlatformApplication*, SPlatformNotification* n) {
    // Notices that arrive while the framework has no clipboard are dropped.
    if (!n || !GetClipboard()) return;
    try {
        // Word 1, the clipboard format, is not passed on; the clipboard gets the format's kind and
        // its name. Only a ZTException is stopped here, and other exceptions pass to the caller.
        HandleClipboardNotification(n->Word(0), uint32_t(n->Word(2)), n->text);
    } catch (const ZTException&) {
        // A render that fails leaves the format unproduced; the reader sees none.
    }
}

} // namespace Zantor::Legacy
