#pragma once
// The answers the list controllers give their list's notifications: the current item changed, an item to
// open, a thumbnail wanted now, the cells to load or to skip, a Shift range to load at once under a
// progress, the entries of a drag and a changed selection. One body serves the material and the document
// list; each controller names its identifiers and supplies the operations the answers call.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/lists/ListResources.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

struct SListNotificationKeys {
    const ZTIdentifier* currentChanged;
    const ZTIdentifier* openItem;
    const ZTIdentifier* requestThumbnail;
    const ZTIdentifier* requestItems;
    const ZTIdentifier* cancelItems;
    const ZTIdentifier* requestRange;
    const ZTIdentifier* beginDrag;
    const ZTIdentifier* selectionChanged;
    // Parameters: the item id (int64_t), the thumbnail request, the indexes, the selected ids, the entries.
    const ZTIdentifier* itemIdParam;
    const ZTIdentifier* thumbnailRequestParam;
    const ZTIdentifier* indexesParam;
    const ZTIdentifier* selectedIdsParam;
    const ZTIdentifier* dragEntriesParam;
    // Sent up from the controller's view when the selection changed.
    const ZTIdentifier* selectionForwarded;
    // The progress message of a range load.
    uint32_t rangeMessage;
};

// Answers true with handled set when the sender is one of the list's notifications; false otherwise.
template <class Request, class Controller>
bool AnswerListNotification(Controller& c, const SListNotificationKeys& k, uint32_t sender, ZTEvent& event,
                            uint32_t& handled) {
    const auto& p = event.GetParameters();
    int64_t id = -1;
    auto readId = [&] { return p.GetInt64Value(k.itemIdParam->Get(), id) != 0; };
    std::shared_ptr<std::vector<int32_t>> indexes;
    auto readIndexes = [&] { return p.GetHeapIntVectorValue(k.indexesParam->Get(), indexes) && indexes; };
    handled = 1;
    if (sender == k.currentChanged->Get()) {
        if (!readId()) handled = 0;
        else c.UpdateButtons();
    } else if (sender == k.openItem->Get()) {
        if (!readId()) {
            handled = 0;
        } else if (id >= 0) {
            if (uint32_t(c.GetCreationFlags()) & Controller::kFlagOpenSendsOK) {
                if (const auto view = c.GetView()) view->SendSimpleCommand(OkCommand.Get());
            } else {
                c.OpenItem(int32_t(id));
            }
        }
    } else if (sender == k.requestThumbnail->Get()) {
        std::shared_ptr<Request> request;
        if (!readId()) handled = 0;
        else if (id >= 0 && (!p.GetValue(k.thumbnailRequestParam->Get(), request) || !request)) handled = 0;
        else if (id >= 0) c.ProvideThumbnail(int32_t(id), *request);
    } else if (sender == k.requestItems->Get() || sender == k.cancelItems->Get()) {
        if (!readIndexes()) handled = 0;
        else if (!indexes->empty() && sender == k.requestItems->Get()) c.RequestItems(*indexes);
        else if (!indexes->empty()) c.SkipItems(*indexes);
    } else if (sender == k.requestRange->Get()) {
        // Folder order loads every match at once: it takes no range.
        if (c.GetSortMode() == Controller::kFolderOrder || !readIndexes()) {
            handled = 0;
        } else if (!indexes->empty()) {
            auto progress = ZTProgress::Create(1, true);
            if (progress) {
                ProgressSetMessage(progress, GetListText(k.rangeMessage));
                ProgressSetRange(progress, int64_t(indexes->size()));
            }
            c.LoadItemsNow(*indexes, progress);
        }
    } else if (sender == k.beginDrag->Get()) {
        // Not handled either way: the list goes on with the drag.
        handled = 0;
        std::shared_ptr<std::vector<int32_t>> selected;
        std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>> entries;
        if (p.GetHeapIntVectorValue(k.selectedIdsParam->Get(), selected) && selected &&
            p.GetValue(k.dragEntriesParam->Get(), entries) && entries)
            c.AppendDragEntries(*selected, *entries);
    } else if (sender == k.selectionChanged->Get()) {
        if (const auto view = c.GetView()) view->Notify(k.selectionForwarded->Get());
    } else {
        return false;
    }
    return true;
}

} // namespace Zantor
