#pragma once
// The platform-neutral window, as far as the view toolkit needs it yet: creation from the four creation
// words of a layout, the property store (which lists the window's attachments) and the reading of the
// window's own layout record.
#include <any>
#include <array>
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTImportResourceStream;
class ZTResource;
class ZTVault;

struct SWindowCreationRecord {
    std::array<uint32_t, 4> words{};
};

class ZTWindow {
public:
    explicit ZTWindow(const SWindowCreationRecord& record);
    ZTWindow(const ZTWindow&) = delete;
    ZTWindow& operator=(const ZTWindow&) = delete;

    static std::shared_ptr<ZTWindow> Create(const SWindowCreationRecord& record);

    // Reads the window's own properties and creates its views; the base reads nothing yet.
    virtual void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
    virtual ~ZTWindow();
    // The property store's hooks; the base stores directly.
    virtual void SetPropertyValue(uint32_t id, std::any& value);
    virtual const std::any& GetPropertyValue(uint32_t id);
    virtual void ErasePropertyValue(uint32_t id);

    ZTVault& GetVault() const { return *m_vault; }
    const SWindowCreationRecord& GetCreationRecord() const noexcept { return m_creation; }

private:
    SWindowCreationRecord m_creation;
    std::shared_ptr<ZTVault> m_vault;
};

} // namespace Zantor
