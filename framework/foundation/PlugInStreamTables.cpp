/*
 * Fills the two function tables that give plug-ins plain calls onto the stream classes. An entry
 * casts its handle back to the wrapper, fetches the stream and runs one operation through Guarded,
 * which catches what the operation throws. Reader and Writer choose the wrapper, and WriterStep
 * turns an operation without a result into a 1 or 0 answer. Create starts the life of a handle and
 * Destroy ends it.
 */
#include "framework/foundation/PlugInStreamTables.h"

#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTWrapExportStream.h"
#include "framework/foundation/ZTWrapImportStream.h"

namespace Zantor {

// Plug-ins find entries by slot position, so a changed slot count must not slip in unnoticed. 14
// is the size slot plus 13 functions, and 16 below is the size slot plus 15.
static_assert(sizeof(SImportStreamTable) == 14 * sizeof(void*));
static_assert(sizeof(SExportStreamTable) == 16 * sizeof(void*));

namespace {

// Plug-ins are not C++ callers: every entry turns a throw, or a null handle, into its failure answer.
template <class Wrapper, class R, class F>
R Guarded(void* handle, R failure, F&& op) noexcept {
    // Tested before the cast, since the reference made below must never come from a null pointer.
    if (!handle) return failure;
    try {
        // The cast is unchecked: the handle has to come from Create of this same Wrapper and must
        // not have been destroyed yet.
        return op(*static_cast<Wrapper*>(handle));
    } catch (...) {
        return failure;
    }
}

// R is deduced from the failure argument, which is why callers spell out int64_t(-1) or
// uint8_t(0). A bare -1 would make R an int and narrow a 64-bit size or position.
template <class R, class F>
R Reader(void* handle, R failure, F&& op) noexcept {
    return Guarded<ZTWrapImportStream>(handle, failure,
                                       [&](ZTWrapImportStream& w) -> R { return op(w.GetImportStream()); });
}

template <class R, class F>
R Writer(void* handle, R failure, F&& op) noexcept {
    return Guarded<ZTWrapExportStream>(handle, failure,
                                       [&](ZTWrapExportStream& w) -> R { return op(w.GetExportStream()); });
}

// The 1 is reached only when op returns normally; if it throws, Guarded answers the 0 passed as
// failure.
template <class F>
int32_t WriterStep(void* handle, F&& op) noexcept {
    return Writer(handle, int32_t(0), [&](ZTExportStream& s) {
        op(s);
        return int32_t(1);
    });
}

template <class Wrapper>
void* Create(const char16_t* units, int32_t count) noexcept {
    // Null units are accepted with a count of 0, which makes an empty string; null with a positive
    // count is refused before it is read from.
    if (count < 0 || (!units && count > 0)) return nullptr;
    try {
        return new Wrapper(count > 0 ? ZTString(units, count) : ZTString());
    } catch (...) {
        return nullptr;
    }
}

template <class Wrapper>
void Destroy(void* handle) noexcept {
    // Deleting null does nothing, so Destroy needs no null test of its own. The handle is dead
    // afterwards.
    delete static_cast<Wrapper*>(handle);
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// Low 2 with high 1 gives 4294967298.
uint64_t Join(uint32_t low, uint32_t high) noexcept { return (uint64_t(high) << 32) | low; }

// Import entries.
int64_t ImportSize(void* h) noexcept {
    return Reader(h, int64_t(-1), [](ZTImportStream& s) { return s.GetStreamSize(); });
}
// A failed value read looks the same as a stored 0, here and in the other value readers. ReadBlock
// reports success apart from the data, for callers that must tell the two apart.
uint8_t ReadU8(void* h) noexcept {
    return Reader(h, uint8_t(0), [](ZTImportStream& s) { return s.ReadUInt8(); });
}
uint16_t ReadU16BE(void* h) noexcept {
    return Reader(h, uint16_t(0), [](ZTImportStream& s) { return s.ReadUInt16BE(); });
}
uint32_t ReadU32BE(void* h) noexcept {
    return Reader(h, uint32_t(0), [](ZTImportStream& s) { return s.ReadUInt32BE(); });
}
uint64_t ReadU64BE(void* h) noexcept {
    return Reader(h, uint64_t(0), [](ZTImportStream& s) { return s.ReadUInt64BE(); });
}
uint16_t ReadU16LE(void* h) noexcept {
    return Reader(h, uint16_t(0), [](ZTImportStream& s) { return s.ReadUInt16LE(); });
}
uint32_t ReadU32LE(void* h) noexcept {
    return Reader(h, uint32_t(0), [](ZTImportStream& s) { return s.ReadUInt32LE(); });
}
uint64_t ReadU64LE(void* h) noexcept {
    return Reader(h, uint64_t(0), [](ZTImportStream& s) { return s.ReadUInt64LE(); });
}
int32_t ReadBlock(void* h, void* destination, int32_t count) noexcept {
    // A null destination passes only when no bytes are asked for; with a positive count it is
    // answered as a failure without touching the stream.
    if (!destination && count > 0) return 0;
    return Reader(h, int32_t(0), [&](ZTImportStream& s) {
        s.ReadBytes(destination, count);
        return int32_t(1);
    });
}
int64_t ImportPosition(void* h) noexcept {
    return Reader(h, int64_t(-1), [](ZTImportStream& s) { return s.GetPosition(); });
}
int32_t ImportSeek(void* h, int64_t position) noexcept {
    return Reader(h, int32_t(0), [&](ZTImportStream& s) {
        s.Seek(position);
        return int32_t(1);
    });
}

// Export entries.
int64_t ExportSize(void* h) noexcept {
    return Writer(h, int64_t(-1), [](ZTExportStream& s) { return s.FlushAndGetStreamSize(); });
}
int32_t ExportSetSize(void* h, int64_t size) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.SetStreamSize(size); });
}
int32_t WriteU8(void* h, uint8_t v) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt8(v); });
}
int32_t WriteU16BE(void* h, uint16_t v) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt16BE(v); });
}
int32_t WriteU32BE(void* h, uint32_t v) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt32BE(v); });
}
// The value arrives as two 32-bit halves, low half first in both byte orders; only the stream call
// decides how the bytes are laid out.
int32_t WriteU64BE(void* h, uint32_t low, uint32_t high) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt64BE(Join(low, high)); });
}
int32_t WriteU16LE(void* h, uint16_t v) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt16LE(v); });
}
int32_t WriteU32LE(void* h, uint32_t v) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt32LE(v); });
}
int32_t WriteU64LE(void* h, uint32_t low, uint32_t high) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteUInt64LE(Join(low, high)); });
}
int32_t WriteBlock(void* h, const void* source, int32_t count) noexcept {
    // The same rule as in ReadBlock: a null source is refused only when there are bytes to take
    // from it.
    if (!source && count > 0) return 0;
    return WriterStep(h, [&](ZTExportStream& s) { s.WriteBytes(source, count); });
}
int64_t ExportPosition(void* h) noexcept {
    return Writer(h, int64_t(-1), [](ZTExportStream& s) { return s.GetPosition(); });
}
int32_t ExportSeek(void* h, int64_t position) noexcept {
    return WriterStep(h, [&](ZTExportStream& s) { s.Seek(position); });
}
int32_t ExportFlush(void* h) noexcept {
    return WriterStep(h, [](ZTExportStream& s) { s.Flush(); });
}

// The initialisers are positional and must follow the field order of the struct. ReadU16BE and
// ReadU16LE have the same type, so swapping them would still compile and hand plug-ins the wrong
// byte order.
const SImportStreamTable kImportTable = {
    sizeof(SImportStreamTable),
    &Create<ZTWrapImportStream>,
    &Destroy<ZTWrapImportStream>,
    &ImportSize,
    &ReadU8,
    &ReadU16BE,
    &ReadU32BE,
    &ReadU64BE,
    &ReadU16LE,
    &ReadU32LE,
    &ReadU64LE,
    &ReadBlock,
    &ImportPosition,
    &ImportSeek,
};

// Order matters here too: the writers of one width share a signature, as do ExportSetSize and
// ExportSeek, so the compiler cannot notice a swap.
const SExportStreamTable kExportTable = {
    sizeof(SExportStreamTable),
    &Create<ZTWrapExportStream>,
    &Destroy<ZTWrapExportStream>,
    &ExportSize,
    &ExportSetSize,
    &WriteU8,
    &WriteU16BE,
    &WriteU32BE,
    &WriteU64BE,
    &WriteU16LE,
    &WriteU32LE,
    &WriteU64LE,
    &WriteBlock,
    &ExportPosition,
    &ExportSeek,
    &ExportFlush,
};

} // namespace

const SImportStreamTable* GetImportStreamTable() noexcept { return &kImportTable; }

const SExportStreamTable* GetExportStreamTable() noexcept { return &kExportTable; }

} // namespace Zantor
