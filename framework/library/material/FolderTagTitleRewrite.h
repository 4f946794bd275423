#pragma once
// The one-time conversion of folder-tag titles that the hub runs when it renames built-in folder tags:
// a text replaced in the folder-tag title of every material under a folder tag, and the material
// folder-tag store made anew from the packages afterwards.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTMaterialManager;
class ZTProgress;

// Every occurrence of oldText in the first folder-tag title of each material under the folder tag oldText
// (with tree, also under the tags below it) replaced by newText, searching on after each inserted text, and
// the material moved to the new title. changed counts the materials moved. 1 when every match was
// handled; 0 without manager, for a match without model or folder tag, or on a failure (what was moved
// before it stays moved).
int32_t RewriteMaterialFolderTags(int32_t& changed, const std::shared_ptr<ZTMaterialManager>& manager,
                                  const ZTString& oldText, const ZTString& newText, bool tree,
                                  const std::shared_ptr<ZTProgress>& progress);

// With the Traditional Chinese interface only: the material folder-tag store deleted, under the exclusive
// side of its lock so that no sibling reads it meanwhile, then rebuilt from the packages
// (ZTMaterialManager::RebuildFolderTagTree with the three arguments). A store that cannot be deleted, or
// whose lock is not had within 10 seconds, throws and is left as it was.
void ResetMaterialFolderTagStore(const std::shared_ptr<ZTMaterialManager>& manager,
                                 const std::shared_ptr<ZTStringList>& leaveOut,
                                 const std::shared_ptr<ZTProgress>& progress);

// The interface language whose folder-tag titles the reset is for.
inline constexpr int32_t kFolderTagResetLanguage = 5;

} // namespace Zantor
