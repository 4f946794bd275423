#pragma once
// A one-, two- or three-point perspective ruler: its vanishing points (a chain of their own), the
// eye-level and move handles, the grid and the camera distance; a row of "RulerPerspective" chained from
// the manager's "FirstPerspective".
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "framework/document/vector/ZTRulerVanishPoint.h"

namespace Zantor {

class ZTRulerPerspective : public ZTSpecialRuler {
public:
    static const char* const kTable;
    // Declares "RulerVanishPoint" first when the file lacks it.
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // Without a stored "PerspectiveType" the type follows the vanishing points read: 1, 2, else 3.
    static std::shared_ptr<ZTRulerPerspective> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                          const std::shared_ptr<ZTElementScheme>& scheme,
                                                          const std::shared_ptr<ZTElement>& owner, uint32_t index,
                                                          uint32_t& next) {
        return ReadAs<ZTRulerPerspective>(db, table, scheme, owner, index, next);
    }
    static std::shared_ptr<ZTRulerPerspective> Clone(const std::shared_ptr<ZTElement>& owner,
                                                     const ZTRulerPerspective& source, bool keepIndex);
    void CopyValuesFrom(const ZTRulerPerspective& source);

    // Handles, grid origin and every vanishing point with its guide lines.
    void Translate(int32_t dx, int32_t dy) override;
    bool IsSelected() const override { return (selection & 1) != 0; }
    // The vanishing points' rows first, then the ruler's.
    void MarkRemoved() override;
    void UnmarkRemoved() override;
    bool HasUnreadVanishPoints() const { return m_unreadVanish != 0; }
    // The vanishing points' ids the stored chain named: those read and the link it stopped at.
    void CollectNamedVanishPoints(std::set<uint32_t>& ids) const;

    std::vector<std::shared_ptr<ZTRulerVanishPoint>> vanishPoints;
    uint32_t flag = 0;
    int32_t selection = 0;
    int32_t perspectiveType = 1;
    double eyeLevelHandleX = 0.0, eyeLevelHandleY = 0.0;
    double moveHandleX = 0.0, moveHandleY = 0.0;
    double gridOriginX = 0.0, gridOriginY = 0.0;
    uint32_t gridFlag = 0;
    double gridSize = 10.0;
    double cameraNear = 300.0;

protected:
    void QueueValues(ZTDBTableRow& row) override;
    void QueueReads(ZTDBTableRow& row) override;
    void FinishRead(ZTDB& db, ZTDBTableRow& row) override;
    void WriteSubElements(ZTDB& db, bool keep) override;

private:
    friend class ZTSpecialRuler;
    using ZTSpecialRuler::ZTSpecialRuler;

    int32_t m_readType = 0;
    uint32_t m_readFirstVanish = 0;
    // The stored vanishing point id where the chain found no row: written back while unread.
    uint32_t m_unreadVanish = 0;
};

} // namespace Zantor
