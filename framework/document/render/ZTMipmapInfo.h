#pragma once
// One level of a mipmap: its scale in percent and its image, stored as one row of "MipmapInfo" that links
// the level's "Offscreen" row and the next level's row.
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;
class ZTVOffscreen;

class ZTMipmapInfo : public ZTElement {
public:
    ~ZTMipmapInfo() override;

    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // With the owner's "MipmapInfo" scheme when its file has one.
    static std::shared_ptr<ZTMipmapInfo> Create(const std::shared_ptr<ZTElement>& owner, double scale,
                                                const std::shared_ptr<ZTVOffscreen>& offscreen);
    // Empty when there is no row; next is then left as it was.
    static std::shared_ptr<ZTMipmapInfo> ReadRecord(ZTDB& db, ZTDBTable& table, uint32_t mainId,
                                                    const std::shared_ptr<ZTElement>& owner, uint32_t& next,
                                                    int32_t& imageStatus);
    void WriteRecord(ZTDB& db, ZTDBTable& table, uint32_t next, bool keep);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void MarkRemoved() override;
    void UnmarkRemoved() override;

    double GetScale() const { return m_scale; }
    std::shared_ptr<ZTVOffscreen> GetOffscreen() const { return m_offscreen; }
    void ClearOffscreen();

private:
    using ZTElement::ZTElement;

    std::weak_ptr<ZTMipmapInfo> m_self;
    double m_scale = 100.0;
    std::shared_ptr<ZTVOffscreen> m_offscreen;
};

} // namespace Zantor
