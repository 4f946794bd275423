#pragma once
// The process-wide list of the faces and mixed fonts attributed text may name, installed by the host
// application, and the lookups in it.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/ui/text/ZTMixedFont.h"

namespace Zantor {

class ZTFontList {
public:
    ZTFontList();
    virtual ~ZTFontList();

    // The host application's part: the list every lookup uses; null removes it.
    static void Install(std::shared_ptr<ZTFontList> list);
    // ZTException code 1 when none is installed.
    static std::shared_ptr<ZTFontList> GetInstalled();

    void AddEntry(std::shared_ptr<ZTMixedFont> entry);
    int32_t GetCount() const noexcept { return int32_t(m_entries.size()); }
    // Null outside the list.
    std::shared_ptr<ZTMixedFont> GetEntry(int32_t i) const;

    // -1 until computed.
    int32_t m_preferredInstalled = -1;

private:
    std::vector<std::shared_ptr<ZTMixedFont>> m_entries;
};

// Lookups in the installed list; each throws ZTException code 1 when no list is installed.
int32_t GetFontCount();
std::shared_ptr<ZTString> GetDisplayNameAt(int32_t i);
std::shared_ptr<ZTString> GetPrimaryNameAt(int32_t i);
int32_t IsMixedFontAt(int32_t i);
// Display names first, then primary names, both compared with case folded; -1 when not found.
int32_t FindFontIndex(const ZTString& name);
std::shared_ptr<ZTMixedFont> FindFont(const ZTString& name);
// The framework's module strings 0x550085 and 0x55008A.
std::shared_ptr<ZTString> GetDefaultFaceName();
std::shared_ptr<ZTString> GetPreferredFaceName();
// The default face also without a list: the text engine falls back to it where a lookup finds no list.
std::shared_ptr<ZTString> GetFrameworkDefaultFaceName();
bool IsPreferredFaceInstalled();
std::shared_ptr<ZTString> GetStandardFaceName();

struct SRichRubyRecord;
// The face a rich ruby is drawn with: the list's primary name of the record's face, or the default face
// when the list does not know the face or it is a mixed font (no face of its own).
std::shared_ptr<ZTString> GetRubyFaceName(const SRichRubyRecord& record);
// The ruby's size: its percentage of the base text's size.
double GetRubyFontSize(const SRichRubyRecord& record, double baseSize);

} // namespace Zantor
