#pragma once
// The table that pairs the framework's data kinds with clipboard formats, the platform-neutral names of
// the standard formats, the drag-tracking record the drag source fills, and the process tag of dragged
// data. Every table operation throws ZTException code 1 while the table does not exist.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTData;
class ZTString;

struct SClipboardFormatPair {
    uint32_t kind;
    uint16_t format;
};
using ZTClipboardFormatTable = std::vector<SClipboardFormatPair>;

// The kind of the drag marker: a private kind whose bytes are the dragging process's tag.
extern ZTIdentifier kDragSourceProcessKind;
// Its registered name: a fixed GUID text, the same wherever the marker is registered or read.
extern const char16_t kDragSourceProcessName[];

// Registers the marker kind under its name with the form-data format registry; ZTException code 1 when
// the registry does not exist.
void RegisterInProcessDragFormat();

// Does nothing when the table exists.
void CreateClipboardFormatTable();
void DestroyClipboardFormatTable();
const ZTClipboardFormatTable& GetClipboardFormatTable();
// The kind of the first pair with the format, 0 for none.
uint32_t DataKindOfClipboardFormat(uint16_t format);
// False for the three fixed kinds; otherwise whether the table lists the kind.
bool IsPrivateDataKind(uint32_t kind);
void ClipboardFormatsOfDataKind(std::vector<uint16_t>& out, uint32_t kind);
// The format to read among the available ones; 0 for none.
uint16_t ChooseClipboardFormat(uint32_t kind, const std::vector<uint16_t>& available);
void ClipboardFormatsToOffer(std::vector<uint16_t>& out, uint32_t kind);
// Registers the clipboard format of a named private kind and appends the pair (code 1 on failure).
void RegisterPrivateClipboardFormat(uint32_t kind, const ZTString& name);
bool GetStandardFormatName(ZTString& out, uint16_t format);
bool GetStandardFormatFromName(uint16_t& out, const ZTString& name);
bool StandardFormatNamesOfDataKind(std::vector<std::shared_ptr<ZTString>>& out, uint32_t kind);

// What a running drag reports to its source on each question, and the source's answers.
struct SLegacyDropSourceEventParameter {
    double x = 0.0;
    double y = 0.0;
    int32_t buttons = 0;    // 1 left, 2 right, 4 middle, 8 and 16 the extra buttons
    int32_t modifiers = 0;  // 1 Alt, 2 Shift, 4 Ctrl
    int32_t escape = 0;
    int32_t answer = 3;  // continue question: 1 go on, 2 drop, 3 cancel
    int32_t effect = 0;  // 0 none, 1 copy, 2 move, 3 link
    int32_t cursor = 1;  // feedback question: 1 the system's drag cursors
};

// Each answers false for a null record.
bool GetDragStatePosition(const SLegacyDropSourceEventParameter* record, SPointD& out);
bool SetDragStateContinueAnswer(SLegacyDropSourceEventParameter* record, int32_t value);
bool GetDragStateEffect(const SLegacyDropSourceEventParameter* record, int32_t& out);
bool SetDragStateFeedbackAnswer(SLegacyDropSourceEventParameter* record, int32_t value);

// Four bytes, the process id most significant first.
void MakeProcessTag(ZTData& out);
// Whether the drag this process runs offers the kind; false when none runs.
bool CurrentDragHasDataKind(uint32_t kind);

} // namespace Zantor
