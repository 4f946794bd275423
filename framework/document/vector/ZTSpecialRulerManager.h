#pragma once
// Every special ruler of one ruler layer, in one ordered list per kind, stored as a row of
// "SpecialRulerManager" that names the first ruler of each kind, the rulers of a kind chained through
// their tables' "NextIndex"; copied between layers and files and moved with the layer's contents.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/document/vector/ZTRulerGuide.h"
#include "framework/document/vector/ZTRulerKinds.h"
#include "framework/document/vector/ZTRulerPerspective.h"

namespace Zantor {

// The code by which a ruler's kind is reported and addressed.
enum ZTSpecialRulerKind : int32_t {
    kRulerKindParallel = 1,
    kRulerKindEmit = 2,
    kRulerKindCurveEmit = 3,
    kRulerKindConcentricCircle = 4,
    kRulerKindPerspective = 5,
    kRulerKindGuide = 6,
    kRulerKindSymmetry = 7,
    kRulerKindCurveParallel = 8,
    kRulerKindMultiCurve = 9,
};

class ZTSpecialRulerManager : public ZTElement {
public:
    static constexpr size_t kListCount = 9;
    static const char* const kTable;
    // The nine kinds' codes in list order.
    static const std::array<int32_t, kListCount> kListKinds;

    ~ZTSpecialRulerManager() override;

    // Declares the ruler tables the file lacks first, each manager column linked to its ruler table.
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // A fresh MainId from the owner's file; without an owner or that scheme, a manager without a scheme.
    static std::shared_ptr<ZTSpecialRulerManager> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTSpecialRulerManager> Clone(const std::shared_ptr<ZTElement>& owner,
                                                        const ZTSpecialRulerManager& source, bool keepIndex);
    // Empty when the table or the row is missing; a missing ruler table skips its kind, a chain ends at a
    // missing row or at a MainId it has already read.
    static std::shared_ptr<ZTSpecialRulerManager> ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                             uint32_t index);
    void WriteRecord(ZTDB& db, bool keep);

    // The source's rulers cloned under this manager's owner, appended kind by kind.
    void CopyFrom(const ZTSpecialRulerManager& source, bool keepIndex, bool clearFirst);
    // As CopyFrom with fresh MainIds, reporting (kind code, position in its list) of each clone.
    void AppendCopies(const ZTSpecialRulerManager& source, std::vector<std::pair<int32_t, int32_t>>& results);
    void RemoveAll();
    bool HasRulers() const;
    // Every ruler but the parallel ones; with onlySelected, only the selected.
    void Translate(int32_t dx, int32_t dy, bool onlySelected);
    // Kind codes 2 to 9 only; nothing past the list's end.
    void TranslateRulerAt(int32_t kind, int32_t position, int32_t dx, int32_t dy);

    std::shared_ptr<ZTRulerCurveParallel> GetCurveParallelAt(size_t position) const;
    std::shared_ptr<ZTRulerMultiCurve> GetMultiCurveAt(size_t position) const;
    std::shared_ptr<ZTRulerEmit> GetEmitAt(size_t position) const;
    std::shared_ptr<ZTRulerCurveEmit> GetCurveEmitAt(size_t position) const;
    std::shared_ptr<ZTRulerConcentricCircle> GetConcentricCircleAt(size_t position) const;
    std::shared_ptr<ZTRulerGuide> GetGuideAt(size_t position) const;
    std::shared_ptr<ZTRulerPerspective> GetPerspectiveAt(size_t position) const;
    std::shared_ptr<ZTRulerSymmetry> GetSymmetryAt(size_t position) const;

    // The list of a kind code; empty for an unknown code.
    const std::vector<std::shared_ptr<ZTSpecialRuler>>& GetList(int32_t kind) const;
    // Appends a ruler to its kind's list (rulers made by the layer's tools or by tests).
    void Append(int32_t kind, const std::shared_ptr<ZTSpecialRuler>& ruler);

    // A list whose chain, or a perspective ruler whose vanishing points, the open could not read to the end, or
    // a row of a list's table that its chain did not reach.
    bool HasUnreadRulers() const;

    // Every ruler's rows, then the manager's own.
    void MarkRemoved() override;
    void UnmarkRemoved() override;
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTSpecialRulerManager> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                       const std::shared_ptr<ZTElement>& owner, uint32_t mainId);
    std::shared_ptr<ZTSpecialRuler> At(int32_t kind, size_t position) const;

    std::weak_ptr<ZTSpecialRulerManager> m_self;
    std::array<std::vector<std::shared_ptr<ZTSpecialRuler>>, kListCount> m_lists;
    // Per list, the stored ruler id where its chain found no row: written back while unread.
    std::array<uint32_t, kListCount> m_unreadLinks{};
    // The open found rows of the layer in a list's table that no link of the list reached.
    bool m_unreachedRows = false;
};

} // namespace Zantor
