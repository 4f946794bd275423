/*
 * Moves one record of settings between memory and the configuration store, which can be opened on
 * its own, through the preference manager, or through the manager read-only. GetConfigWriterFlag
 * decides which way is used: a process without the flag reads and seeds through the read-only
 * store and writes nothing. Writing and seeding share one table of keys, while reading and copying
 * name their fields themselves. The functions that take a record do nothing when it is null.
 */
#include "framework/library/material/SAppConfig.h"

#include <new>

#include "framework/db/ZTDBVariant.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTPreference.h"

namespace Zantor {

namespace {

const char* const kConfigFile = "Config.sqlite";
const char* const kFolderCategory = "CategoryFolderPath";
const char* const kCloudCategory = "CategoryCloud";
const char* const kAggregateCategory = "Aggregate";

enum class Open { Own, Managed, ManagedReadOnly };

// The folder is looked up again on each call, so no path is kept between opens. Callers test the
// result for null before using it.
std::shared_ptr<ZTPreference> OpenConfig(Open how) {
    const uint32_t folder = PreferenceFolder.Get();
    switch (how) {
    case Open::Own: return OpenPreferenceAt(folder, ZTString(kConfigFile));
    case Open::Managed: return OpenManagedPreferenceAt(folder, ZTString(kConfigFile));
    case Open::ManagedReadOnly: return OpenManagedPreferenceReadOnlyAt(folder, ZTString(kConfigFile));
    }
    return nullptr;
}

// A key the store does not deliver, or a category it cannot give, leaves the field as it was.
template <class T>
void Read(ZTPreference& store, const char* category, const char* key, T* field) {
    // Each key has its own try, so one that fails does not keep the later ones from being read.
    // Exceptions of other types still reach the caller.
    try {
        store.GetValue(ZTString(category), ZTString(key), ZTDBRecvVariant(field));
    } catch (const ZTException&) {
    }
}

// The nine keys in their order, each with its category; put writes one.
template <class Put>
void EachKey(const SAppConfig& r, Put put) {
    // A key added here is written and seeded at once, but it is loaded and copied only when
    // ReadAppConfig and CopyAppConfig name it too.
    put(kFolderCategory, "DataFolderPath", ZTDBVariant(r.dataFolderPath));
    put(kFolderCategory, "OldDataFolderPath", ZTDBVariant(r.oldDataFolderPath));
    put(kFolderCategory, "KindlePreviewerPath", ZTDBVariant(r.kindlePreviewerPath));
    put(kCloudCategory, "UseCloudSync", ZTDBVariant(r.useCloudSync));
    put(kCloudCategory, "UseCloudSyncMaterial", ZTDBVariant(r.useCloudSyncMaterial));
    put(kCloudCategory, "UseCloudSyncPrefBackup", ZTDBVariant(r.useCloudSyncPrefBackup));
    put(kCloudCategory, "CloudSyncTermMin", ZTDBVariant(r.cloudSyncTermMin));
    put(kAggregateCategory, "AggregateUse", ZTDBVariant(r.aggregateUse));
    put(kAggregateCategory, "AggregateUUID", ZTDBVariant(r.aggregateUUID));
}

void WriteKeys(ZTPreference& store, const SAppConfig& r) {
    EachKey(r, [&](const char* category, const char* key, const ZTDBVariant& value) {
        store.SetValue(ZTString(category), ZTString(key), value);
    });
}

} // namespace

void LoadAppConfig(std::shared_ptr<SAppConfig>& out) {
    out.reset(new (std::nothrow) SAppConfig);
    // The result is ignored on purpose of the contract: if the store cannot be opened, the caller
    // still gets a record holding the defaults.
    if (out) ReadAppConfig(out);
}

bool ReadAppConfig(const std::shared_ptr<SAppConfig>& record) {
    if (!record) return false;
    auto store = OpenConfig(GetConfigWriterFlag() ? Open::Own : Open::ManagedReadOnly);
    // Up to here the record is untouched, so false means that its fields are as the caller passed
    // them.
    if (!store) return false;
    SAppConfig& r = *record;
    Read(*store, kFolderCategory, "DataFolderPath", &r.dataFolderPath);
    Read(*store, kFolderCategory, "OldDataFolderPath", &r.oldDataFolderPath);
    Read(*store, kFolderCategory, "KindlePreviewerPath", &r.kindlePreviewerPath);
    if (IsCloudFeatureOn()) {
        Read(*store, kCloudCategory, "UseCloudSync", &r.useCloudSync);
        Read(*store, kCloudCategory, "UseCloudSyncMaterial", &r.useCloudSyncMaterial);
        Read(*store, kCloudCategory, "UseCloudSyncPrefBackup", &r.useCloudSyncPrefBackup);
        Read(*store, kCloudCategory, "CloudSyncTermMin", &r.cloudSyncTermMin);
    } else {
        // Overwrites what the record held, unlike a missing key: a cloudSyncTermMin of 10 becomes
        // 30 here, but stays 10 if the feature is on and the store lacks the key. The values match
        // the defaults of SAppConfig.
        r.useCloudSync = r.useCloudSyncMaterial = r.useCloudSyncPrefBackup = 0;
        r.cloudSyncTermMin = 30;
    }
    Read(*store, kAggregateCategory, "AggregateUse", &r.aggregateUse);
    Read(*store, kAggregateCategory, "AggregateUUID", &r.aggregateUUID);
    // True says that the store was opened, not that any key was found.
    return true;
}

void WriteAppConfig(const std::shared_ptr<SAppConfig>& record) {
    if (!GetConfigWriterFlag() || !record) return;
    auto own = OpenConfig(Open::Own);
    // Without the first store the managed one is not written either, so it does not get values
    // ahead of the file.
    if (!own) return;
    WriteKeys(*own, *record);
    // Lets go of the first store before the same file is opened through the manager.
    own.reset();
    if (auto managed = OpenConfig(Open::Managed)) WriteKeys(*managed, *record);
}

void SeedAppConfigDefaults(const std::shared_ptr<SAppConfig>& record) {
    if (!record) return;
    // Even the writer goes through the manager here, not through the store it reads from in
    // ReadAppConfig.
    auto store = OpenConfig(GetConfigWriterFlag() ? Open::Managed : Open::ManagedReadOnly);
    if (!store) return;
    EachKey(*record, [&](const char* category, const char* key, const ZTDBVariant& value) {
        store->SetVolatileValue(ZTString(category), ZTString(key), value);
    });
}

void CopyAppConfig(const std::shared_ptr<SAppConfig>& destination, const std::shared_ptr<SAppConfig>& source,
                   bool withFolderPaths) {
    if (!destination || !source) return;
    SAppConfig& d = *destination;
    const SAppConfig& s = *source;
    // Without the flag the destination keeps both data folder paths; kindlePreviewerPath is copied
    // either way, although it is stored in the same category.
    if (withFolderPaths) {
        d.dataFolderPath = s.dataFolderPath;
        d.oldDataFolderPath = s.oldDataFolderPath;
    }
    d.kindlePreviewerPath = s.kindlePreviewerPath;
    d.useCloudSync = s.useCloudSync;
    d.useCloudSyncMaterial = s.useCloudSyncMaterial;
    d.useCloudSyncPrefBackup = s.useCloudSyncPrefBackup;
    d.cloudSyncTermMin = s.cloudSyncTermMin;
    d.aggregateUse = s.aggregateUse;
    d.aggregateUUID = s.aggregateUUID;
}

} // namespace Zantor
