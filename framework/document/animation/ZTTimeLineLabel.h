#pragma once
// A named frame of an animation time line: one "TimeLineLabel" row. A time line keeps its labels as a
// chain of rows, each naming the next.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;

class ZTTimeLineLabel : public ZTElement {
public:
    explicit ZTTimeLineLabel(const ZTElementConstruction& construction) : ZTElement(construction) {}

    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // A new label of the owner's file (MainId 0 asks the scheme for one).
    static std::shared_ptr<ZTTimeLineLabel> Create(const std::shared_ptr<ZTElement>& owner, uint32_t mainId = 0);
    // Empty, next untouched, without an owner, a scheme or the row.
    static std::shared_ptr<ZTTimeLineLabel> Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& owner,
                                                 uint32_t mainId, uint32_t& next);
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    const ZTString& GetName() const { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    double GetFrame() const noexcept { return m_frame; }
    void SetFrame(double frame) noexcept { m_frame = frame; }
    uint32_t GetType() const noexcept { return m_type; }
    void SetType(uint32_t type) noexcept { m_type = type; }

private:
    std::weak_ptr<ZTTimeLineLabel> m_self;
    ZTString m_name;
    double m_frame = 0.0;
    uint32_t m_type = 0;
};

using ZTTimeLineLabelList = std::vector<std::shared_ptr<ZTTimeLineLabel>>;

// Refills the list from the chain at first. The chain ends at 0, a missing row or an index already read;
// a document without the table reads as no labels and does not get the table. Answers the index whose row
// was missing (0 when there was none), for the owner to write back while it stays unread.
uint32_t ReadTimeLineLabels(ZTTimeLineLabelList& labels, ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                            uint32_t first);
// The labels as a chain in list order, empty entries passed over, the last naming `unread`; nothing for an
// empty list.
void WriteTimeLineLabels(const ZTTimeLineLabelList& labels, ZTDB& db, bool keep, uint32_t unread = 0);

} // namespace Zantor
