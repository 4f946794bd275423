#pragma once
// A material's kind, read from the system tags of its catalog: the kind name stored as its
// "MaterialKind", the label the material lists show, the repair of a package's kind name, and whether a
// catalog's settings may be edited.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTCatalogData;
class ZTMaterialManager;
class ZTMaterialModel;

// 1 when an entry's title is text, case folded.
int32_t HasSystemTag(const ZTSystemTagItemList& tags, const ZTString& text);
// 1 when the tags give a kind name.
int32_t GetMaterialKindName(ZTString& out, const ZTSystemTagItemList& tags);
// Never empty: at least the text for any other material.
void MakeMaterialKindLabel(ZTString& out, const ZTSystemTagItemList& tags);
// The kind name of the model's tags into its package and its rows; nothing without a kind. Failures throw.
void ApplyMaterialKind(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<ZTMaterialModel>& model);
// Never for a package in an install folder; otherwise writable catalogs, templates, paper textures and
// brush patterns. 0 on any failure.
int32_t IsCatalogEditable(ZTCatalogData& catalog);

} // namespace Zantor
