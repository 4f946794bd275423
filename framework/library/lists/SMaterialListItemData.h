#pragma once
// The flat record from which the material list builds one item: the texts it shows and the values behind
// its badges and marks. The list controller makes it from a material model; the list copies it.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SMaterialListItemData {
    int32_t id = 0;
    ZTString name;
    ZTString secondName;
    // 1 when the title reads second name, blank, name; 0 without a second name.
    int32_t secondNameFirst = 0;
    ZTString detailLine1;
    ZTString detailLine2;
    ZTString detailLine3;
    ZTString detailLine4;
    ZTString cloudLine;
    // The catalog item's updated, uploaded, not-yet-downloaded and editing words, in this order.
    int32_t catalogValue1 = 0;
    int32_t catalogValue2 = 0;
    int32_t catalogValue3 = 0;
    int32_t catalogValue4 = 0;
    int32_t needsUpdate = 0;
    int32_t secondState = 0;
    // 0 no cloud entry, 1 not in the cloud, 2 a cloud placeholder, 3 in the cloud.
    int32_t cloudState = 0;
    int32_t sharedState = 0;
    int32_t hasContentNumber = 0;
};

// The texts gathered from a material before the record is composed; an empty pointer when its source gives
// nothing.
struct SMaterialListItemTexts {
    int32_t id = 0;
    std::shared_ptr<ZTString> a;
    std::shared_ptr<ZTString> b;
    std::shared_ptr<ZTString> c;
    std::shared_ptr<ZTString> d;
    int32_t secondNameFirst = 0;
    std::shared_ptr<ZTString> e;
    std::shared_ptr<ZTString> f;
};

} // namespace Zantor
