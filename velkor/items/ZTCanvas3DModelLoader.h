#pragma once
// One stored model of a document's 3D model bank: its kind and identifier, and a "Canvas3DModelLoader"
// row holding the model as a complete 3D data file. A row keeps the model bytes it was first written
// with; later saves rewrite only its link to the next loader.
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"
#include "velkor/core/VKDUuid.h"

namespace Velkor {
class VKCCatalogBank;
}

namespace Zantor {

class ZTCanvasItemBank;
class ZTDB;
class ZTDBTable;

// The model kinds and the catalog collections they live in.
enum : int32_t { kCanvas3DModelCharacter = 0, kCanvas3DModelObject = 1, kCanvas3DModelStage = 2 };

class ZTCanvas3DModelLoader : public ZTElement {
public:
    explicit ZTCanvas3DModelLoader(const ZTElementConstruction& construction) : ZTElement(construction) {}

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    int32_t GetModelKind() const noexcept { return m_kind; }
    const Velkor::VKDUuid& GetModelUuid() const noexcept { return m_uuid; }
    bool Matches(int32_t kind, const Velkor::VKDUuid& uuid) const { return kind == m_kind && uuid == m_uuid; }
    bool HasUnknownModelKind() const noexcept { return m_kind < kCanvas3DModelCharacter || m_kind > kCanvas3DModelStage; }
    // A loader of a known kind read from a row whose model did not read back: its row is the model's only copy.
    bool HasUnreadModel() const noexcept { return m_unreadModel; }

    bool Write(ZTDB& db, ZTDBTable& table, const std::shared_ptr<Velkor::VKCCatalogBank>& catalog, bool copy,
               uint32_t next);

private:
    friend std::shared_ptr<ZTCanvas3DModelLoader> CreateCanvas3DModelLoader(const std::shared_ptr<ZTCanvasItemBank>&,
                                                                            int32_t, const Velkor::VKDUuid&);
    friend std::shared_ptr<ZTCanvas3DModelLoader> LoadCanvas3DModelLoader(ZTDB&, ZTDBTable&,
                                                                          const std::shared_ptr<ZTElementScheme>&,
                                                                          const std::shared_ptr<ZTCanvasItemBank>&,
                                                                          uint32_t,
                                                                          const std::shared_ptr<Velkor::VKCCatalogBank>&,
                                                                          uint32_t&);
    static std::shared_ptr<ZTCanvas3DModelLoader> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                       const std::shared_ptr<ZTCanvasItemBank>& bank, uint32_t mainId);

    int32_t m_kind = kCanvas3DModelCharacter;
    Velkor::VKDUuid m_uuid;
    bool m_unreadModel = false;
    std::weak_ptr<ZTCanvas3DModelLoader> m_self;
};

// A loader of MainId 0 (a new id from the scheme; 0 when the file declares no loader table).
std::shared_ptr<ZTCanvas3DModelLoader> CreateCanvas3DModelLoader(const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                                 int32_t kind, const Velkor::VKDUuid& uuid);
// Empty, next left as given, when the row is missing. A model that reads back joins the catalog bank's
// collection of its kind; one that does not still gives its loader.
std::shared_ptr<ZTCanvas3DModelLoader> LoadCanvas3DModelLoader(ZTDB& db, ZTDBTable& table,
                                                               const std::shared_ptr<ZTElementScheme>& scheme,
                                                               const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                               uint32_t mainId,
                                                               const std::shared_ptr<Velkor::VKCCatalogBank>& catalog,
                                                               uint32_t& next);

} // namespace Zantor
