#pragma once
// The facts about a module that its resource package names in a module record: sixteen optional texts
// (application title, name, version, folders, ...) read from module strings of the same package.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTImportResourceStream;
class ZTResource;
class ZTString;

class ZTModuleInfo {
public:
    static constexpr int32_t kSlotCount = 16;

    ZTModuleInfo();
    ZTModuleInfo(const ZTModuleInfo& other);
    // Shares the source's strings.
    ZTModuleInfo& operator=(const ZTModuleInfo& other);
    virtual ~ZTModuleInfo();

    // Fills the slots from a record of section "ZTModuleInfo" (any other section reads nothing), fetching
    // the strings from the package. A missing string or a folder text that does not name a folder inside
    // its base ends the read with that failure; the slots filled before stay.
    void Read(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);

    // Each copies its slot into out, or clears out when the slot is absent.
    void GetText0(ZTString& out) const { Get(0, out); }    // application title
    void GetText1(ZTString& out) const { Get(1, out); }    // application name
    void GetText4(ZTString& out) const { Get(4, out); }
    void GetText6(ZTString& out) const { Get(6, out); }
    void GetText7(ZTString& out) const { Get(7, out); }    // application version
    void GetText9(ZTString& out) const { Get(9, out); }
    void GetText11(ZTString& out) const { Get(11, out); }  // per-user folder in roaming application data
    void GetText12(ZTString& out) const { Get(12, out); }  // the module's documents folder
    void GetText15(ZTString& out) const { Get(15, out); }  // per-user settings folder

    // Any slot; null when absent.
    std::shared_ptr<const ZTString> GetSlot(int32_t slot) const;

private:
    void Get(int32_t slot, ZTString& out) const;

    std::shared_ptr<ZTString> m_slots[kSlotCount];
};

// The package's module record copied into out; an empty package pointer throws ZTException code 2.
void GetResourceModuleInfo(ZTModuleInfo& out, std::shared_ptr<ZTResource> package);

// Gives the resource reader what it needs from this library and those below it: the module-record
// reader and the identifier registry, and SetUserDataRoot its registrar (the named-string table). Part
// of the framework's start-up, beside the image services of graphics.
void InstallResourceServices();

} // namespace Zantor
