#include "framework/platform/DataObjectWin.h"

#include <algorithm>

#include "framework/app/ZTFixedFormData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "win32compat/ole/ComModule.h"

namespace Zantor::Legacy {

namespace {

ZTLegacyDataObjectWin* g_running = nullptr;

bool MovesHandle(DWORD kind) { return kind == 1 || kind == 2 || kind == 16 || kind == 32 || kind == 64; }

STGMEDIUM EmptyMedium() {
    STGMEDIUM m{};
    m.tymed = TYMED_NULL;
    return m;
}

void AddEntries(std::vector<SLegacyDataObjectEntry>& entries, uint32_t kind, const std::shared_ptr<ZTFreeFormData>& data,
                uint32_t promised) {
    std::vector<uint16_t> formats;
    ClipboardFormatsToOffer(formats, kind);
    if (formats.empty()) {
        // Serves only this process.
        SLegacyDataObjectEntry e;
        e.medium = EmptyMedium();
        e.data = data;
        e.promisedKind = promised;
        entries.push_back(e);
        return;
    }
    for (uint16_t f : formats) {
        SLegacyDataObjectEntry e;
        e.format = FORMATETC{f, nullptr, DVASPECT_CONTENT, -1, DWORD(f == CF_BITMAP ? TYMED_GDI : TYMED_HGLOBAL)};
        e.medium = EmptyMedium();
        e.data = data;
        e.promisedKind = promised;
        entries.push_back(e);
    }
}

bool HasFormat(const std::vector<uint16_t>& list, uint16_t f) { return std::find(list.begin(), list.end(), f) != list.end(); }

} // namespace

// ---- Media -----------------------------------------------------------------------------------------------

void MediumFromClipboardItem(STGMEDIUM& medium, SLegacyFormDataMedium* item) {
    medium.tymed = TYMED_NULL;
    medium.pUnkForRelease = nullptr;
    const DWORD kind = item ? item->medium : 0;
    if (!MovesHandle(kind)) return;
    medium.hGlobal = HGLOBAL(TakeFormDataMediumHandle(item));
    medium.tymed = kind;
}

bool CopyStorageMedium(const FORMATETC& format, const STGMEDIUM& source, STGMEDIUM& destination) {
    if (source.tymed == TYMED_NULL) {
        destination.tymed = TYMED_NULL;
        destination.pUnkForRelease = source.pUnkForRelease;
        if (destination.pUnkForRelease) destination.pUnkForRelease->AddRef();
        return true;
    }
    // A file name is not a handle the duplication knows.
    if (source.tymed != TYMED_HGLOBAL && source.tymed != TYMED_GDI && source.tymed != TYMED_MFPICT &&
        source.tymed != TYMED_ENHMF)
        return false;
    HANDLE copy = OleDuplicateData(source.hGlobal, format.cfFormat, 0);
    destination.hGlobal = HGLOBAL(copy);
    if (!copy) return false;
    destination.tymed = source.tymed;
    destination.pUnkForRelease = source.pUnkForRelease;
    if (destination.pUnkForRelease) destination.pUnkForRelease->AddRef();
    return true;
}

// ---- The data object -------------------------------------------------------------------------------------

ZTLegacyDataObjectWin::ZTLegacyDataObjectWin() { ATL::ProcessModule().Lock(); }

ZTLegacyDataObjectWin::~ZTLegacyDataObjectWin() {
    for (auto& e : m_entries) ReleaseStgMedium(&e.medium);
    ATL::ProcessModule().Unlock();
}

void ZTLegacyDataObjectWin::SetContents(const std::vector<std::shared_ptr<ZTFreeFormData>>& contents,
                                        const std::vector<uint32_t>& promisedKinds, const ZTDataRequest& request) {
    m_contents = contents;
    m_promisedKinds = promisedKinds;
    m_request = request;
    m_buildMark = 0;
    m_built = false;
}

void ZTLegacyDataObjectWin::Build() {
    if (m_buildMark != 0 || m_built) return;
    m_built = true;
    for (auto& e : m_entries) ReleaseStgMedium(&e.medium);
    m_entries.clear();
    m_entries.reserve(m_contents.size() + m_promisedKinds.size());
    for (const auto& item : m_contents)
        if (item) AddEntries(m_entries, item->GetFormat(), item, 0);
    for (uint32_t kind : m_promisedKinds) AddEntries(m_entries, kind, nullptr, kind);
}

bool ZTLegacyDataObjectWin::HasKind(uint32_t kind) {
    Build();
    for (const auto& e : m_entries) {
        if (e.data && e.data->GetFormat() == kind) return true;
        if (!e.data && e.promisedKind == kind && kind != 0) return true;
    }
    return false;
}

std::shared_ptr<ZTFreeFormData> ZTLegacyDataObjectWin::Fulfil(uint32_t kind) {
    if (!m_request) return {};
    std::shared_ptr<ZTFreeFormData> made = m_request(kind);
    if (!made) return {};
    for (auto& e : m_entries)
        if (!e.data && e.promisedKind == kind) {
            e.data = made;
            e.promisedKind = 0;
        }
    return made;
}

std::shared_ptr<ZTFreeFormData> ZTLegacyDataObjectWin::FindData(uint32_t kind) {
    Build();
    for (const auto& e : m_entries)
        if (e.data && e.data->GetFormat() == kind) return e.data;
    for (const auto& e : m_entries)
        if (!e.data && e.promisedKind == kind && kind != 0) return Fulfil(kind);
    return {};
}

SLegacyDataObjectEntry* ZTLegacyDataObjectWin::Find(const FORMATETC& format) {
    Build();
    for (auto& e : m_entries)
        if (e.format.cfFormat != 0 && e.format.cfFormat == format.cfFormat && (e.format.tymed & format.tymed) != 0)
            return &e;
    return nullptr;
}

void ZTLegacyDataObjectWin::Render(SLegacyDataObjectEntry& entry) {
    if (!entry.data && entry.promisedKind) Fulfil(entry.promisedKind);
    if (!entry.data) return;
    const uint16_t format = entry.format.cfFormat;
    std::vector<uint16_t> registered;
    ClipboardFormatsOfDataKind(registered, entry.data->GetFormat());
    SLegacyFormDataMedium* made = nullptr;
    std::shared_ptr<ZTFixedFormData> fixed;
    if (!HasFormat(registered, format)) {
        ZTString text;
        std::shared_ptr<ZTVOffscreen> image;
        ZTFixedFormDataImageInfo info;
        if (entry.data->GetText(text)) made = TextToFormDataMedium(text, format);
        else if (entry.data->GetImage(image, info)) made = ImageToFormDataMedium(image, info, format);
    } else if (entry.data->IsTransferable()) {
        ZTString typeName;
        GetStandardFormatName(typeName, format);
        fixed = entry.data->ToFixedFormData(typeName);
    }
    SLegacyFormDataMedium* item = made ? made : (fixed ? fixed->GetMedium() : nullptr);
    MediumFromClipboardItem(entry.medium, item);
    if (made) FreeFormDataMedium(made);
}

HRESULT ZTLegacyDataObjectWin::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ZTLegacyDataObjectWin::AddRef() { return ++m_references; }

ULONG ZTLegacyDataObjectWin::Release() {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT ZTLegacyDataObjectWin::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) return E_INVALIDARG;
    if (!(format->dwAspect & DVASPECT_CONTENT)) return DV_E_DVASPECT;
    SLegacyDataObjectEntry* e = Find(*format);
    if (!e) return DV_E_FORMATETC;
    if (e->medium.tymed == TYMED_NULL) {
        try {
            Render(*e);
        } catch (const ZTException&) {
            // No memory for the conversion: as if the format could not be made, the next request tries again.
            return E_OUTOFMEMORY;
        }
    }
    if (e->medium.tymed == TYMED_NULL) return DV_E_FORMATETC;
    *medium = EmptyMedium();
    if (!CopyStorageMedium(e->format, e->medium, *medium)) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT ZTLegacyDataObjectWin::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT ZTLegacyDataObjectWin::QueryGetData(FORMATETC* format) {
    if (!format) return E_INVALIDARG;
    if (!(format->dwAspect & DVASPECT_CONTENT)) return DV_E_DVASPECT;
    return Find(*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT ZTLegacyDataObjectWin::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

HRESULT ZTLegacyDataObjectWin::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
    if (!format || !medium) return E_INVALIDARG;
    Build();
    SLegacyDataObjectEntry e;
    e.format = *format;
    e.medium = EmptyMedium();
    if (release) e.medium = *medium;
    else if (!CopyStorageMedium(*format, *medium, e.medium)) return E_OUTOFMEMORY;
    m_entries.push_back(e);
    return S_OK;
}

HRESULT ZTLegacyDataObjectWin::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    if (!out) return E_POINTER;
    Build();
    std::vector<FORMATETC> formats;
    for (const auto& e : m_entries)
        if (e.format.cfFormat != 0) formats.push_back(e.format);
    *out = new ZTLegacyEnumFORMATETCWin(std::move(formats), 0);
    return S_OK;
}

HRESULT ZTLegacyDataObjectWin::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT ZTLegacyDataObjectWin::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT ZTLegacyDataObjectWin::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- The enumerator --------------------------------------------------------------------------------------

ZTLegacyEnumFORMATETCWin::ZTLegacyEnumFORMATETCWin(std::vector<FORMATETC> formats, uint32_t position)
    : m_formats(std::move(formats)), m_position(position) {
    ATL::ProcessModule().Lock();
}

ZTLegacyEnumFORMATETCWin::~ZTLegacyEnumFORMATETCWin() { ATL::ProcessModule().Unlock(); }

HRESULT ZTLegacyEnumFORMATETCWin::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumFORMATETC) {
        *object = static_cast<IEnumFORMATETC*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ZTLegacyEnumFORMATETCWin::AddRef() { return ++m_references; }

ULONG ZTLegacyEnumFORMATETCWin::Release() {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT ZTLegacyEnumFORMATETCWin::Next(ULONG count, FORMATETC* out, ULONG* fetched) {
    const ULONG remaining = ULONG(m_formats.size() - std::min<size_t>(m_position, m_formats.size()));
    const ULONG n = std::min(count, remaining);
    if (n && !out) return E_POINTER;
    for (ULONG i = 0; i < n; ++i) out[i] = m_formats[m_position + i];
    m_position += n;
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT ZTLegacyEnumFORMATETCWin::Skip(ULONG count) {
    const ULONG remaining = ULONG(m_formats.size() - std::min<size_t>(m_position, m_formats.size()));
    const ULONG n = std::min(count, remaining);
    m_position += n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT ZTLegacyEnumFORMATETCWin::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT ZTLegacyEnumFORMATETCWin::Clone(IEnumFORMATETC** out) {
    if (!out) return E_POINTER;
    *out = new ZTLegacyEnumFORMATETCWin(m_formats, m_position);
    return S_OK;
}

// ---- The running drag ------------------------------------------------------------------------------------

void SetRunningDragDataObject(ZTLegacyDataObjectWin* object) { g_running = object; }
ZTLegacyDataObjectWin* GetRunningDragDataObject() { return g_running; }

std::shared_ptr<ZTFreeFormData> GetRunningDragData(uint32_t kind) {
    return g_running ? g_running->FindData(kind) : nullptr;
}

bool IsKindInRunningDrag(uint32_t kind) { return g_running && g_running->HasKind(kind); }

} // namespace Zantor::Legacy

namespace Zantor {

bool CurrentDragHasDataKind(uint32_t kind) { return Legacy::IsKindInRunningDrag(kind); }

} // namespace Zantor
