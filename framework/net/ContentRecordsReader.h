#pragma once
// The reader of replies that carry content records with their whole file lists (listings, upload
// commits): read as a stream, record by record, so that memory grows with the records kept and never
// with a document tree, whatever number of files a user's content holds.
#include <functional>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/net/CloudContentInfo.h"

namespace Zantor {

struct SContentRecordsReply {
    ZTString errorNumber;  // the root's "errno", "" when absent
    ZTString message;      // the first "message" element's text
    ZTString resourceId;   // the text of a "resourceId" child of the root
    bool hasResourceId = false;
    bool tooLarge = false;  // refused for holding more records than memory or the budget allows
};

// The record a "Content" element (a child of the root or of its "PermittedContent") is read into; its
// files are cleared first and its other fields set by the elements present, as ParseContentRecord does.
using ZTContentRecordTarget = std::function<SCloudContentInfo&()>;

// False when the bytes are no well-formed document with a root, or hold more records than memory can or
// than a reply's budget allows (far above the files of any listing within the reply limit).
bool ReadContentRecordsReply(SContentRecordsReply& out, const ZTData& bytes, const ZTContentRecordTarget& target);

} // namespace Zantor
