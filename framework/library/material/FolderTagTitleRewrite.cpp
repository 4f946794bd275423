// The folder-tag title conversion of the material side: the rewrite walks the materials under one folder
// tag through the enumerator and moves each to its rewritten title; the reset throws the store away and
// has the manager make it again.
#include "framework/library/material/FolderTagTitleRewrite.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

constexpr double kStoreLockSeconds = 10.0;

// 1 moved, 0 left alone, -1 the walk ends with failure.
int32_t RewriteOne(ZTMaterialManager& manager, const std::shared_ptr<ZTMaterialModifier>& record,
                   const ZTString& oldText, const ZTString& newText) {
    const std::shared_ptr<ZTMaterialModel> model = manager.MakeModel(record, 0);
    if (!model) return -1;
    ZTFolderTagItemList tags;
    model->GetFolderTags(tags);
    if (tags.empty() || !tags.front()) return -1;
    const ZTString oldTitle = tags.front()->GetTitle();
    ZTString newTitle(oldTitle);
    ZTString::ReplaceAll(newTitle, oldText, newText);
    if (ZTString::IsEqual(newTitle, oldTitle)) return 0;
    // A move the catalog did not take ends the walk as failed, not as done.
    return manager.MoveFolderTag(*model, oldTitle, newTitle, 1, 0) ? 1 : -1;
}

} // namespace

int32_t RewriteMaterialFolderTags(int32_t& changed, const std::shared_ptr<ZTMaterialManager>& manager,
                                  const ZTString& oldText, const ZTString& newText, bool tree,
                                  const std::shared_ptr<ZTProgress>& progress) {
    changed = 0;
    if (!manager) return 0;
    try {
        ZTMaterialEnumerator enumerator(manager);
        ZTMaterialSetAttribute attribute;
        ZTFolderTagCloudItem tag;
        tag.SetTitle(oldText);
        if (tree)
            attribute.AddFolderTagTree(tag);
        else
            attribute.AddFolderTag(tag);
        attribute.SetStateFilter(0);
        attribute.RemoveDuplicates();
        enumerator.SetAttribute(attribute);
        if (progress) ProgressSetCancellable(progress, false);
        int64_t handled = 0;
        for (;;) {
            auto record = std::make_shared<ZTMaterialModifier>(manager->GetMetadataFlag());
            // Done only at the end of a catalog that was read: a busy one is no conversion made.
            switch (enumerator.NextOrUnread(*record, true)) {
            case ZTMaterialEnumerator::Lookup::kFound: break;
            case ZTMaterialEnumerator::Lookup::kNone: return 1;
            case ZTMaterialEnumerator::Lookup::kUnread: return 0;
            }
            if (progress) {
                ProgressSetRange(progress, enumerator.GetMatchCount());
                ProgressSetPosition(progress, ++handled);
                progress->Update();
            }
            const int32_t result = RewriteOne(*manager, record, oldText, newText);
            if (result < 0) return 0;
            changed += result;
        }
    } catch (...) {
        // The caller records the conversion as done only on 1; what moved before the failure stays.
        return 0;
    }
}

void ResetMaterialFolderTagStore(const std::shared_ptr<ZTMaterialManager>& manager,
                                 const std::shared_ptr<ZTStringList>& leaveOut,
                                 const std::shared_ptr<ZTProgress>& progress) {
    if (GetUILanguage() != kFolderTagResetLanguage) return;
    ZTString store;
    GetMaterialFolderTagPath(store);
    if (PathExists(store) && !IsFolder(store)) {
        const std::unique_ptr<ZTInterProcessLock> lock = MakeFolderTagLock(ZTString(u"ReadFolderDBProcessLock"));
        if (!lock) throw ZTException(1, __FILE__, __LINE__, "no folder-tag store lock");
        const bool shared = false;
        ZTInterProcessLockGuard hold(lock.get(), shared, ZTTimeSecond(kStoreLockSeconds));
        if (!hold.IsTaken()) throw ZTException(1, __FILE__, __LINE__, "the folder-tag store is in use");
        DeleteFile(store);
    }
    if (manager) manager->RebuildFolderTagTree(manager, leaveOut, progress);
}

} // namespace Zantor
