/*
 * Converts between column values and the callers' own types, in both directions. Each object pairs
 * a kind code with a std::any, and the code alone decides which type is cast out, so the two must
 * agree exactly or any_cast throws. A value being sent is sorted by its class and then fetched as
 * an integer, real, text or bytes, with streams read out in pieces. A receiver writes through the
 * pointer it holds, after a range test for integers, while binary data arrives whole or is cleared
 * and then appended piece by piece.
 */
#include "framework/db/ZTDBVariant.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/foundation/ZTStream.h"

namespace Zantor {

// The numeric ranges follow the kind codes given by the constructors, so a new kind has to be
// placed here as well as in the getters. Kind 0, the default-constructed value, falls through to 0
// for null.
int32_t ZTDBVariant::GetValueClass() const noexcept {
    if (m_kind >= 1 && m_kind <= 8) return 1;
    if (m_kind == 9 || m_kind == 10) return 2;
    if (m_kind >= 11 && m_kind <= 13) return 3;
    if (m_kind >= 14 && m_kind <= 18) return 4;
    return 0;
}

bool ZTDBVariant::GetInt64(int64_t& out) const {
    switch (m_kind) {
    case 1: out = std::any_cast<int8_t>(m_value); return true;
    case 2: out = std::any_cast<uint8_t>(m_value); return true;
    case 3: out = std::any_cast<int16_t>(m_value); return true;
    case 4: out = std::any_cast<uint16_t>(m_value); return true;
    case 5: out = std::any_cast<int32_t>(m_value); return true;
    case 6: out = std::any_cast<uint32_t>(m_value); return true;
    case 7: out = std::any_cast<int64_t>(m_value); return true;
    // The 64 bits are kept rather than clamped, so UINT64_MAX comes out as -1, and the cast to
    // uint64_t in the receiver's SetInt64 restores it.
    case 8: out = int64_t(std::any_cast<uint64_t>(m_value)); return true;
    case 9: {
        const float v = std::any_cast<float>(m_value);
        // Out of range converts to the nearest limit (NaN to 0) instead of undefined behaviour.
        out = v != v ? 0 : v >= 9.2233720368547758e18f ? INT64_MAX : v < -9.2233720368547758e18f ? INT64_MIN : int64_t(v);
        return true;
    }
    case 10: {
        const double v = std::any_cast<double>(m_value);
        // The upper test uses >= because INT64_MAX has no exact double: the nearest is 2^63, which
        // would already overflow the cast. The lower limit, -2^63, is exact and may be cast, so <
        // is enough there.
        out = v != v ? 0 : v >= 9.2233720368547758e18 ? INT64_MAX : v < -9.2233720368547758e18 ? INT64_MIN : int64_t(v);
        return true;
    }
    default: out = 0; return false;
    }
}

bool ZTDBVariant::GetDouble(double& out) const {
    switch (m_kind) {
    case 1: out = std::any_cast<int8_t>(m_value); return true;
    case 2: out = std::any_cast<uint8_t>(m_value); return true;
    case 3: out = std::any_cast<int16_t>(m_value); return true;
    case 4: out = std::any_cast<uint16_t>(m_value); return true;
    case 5: out = std::any_cast<int32_t>(m_value); return true;
    case 6: out = std::any_cast<uint32_t>(m_value); return true;
    case 7: out = double(std::any_cast<int64_t>(m_value)); return true;
    case 8: out = double(std::any_cast<uint64_t>(m_value)); return true;
    case 9: out = std::any_cast<float>(m_value); return true;
    case 10: out = std::any_cast<double>(m_value); return true;
    default: out = 0; return false;
    }
}

bool ZTDBVariant::GetText(const ZTString*& out) const {
    switch (m_kind) {
    case 11: out = std::any_cast<const ZTString*>(m_value); return out != nullptr;
    // Casting to a const reference avoids copying the shared_ptr. The address handed out adds no
    // owner, so it must not be used after the last owner lets go.
    case 12: out = std::any_cast<const std::shared_ptr<ZTString>&>(m_value).get(); return out != nullptr;
    case 13: out = std::any_cast<const std::shared_ptr<const ZTString>&>(m_value).get(); return out != nullptr;
    default: out = nullptr; return false;
    }
}

ZTStream* ZTDBVariant::Stream() const {
    if (m_kind == 17) return std::any_cast<ZTStream*>(m_value);
    if (m_kind == 18) return std::any_cast<const std::shared_ptr<ZTStream>&>(m_value).get();
    return nullptr;
}

bool ZTDBVariant::GetBinarySize(int32_t& out) const {
    switch (m_kind) {
    case 14: out = std::any_cast<const SInBinary&>(m_value).size; return true;
    case 15: {
        const ZTData* d = std::any_cast<const ZTData*>(m_value);
        out = d ? d->GetSize() : 0;
        // A null object reports size 0 with false, which tells it apart from an empty one,
        // reported as 0 with true.
        return d != nullptr;
    }
    case 16: {
        const auto& d = std::any_cast<const std::shared_ptr<ZTData>&>(m_value);
        out = d ? d->GetSize() : 0;
        return d != nullptr;
    }
    case 17:
    case 18: {
        ZTStream* s = Stream();
        out = s ? int32_t(s->GetSize()) : 0;
        return s != nullptr;
    }
    default: out = 0; return false;
    }
}

bool ZTDBVariant::GetBinary(const void*& bytes, int32_t& size) const {
    bytes = nullptr;
    size = 0;
    switch (m_kind) {
    case 14: {
        const auto& b = std::any_cast<const SInBinary&>(m_value);
        bytes = b.data;
        size = b.size;
        // A raw buffer succeeds even when its address is null or its size is 0, unlike the object
        // kinds below, which fail on null.
        return true;
    }
    case 15:
        if (const ZTData* d = std::any_cast<const ZTData*>(m_value)) {
            bytes = d->GetBytes();
            size = d->GetSize();
            return true;
        }
        return false;
    case 16:
        if (const auto& d = std::any_cast<const std::shared_ptr<ZTData>&>(m_value)) {
            bytes = d->GetBytes();
            size = d->GetSize();
            return true;
        }
        return false;
    default: return false;
    }
}

// Reads at most length bytes from offset and leaves the stream's position moved. False means no
// stream or a negative argument; a range past the end still succeeds, with out empty.
bool ZTDBVariant::ReadStream(ZTData& out, int32_t offset, int32_t length) const {
    ZTStream* s = Stream();
    if (!s || offset < 0 || length < 0) {
        out.Clear();
        return false;
    }
    const int64_t size = s->GetSize();
    // Cuts the request to what is left: with size 10, offset 8 and length 4 this gives 2, and with
    // offset 12 the negative remainder becomes 0.
    const int32_t n = int32_t(std::max<int64_t>(0, std::min<int64_t>(length, size - offset)));
    out.Clear();
    if (n > 0) {
        s->Seek(offset);
        s->Read(out.SetSize(n), n);
    }
    return true;
}

int32_t ZTDBRecvVariant::GetValueClass() const noexcept {
    if ((m_kind >= 0 && m_kind <= 7) || m_kind == 17 || m_kind == 18 || m_kind == kWholeKind) return 1;
    if (m_kind == 8 || m_kind == 9) return 2;
    if (m_kind == 10 || m_kind == 11) return 3;
    if (m_kind >= 12 && m_kind <= 16) return 4;
    return 0;
}

// The count lives in this object's own copy of the buffer description, so it has to be asked of
// the same object that took the bytes, not of a copy made earlier.
int32_t ZTDBRecvVariant::GetReceivedSize() const {
    return m_kind == 12 ? std::any_cast<const SOutBinary&>(m_value).size : 0;
}

bool ZTDBRecvVariant::TakesInteger(int64_t value) const noexcept {
    switch (m_kind) {
    case 0:
    // The range joins the signed and unsigned readings, -128 to 255. A cell of 200 is taken by an
    // int8_t receiver and stored as -56, and -1 by a uint8_t receiver as 255.
    case 1: return value >= INT8_MIN && value <= UINT8_MAX;
    case 2:
    case 3: return value >= INT16_MIN && value <= UINT16_MAX;
    case 4:
    case 5:
    case kWholeKind: return value >= INT32_MIN && value <= int64_t(UINT32_MAX);
    case 17:
    case 18: return value >= 0 && value <= int64_t(UINT32_MAX);
    default: return true;
    }
}

void ZTDBRecvVariant::SetNotHeld(bool null) {
    if (m_kind == 17 || m_kind == 18)
        *std::any_cast<uint32_t*>(m_value) = null && m_kind == 18 ? 0 : kDBDamagedLink;
}

void ZTDBRecvVariant::SetInt64(int64_t value) {
    switch (m_kind) {
    case 17:
    case 18:
    // The cast does no checking, so TakesInteger has to be asked first: 4294967296 would be cut to
    // 0, which for a link means none.
    case kWholeKind: *std::any_cast<uint32_t*>(m_value) = uint32_t(value); break;
    case 0: *std::any_cast<int8_t*>(m_value) = int8_t(value); break;
    case 1: *std::any_cast<uint8_t*>(m_value) = uint8_t(value); break;
    case 2: *std::any_cast<int16_t*>(m_value) = int16_t(value); break;
    case 3: *std::any_cast<uint16_t*>(m_value) = uint16_t(value); break;
    case 4: *std::any_cast<int32_t*>(m_value) = int32_t(value); break;
    case 5: *std::any_cast<uint32_t*>(m_value) = uint32_t(value); break;
    case 6: *std::any_cast<int64_t*>(m_value) = value; break;
    case 7: *std::any_cast<uint64_t*>(m_value) = uint64_t(value); break;
    case 8: *std::any_cast<float*>(m_value) = float(value); break;
    case 9: *std::any_cast<double*>(m_value) = double(value); break;
    default: break;
    }
}

namespace {
// Toward zero, clamped to the target's range (NaN gives 0) so that no conversion is undefined.
template <class T>
T Truncate(double v) {
    // NaN compares false with both limits, so without this test it would reach the cast.
    if (v != v) return 0;
    if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return T(v);
}
} // namespace

// Links and whole words have no case here and stay untouched; a real meant for them has to arrive
// through SetInt64.
void ZTDBRecvVariant::SetDouble(double value) {
    switch (m_kind) {
    // Clamping is to 32 bits, and the narrowing then keeps the low byte: 300.9 becomes 300 and is
    // stored as 44.
    case 0: *std::any_cast<int8_t*>(m_value) = int8_t(Truncate<int32_t>(value)); break;
    case 1: *std::any_cast<uint8_t*>(m_value) = uint8_t(Truncate<int32_t>(value)); break;
    case 2: *std::any_cast<int16_t*>(m_value) = int16_t(Truncate<int32_t>(value)); break;
    case 3: *std::any_cast<uint16_t*>(m_value) = uint16_t(Truncate<int32_t>(value)); break;
    case 4: *std::any_cast<int32_t*>(m_value) = Truncate<int32_t>(value); break;
    // Going through 64 bits keeps the upper half of the unsigned range, such as 4294967295.0,
    // which a 32-bit signed step would clamp to 2147483647. A value of -1.0 still arrives as
    // 4294967295.
    case 5: *std::any_cast<uint32_t*>(m_value) = uint32_t(Truncate<int64_t>(value)); break;
    case 6: *std::any_cast<int64_t*>(m_value) = Truncate<int64_t>(value); break;
    case 7: *std::any_cast<uint64_t*>(m_value) = uint64_t(Truncate<int64_t>(value)); break;
    case 8: *std::any_cast<float*>(m_value) = float(value); break;
    case 9: *std::any_cast<double*>(m_value) = value; break;
    default: break;
    }
}

void ZTDBRecvVariant::SetText(const char16_t* units, int32_t count) {
    ZTString* target = m_kind == 10   ? std::any_cast<ZTString*>(m_value)
                       : m_kind == 11 ? std::any_cast<const std::shared_ptr<ZTString>&>(m_value).get()
                                      : nullptr;
    // A null target, or a receiver of another kind, drops the text without any report.
    if (target) target->Assign(units, count);
}

ZTData* ZTDBRecvVariant::Data() const {
    if (m_kind == 13) return std::any_cast<ZTData*>(m_value);
    if (m_kind == 14) return std::any_cast<const std::shared_ptr<ZTData>&>(m_value).get();
    return nullptr;
}

ZTStream* ZTDBRecvVariant::Stream() const {
    if (m_kind == 15) return std::any_cast<ZTStream*>(m_value);
    if (m_kind == 16) return std::any_cast<const std::shared_ptr<ZTStream>&>(m_value).get();
    return nullptr;
}

bool ZTDBRecvVariant::SetBinary(const void* bytes, uint32_t length) {
    if (m_kind == 12) {
        auto& b = std::any_cast<SOutBinary&>(m_value);
        // A negative capacity counts as 0; cast directly to unsigned it would look huge and let
        // the copy run. On refusal neither the buffer nor its size changes.
        if (uint32_t(std::max(b.capacity, 0)) < length) return false;
        // An empty value may come with a null address, which memcpy must not be given even for
        // zero bytes.
        if (length) std::memcpy(b.buffer, bytes, length);
        b.size = int32_t(length);
        return true;
    }
    if (ZTData* d = Data()) {
        d->Assign(bytes, int32_t(length));
        return true;
    }
    if (ZTStream* s = Stream()) {
        if (s->GetSize() > 0) s->SetSize(0);
        if (length) {
            const int64_t at = s->GetPosition();
            s->Write(bytes, int32_t(length));
            s->Seek(at + length);
        }
        return true;
    }
    return false;
}

// Adds to whatever the receiver already holds, so ClearBinary has to come before the first piece.
bool ZTDBRecvVariant::AppendBinary(const void* bytes, uint32_t length, int32_t total) {
    if (m_kind == 12) {
        auto& b = std::any_cast<SOutBinary&>(m_value);
        // The sum is made in 64 bits so that it cannot wrap. With capacity 8 and 5 bytes held, a
        // piece of 4 is refused whole and the 5 stay.
        if (int64_t(b.size) + length > b.capacity) return false;
        if (length) std::memcpy(static_cast<uint8_t*>(b.buffer) + b.size, bytes, length);
        b.size += int32_t(length);
        return true;
    }
    if (ZTData* d = Data()) {
        // The total is only a hint for reserving room once instead of growing with each piece; 0
        // or less skips it.
        if (total > 0) d->Reserve(total);
        d->Append(bytes, int32_t(length));
        return true;
    }
    if (ZTStream* s = Stream()) {
        if (length) {
            // Streams differ in whether a write moves the position: place it explicitly.
            const int64_t at = s->GetPosition();
            s->Write(bytes, int32_t(length));
            s->Seek(at + length);
        }
        return true;
    }
    return false;
}

void ZTDBRecvVariant::ClearBinary() {
    if (m_kind == 12) {
        auto& b = std::any_cast<SOutBinary&>(m_value);
        // The whole capacity is zeroed, not just the bytes received, so nothing of an earlier
        // value remains after a shorter one.
        if (b.capacity > 0) std::memset(b.buffer, 0, size_t(b.capacity));
        b.size = 0;
    } else if (ZTData* d = Data()) {
        d->Clear();
    } else if (ZTStream* s = Stream()) {
        s->Seek(0);
        if (s->GetSize() > 0) s->SetSize(0);
    }
}

} // namespace Zantor
