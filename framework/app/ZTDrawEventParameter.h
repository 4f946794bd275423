#pragma once
// The payload of draw events: the graphic context, the rectangle to redraw, the window's draw flags and
// the interface colours in force.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTGraphicContext;

extern ZTIdentifier DrawEvent;
extern ZTIdentifier DrawEventKey;

struct SDrawEventParameter {
    std::shared_ptr<ZTGraphicContext> context;
    SRect updateRect{0, 0, 0, 0};
    int32_t drawFlags = 0;
    std::shared_ptr<std::vector<ZTRGBColor>> colors;
};

class ZTDrawEventParameter : public ZTEventParameter<ZTDrawEventParameter, SDrawEventParameter> {
public:
    using SDrawEventParameter = Zantor::SDrawEventParameter;

    ZTDrawEventParameter();
    explicit ZTDrawEventParameter(uint32_t kind);
    explicit ZTDrawEventParameter(const ZTEvent& event);
    // The fallback colour is not copied.
    ZTDrawEventParameter(const ZTDrawEventParameter& other);
    ZTDrawEventParameter& operator=(const ZTDrawEventParameter& other);
    ~ZTDrawEventParameter() override;

    static uint32_t GetKey();
    static bool IsDrawEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDrawEventKind(kind); }

    const std::shared_ptr<ZTGraphicContext>& GetGraphicContext() const noexcept { return m_record.context; }
    void SetGraphicContext(const std::shared_ptr<ZTGraphicContext>& context) { m_record.context = context; }
    const SRect& GetUpdateRect() const noexcept { return m_record.updateRect; }
    void SetUpdateRect(const SRect& rect) noexcept { m_record.updateRect = rect; }
    int32_t GetDrawFlags() const noexcept { return m_record.drawFlags; }
    void SetDrawFlags(int32_t flags) noexcept { m_record.drawFlags = flags; }
    // Shared with every copy of the payload.
    void SetColorTable(const std::shared_ptr<std::vector<ZTRGBColor>>& colors) { m_record.colors = colors; }
    const std::shared_ptr<std::vector<ZTRGBColor>>& GetColorTable() const noexcept { return m_record.colors; }
    // The table's colour; the fallback colour without a table or for an index outside it.
    const ZTRGBColor& GetColor(int32_t index) const;
    // Replaces the table's colour; nothing without a table or for an index outside it.
    void SetColor(int32_t index, const ZTRGBColor& color);

private:
    ZTRGBColor m_fallback;
};

} // namespace Zantor
