#pragma once
// System tags: the kind names of materials and documents, mapped to element ids, and their labels.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogDocument;
class ZTCatalogMaterial;
class ZTDB;
class ZTSystemTagCloudItem;

using ZTTagNameList = std::vector<std::shared_ptr<ZTString>>;

void AddElementToSystemTag(ZTDB& db, const ZTString& name, int32_t elementId);
void RemoveElementFromSystemTag(ZTDB& db, const ZTString& name, int32_t elementId);
// Tag rows left without any mapped element are dropped along with it.
void RemoveElementFromAllSystemTags(ZTDB& db, int32_t elementId);
int32_t GetSystemTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTSystemTagCloudItem>>& out, int32_t elementId);

// False, with label left alone, for kinds that have no label.
bool GetMaterialKindLabel(ZTString& label, const ZTString& kindName);

bool IsMonochromeToneMaterial(const ZTTagNameList& names, bool skipRulers);
bool IsGradationToneMaterial(const ZTTagNameList& names, bool skipRulers);

// The names of the object's system tags, in its order; empty for a null object.
ZTTagNameList GetCatalogSystemTags(const std::shared_ptr<ZTCatalogMaterial>& material);
ZTTagNameList GetCatalogSystemTags(const std::shared_ptr<ZTCatalogDocument>& document);
// The tone tests over those names, rulers skipped; false for a null object.
bool IsMonochromeToneCatalogMaterial(const std::shared_ptr<ZTCatalogMaterial>& material);
bool IsMonochromeToneCatalogMaterial(const std::shared_ptr<ZTCatalogDocument>& document);
bool IsGradationToneCatalogMaterial(const std::shared_ptr<ZTCatalogMaterial>& material);
bool IsGradationToneCatalogMaterial(const std::shared_ptr<ZTCatalogDocument>& document);

void AddUniqueTagName(const std::shared_ptr<ZTTagNameList>& names, const ZTString& name);
void AddToneTags(const std::shared_ptr<ZTTagNameList>& names, int32_t screeningType, int32_t noiseSize,
                 double lineCount, bool withDensity, int32_t density);

} // namespace Zantor
