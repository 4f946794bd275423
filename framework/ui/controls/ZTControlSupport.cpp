#include "framework/ui/controls/ZTControlSupport.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/ZTResourceKey.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/LabelTextsWin.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

std::shared_ptr<ZTFont> FindInterfaceFont() {
    try {
        return GetFont(FontIdInterface);
    } catch (const ZTException&) {
        return nullptr;
    }
}

void MakeControlTitle(ZTString& out, const ZTString& raw, bool ellipsis, ZTView& view) {
    Legacy::MakeMnemonicLabel(out, raw, ellipsis, Legacy::MnemonicKey(char16_t(view.GetStyle())));
}

void AnnounceTitleChange(ZTView& view, const ZTString& raw) {
    view.SetAutoToolTipText(raw);
    view.InvalidatePreferredSize();
    view.Invalidate();
}

double RoundControlPosition(double v) { return std::trunc(v < 0 ? v - 0.50000001 : v + 0.50000001); }

bool LoadControlBase(ZTView& view, ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package,
                     const char* className) {
    if (!record.IsSection(ZTString(className))) {
        view.ZTView::LoadFromResource(record, package);
        return false;
    }
    const uint16_t mnemonic = view.GetStyle();
    {
        ZTImportResourceStream base(record, 1);
        view.ZTView::LoadFromResource(base, package);
    }
    // The base record stores the mnemonic without announcing it.
    if (view.GetStyle() != mnemonic) view.StyleChanged();
    return true;
}

void ReadIdentifierList(std::vector<uint32_t>& out, ZTImportResourceStream& record, int32_t countEntry) {
    out.clear();
    const int32_t count = record.ReadInt32(countEntry);
    if (count <= 0) return;
    ZTImportResourceStream list(record, countEntry + 1);
    // A count beyond the list's own entries reads nothing more.
    const int32_t n = std::min(count, list.GetFieldCount());
    for (int32_t i = 1; i <= n; ++i) {
        ZTImportResourceStream element(list, i);
        if (const uint32_t id = element.ReadUInt32(1)) out.push_back(id);
    }
}

bool ReadStringEntry(ZTString& out, ZTImportResourceStream& record, int32_t entry,
                     const std::shared_ptr<ZTResource>& package) {
    const uint32_t id = record.ReadUInt32(entry);
    if (id == 0) return false;
    GetResourceString(out, id, package);
    return true;
}

bool ReadButtonPictureEntries(ZTPiece& out, ZTImportResourceStream& record, int32_t entry,
                              const std::shared_ptr<ZTResource>& package) {
    bool found = false;
    if (const uint32_t id = record.ReadUInt32(entry)) {
        GetResourcePiece(out, id, package);
        found = true;
    }
    return ReadRegisteredPictureEntry(out, record, entry + 1, package) || found;
}

void ReadResourceKeyEntry(ZTResourceKey& key, ZTImportResourceStream& record, int32_t entry,
                          const std::shared_ptr<ZTResource>& package) {
    const uint32_t index = record.ReadUInt32(entry);
    if (index == 0)
        key.SetId(0);
    else
        key.SetPackageEntry(package, int32_t(index));
}

bool ReadRegisteredPictureEntry(ZTPiece& out, ZTImportResourceStream& record, int32_t entry,
                                const std::shared_ptr<ZTResource>& package) {
    ZTResourceKey key;
    ReadResourceKeyEntry(key, record, entry, package);
    const uint32_t id = key.GetId();
    if (id == 0) return false;
    GetIconKindPicture(id, out);
    return true;
}

bool QueryMenuItemCommand(ZTView& view, ZTMenuItem& item, ZTCommandEventParameter& answer) {
    ZTCommandEventParameter query(CommandQueryEvent);
    query.SetCommand(item.GetCommand());
    query.SetArgument(item.GetArgument());
    ZTEvent event;
    query.WriteTo(event);
    if (!view.DispatchEvent(event)) return false;
    answer.ReadFrom(event);
    return true;
}

} // namespace Zantor
