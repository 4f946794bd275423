#pragma once
// What the hub web view's sign-in and cloud commands need around them in a test: the per-user
// "Config.sqlite" folder (the hub's and the framework's name for it), this process as the configuration's
// writer with the cloud features on, and the family's window registry.
#include <sys/stat.h>

#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/TempPrefix.h"

namespace hubwebviewtest {

// What alert boxes draw with: the test face and plain icons (the test packages have no pictures).
class AlertBoxes {
public:
    AlertBoxes() {
        texttest::EnsureTestFace();
        Zantor::CreateFontManager();
        Zantor::SetFont(Zantor::FontIdInterface, texttest::TestFont());
        try {
            Zantor::CreateIconKindTable();
        } catch (...) {
        }
        auto image = Zantor::ZTVOffscreen::Create();
        image->InitKind(32, 32, 1, 65);
        for (const Zantor::ZTIdentifier* kind : {&Zantor::IconKindInformation, &Zantor::IconKindQuestion,
                                                 &Zantor::IconKindWarning, &Zantor::IconKindError})
            Zantor::SetIconKindPicture(kind->Get(), Zantor::ZTPiece(image));
    }
    ~AlertBoxes() {
        Zantor::DestroyIconKindTable();
        Zantor::DeleteFontManager();
    }
    AlertBoxes(const AlertBoxes&) = delete;
    AlertBoxes& operator=(const AlertBoxes&) = delete;
};

class ConfigStore {
public:
    ConfigStore() {
        folder_ = testkit::CurrentPrefix() + "/drive_c/prefs";
        mkdir((testkit::CurrentPrefix() + "/drive_c").c_str(), 0700);
        mkdir(folder_.c_str(), 0700);
        Zantor::RegisterDatabaseSources();
        Zantor::CreatePreferenceManager();
        Zantor::SetNamedString(Zantor::Rhodane::PreferenceFolderId, browsertest::WinPath(folder_));
        Zantor::SetNamedString(Zantor::PreferenceFolder, browsertest::WinPath(folder_));
        Zantor::SetConfigWriterFlag(1);
        Zantor::SetCloudFeatureOn(true);
        Zantor::CreateProcessWindowRegistry(Zantor::ZTString("{6C0F1D2E-7A43-4B85-9E16-3D2B5A8C9F70}"));
    }
    ~ConfigStore() {
        Zantor::DestroyProcessWindowRegistry();
        Zantor::SetCloudFeatureOn(false);
        Zantor::SetConfigWriterFlag(0);
        Zantor::DestroyPreferenceManager();
        Zantor::ReleaseDatabaseRegistries();
    }
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // The store's file on Linux, for the sqlite3 tool.
    std::string File() const { return folder_ + "/Config.sqlite"; }

private:
    std::string folder_;
};

} // namespace hubwebviewtest
