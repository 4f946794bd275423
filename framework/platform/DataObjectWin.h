#pragma once
// The OLE data object of a drag started by the framework: the form data that exists, the kinds only
// promised and the function that makes a promised kind's data, offered in every clipboard format of
// each kind and converted only when a format is asked for; and its format enumerator. While a drag of
// this process runs, the same object serves the process's own drop targets directly.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTFreeFormData.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

struct SLegacyFormDataMedium;

using ZTDataRequest = std::function<std::shared_ptr<ZTFreeFormData>(uint32_t kind)>;

struct SLegacyDataObjectEntry {
    FORMATETC format{};
    STGMEDIUM medium{};
    std::shared_ptr<ZTFreeFormData> data;
    uint32_t promisedKind = 0;
};

class ZTLegacyDataObjectWin final : public IDataObject {
public:
    ZTLegacyDataObjectWin();
    ZTLegacyDataObjectWin(const ZTLegacyDataObjectWin&) = delete;
    ZTLegacyDataObjectWin& operator=(const ZTLegacyDataObjectWin&) = delete;

    void SetContents(const std::vector<std::shared_ptr<ZTFreeFormData>>& contents,
                     const std::vector<uint32_t>& promisedKinds, const ZTDataRequest& request);
    bool HasKind(uint32_t kind);
    // The data of a kind; a promised kind is made once and kept in every entry that promised it.
    std::shared_ptr<ZTFreeFormData> FindData(uint32_t kind);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override;

private:
    ~ZTLegacyDataObjectWin();
    // Builds the entries from the contents once after SetContents; rendered media and SetData entries
    // stay afterwards.
    void Build();
    SLegacyDataObjectEntry* Find(const FORMATETC& format);
    // Makes a promised kind's data and keeps it in every entry that promised it.
    std::shared_ptr<ZTFreeFormData> Fulfil(uint32_t kind);
    void Render(SLegacyDataObjectEntry& entry);

    std::atomic<ULONG> m_references{1};
    std::vector<std::shared_ptr<ZTFreeFormData>> m_contents;
    std::vector<uint32_t> m_promisedKinds;
    ZTDataRequest m_request;
    std::vector<SLegacyDataObjectEntry> m_entries;
    int32_t m_buildMark = 1;
    bool m_built = false;
};

class ZTLegacyEnumFORMATETCWin final : public IEnumFORMATETC {
public:
    ZTLegacyEnumFORMATETCWin(std::vector<FORMATETC> formats, uint32_t position);
    ZTLegacyEnumFORMATETCWin(const ZTLegacyEnumFORMATETCWin&) = delete;
    ZTLegacyEnumFORMATETCWin& operator=(const ZTLegacyEnumFORMATETCWin&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, FORMATETC* out, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** out) override;

private:
    ~ZTLegacyEnumFORMATETCWin();

    std::atomic<ULONG> m_references{1};
    std::vector<FORMATETC> m_formats;
    uint32_t m_position;
};

// The handle of a clipboard item moved into a medium (kinds 1, 2, 16, 32, 64); any other kind leaves
// the medium empty and the item as it was.
void MediumFromClipboardItem(STGMEDIUM& medium, SLegacyFormDataMedium* item);
// A copy for the caller: duplicated handles, the release object shared; false when nothing was copied.
bool CopyStorageMedium(const FORMATETC& format, const STGMEDIUM& source, STGMEDIUM& destination);

// The data object of the drag this process runs (set by the drag start around DoDragDrop).
void SetRunningDragDataObject(ZTLegacyDataObjectWin* object);
ZTLegacyDataObjectWin* GetRunningDragDataObject();
std::shared_ptr<ZTFreeFormData> GetRunningDragData(uint32_t kind);
bool IsKindInRunningDrag(uint32_t kind);

} // namespace Zantor::Legacy
