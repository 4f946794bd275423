/*
 * Looks a numeric kind code up in a small fixed table and copies out the name stored beside it.
 */
#include "framework/library/catalog/DocumentKindName.h"

namespace Zantor {

namespace {

struct SDocumentKind {
    int32_t code;
    const char* name;
};

constexpr SDocumentKind kDocumentKinds[] = {
    {100, "velmorapage"},     {102, "quilvaneformat"},   {110, "velmorawork"},      {111, "velmorawork2"},
    {120, "briselwork"},      {130, "gulvanework"},      {131, "gulvanecharacter"}, {132, "gulvanebg"},
    {133, "gulvaneobject"},   {140, "ostranework"},      {141, "ostranecharacter"}, {142, "ostranefeature"},
    {143, "ostranebg"},       {144, "ostraneobject"},    {150, "tamvoro"},          {151, "tdv"},
};

} // namespace

bool GetDocumentKindName(int32_t code, ZTString& out) {
    out.Clear();
    // The codes have gaps and only an exact match counts: 102 gives "quilvaneformat", while 101
    // leaves out empty and returns false.
    for (const SDocumentKind& kind : kDocumentKinds) {
        if (kind.code != code) continue;
        out = ZTString(kind.name);
        return true;
    }
    return false;
}

} // namespace Zantor
