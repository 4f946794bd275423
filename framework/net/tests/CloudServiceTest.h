#pragma once
// The content clients against the fake web service (testkit/fake_web_service.py): every address of the
// framework package points at it, a temporary root for scratch folders, the test clock for the retry waits.

#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/tests/ServiceTest.h"

class CloudServiceTest : public ServiceTest {
protected:
    static constexpr const char* kToken = "tok-1";

    const char* ServerScript() const override { return "fake_web_service.py"; }

    void SetUp() override {
        ServiceTest::SetUp();
        // The file copy of the upload reads its parameters through identifiers.
        Zantor::ZTIdentifierRegistry::Create();
        Zantor::SetUpTemporaryRoot(Zantor::ZTString("{3B8E61D2-7C44-4A0E-9F15-C2A9D07E5B31}"));
    }
    void TearDown() override {
        Zantor::SetHTTPTimeoutScaleForTests(1000);
        Zantor::ReleaseTemporaryRoot();
        ServiceTest::TearDown();
    }

    void AddStrings(std::map<uint32_t, std::string>& strings, const char* listener) override {
        strings[Zantor::kAlternateWebAPIBaseAddressId] = Url("/alt/", listener);
        strings[Zantor::kContentCatalogAddressId] = Url("/svc/%s/catalog", listener);
        strings[Zantor::kContentInfoAddressId] = Url("/svc/%s/info", listener);
        strings[Zantor::kContentItemAddressId] = Url("/svc/%s/item", listener);
        strings[Zantor::kMaterialUploadAddressId] = Url("/svc/%s/material/a", listener);
        strings[Zantor::kMaterialUploadOtherAddressId] = Url("/svc/%s/material/b", listener);
        strings[Zantor::kPrintUploadAddressId] = Url("/print/%s/request", listener);
        strings[Zantor::kFanzineUploadAddressId] = Url("/svc/%s/fanzine", listener);
    }

    // The list and file hosts, from the service's own settings document.
    void FetchHosts() { ASSERT_EQ(Zantor::FetchServerConfiguration(), 1); }

    // Requests whose path begins with the prefix, in arrival order.
    std::vector<testkit::LoopbackServer::Capture> Requests(const std::string& prefix) const {
        std::vector<testkit::LoopbackServer::Capture> list;
        for (auto& c : server_->Captures())
            if (c.path.rfind(prefix, 0) == 0) list.push_back(c);
        return list;
    }

    // A loopback port nobody listens on.
    static int ClosedPort() { return testkit::LoopbackServer::ClosedPort(); }

    // Every file below a folder of the data root (Windows form), as paths relative to it.
    static std::vector<std::string> FilesBelow(const Zantor::ZTString& folder) {
        std::vector<std::string> names;
        Walk(w32c::ToUnixPath(folder.GetView(), false), "", names);
        return names;
    }
    static void Walk(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
        DIR* d = opendir((root + relative).c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            if (e->d_type == DT_DIR) Walk(root, relative + "/" + n, out);
            else out.push_back(relative + "/" + n);
        }
        closedir(d);
    }
    static Zantor::ZTString TemporaryFolder() {
        Zantor::ZTString out;
        Zantor::GetSpecialFolderPath(out, Zantor::kSpecialFolderTemporary);
        return out;
    }

    struct SWaited {
        uint64_t start = w32c::clock::MonotonicMs();
        uint64_t Get() const { return w32c::clock::MonotonicMs() - start; }
    };
};

// A scripted XML answer for a routes entry.
inline std::string XmlAnswer(const std::string& xml) { return "{\"xml\": " + nettest::Json(xml) + "}"; }
