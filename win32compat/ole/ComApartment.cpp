// COM and OLE start-up and shut-down per thread, and new GUIDs.
#include <random>

#include "win32compat/Windows.h"

namespace {

// Kept per thread, so no lock is needed. oleCount counts the OleInitialize calls that each also
// raised comCount.
struct Apartment {
    int comCount = 0;
    DWORD model = 0;
    int oleCount = 0;
};

thread_local Apartment tApartment;

} // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    auto& a = tApartment;
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (a.comCount > 0) {
        // Nested calls must ask for the same model. Matching ones only count and answer S_FALSE,
        // which FAILED does not treat as an error, so OleInitialize accepts it.
        if (a.model != model) return RPC_E_CHANGED_MODE;
        ++a.comCount;
        return S_FALSE;
    }
    a.comCount = 1;
    a.model = model;
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    auto& a = tApartment;
    if (a.comCount > 0) --a.comCount;
}

HRESULT OleInitialize(LPVOID) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) return hr;
    ++tApartment.oleCount;
    return hr;
}

void OleUninitialize() {
    auto& a = tApartment;
    // With no OleInitialize outstanding, COM references taken through CoInitializeEx alone are
    // left in place.
    if (a.oleCount == 0) return;
    --a.oleCount;
    CoUninitialize();
}

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid) return E_INVALIDARG;
    static thread_local std::random_device device;
    uint32_t words[4];
    for (auto& w : words) w = device();
    guid->Data1 = words[0];
    guid->Data2 = uint16_t(words[1]);
    guid->Data3 = uint16_t(((words[1] >> 16) & 0x0FFF) | 0x4000);  // version 4
    // Bytes 0 to 3 come from words[2] and 4 to 7 from words[3], low byte first: i = 5 takes bits 8
    // to 15 of words[3].
    for (int i = 0; i < 8; ++i) guid->Data4[i] = uint8_t(words[2 + i / 4] >> (8 * (i % 4)));
    guid->Data4[0] = uint8_t((guid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return S_OK;
}
