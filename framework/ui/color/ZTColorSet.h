#pragma once
// Named, ordered colour entries that a swatch shows as cells. In memory only: no stored form.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTColorSetItem {
public:
    ZTColorSetItem();
    explicit ZTColorSetItem(const ZTRGBColor& color);
    ZTColorSetItem(const ZTColorSetItem& other) = default;
    ZTColorSetItem& operator=(const ZTColorSetItem& other) = default;
    virtual ~ZTColorSetItem();

    void Assign(const ZTColorSetItem& other) { *this = other; }
    void GetColor(ZTRGBColor& out) const { out = m_color; }
    const ZTRGBColor& GetColor() const noexcept { return m_color; }
    void GetName(ZTString& out) const { out = m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    // A transparent entry stands for no colour at all.
    int32_t IsTransparent() const noexcept { return m_transparent; }
    void SetTransparent(int32_t transparent) noexcept { m_transparent = transparent; }

private:
    ZTRGBColor m_color;
    int32_t m_transparent = 0;
    ZTString m_name;
};

class ZTColorSet {
public:
    ZTColorSet() = default;
    ZTColorSet(const ZTColorSet&) = delete;
    ZTColorSet& operator=(const ZTColorSet&) = delete;
    virtual ~ZTColorSet();

    int32_t GetCount() const noexcept { return int32_t(m_items.size()); }
    // A copy of the entry; outside the list a default entry and 0.
    int32_t GetItem(int32_t index, ZTColorSetItem& out) const;
    void AddItem(const ZTColorSetItem& item) { m_items.push_back(std::make_shared<ZTColorSetItem>(item)); }
    // The built-in 128 colours, entry 2 transparent, named from the framework's strings.
    void MakeDefault();
    // Names the first 128 entries from the framework's strings; fewer entries change nothing.
    void SetDefaultNames();
    // The name the colour dialog's set choice shows.
    void GetName(ZTString& out) const { out = m_name; }
    void SetName(const ZTString& name) { m_name = name; }

private:
    ZTString m_name;
    std::vector<std::shared_ptr<ZTColorSetItem>> m_items;
};

std::shared_ptr<ZTColorSet> MakeColorSet();

} // namespace Zantor
