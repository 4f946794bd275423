// View layout records from arbitrary bytes through the view and attachment factories: a view record
// of any standard class with nested children and attachment records of any shape, as a damaged resource
// package hands them over. Failures must be ZTExceptions; nothing may read outside the record or recurse without bound.
// Each record loads on a thread of a small stack, so that nesting without a bound overflows it within the
// input lengths the fuzzer tries; fuzz/ViewLayoutFuzz.options bounds each input's time and memory, so that a
// record whose cost is not a small multiple of its size is a finding. The hostile layout records seed it.
#include <pthread.h>

#include <boost/rational.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "fuzz/FuzzKit.h"
#include "testkit/HostileLayoutRecords.h"

using namespace Zantor;

namespace {

class ReadingAttachment : public ZTViewAttachment {
public:
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override {
        (void)record.ReadUInt32(1);
        (void)record.ReadString(2);
        ZTViewAttachment::LoadFromResource(record, package);
    }
};

// Twice what the nesting a record may have takes under the sanitizers, a fraction of what the nesting
// within the fuzzer's input length would take.
constexpr size_t kLoadStackBytes = size_t(1) << 18;
// Longer seeds are left to the tests: the fuzzer's inputs stay below this.
constexpr size_t kSeedBytesLimit = size_t(1) << 16;

void WriteSeeds(const std::string& folder) {
    int n = 0;
    for (const auto& r : testkit::HostileLayoutRecords()) {
        if (r.bytes.size() > kSeedBytesLimit) continue;
        fuzzkit::WriteFile(folder + "/hostile-" + std::to_string(n++),
                           std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()));
    }
}

bool Setup() {
    ZTIdentifierRegistry::Create();
    SPlatformServices services;
    services.getResolution = [](ScreenFactor& h, ScreenFactor& v) {
        h = ScreenFactor(3, 2);
        v = ScreenFactor(5, 4);
    };
    services.getSystemFontPoints = [](int32_t) { return 9.0; };
    SetPlatformServices(services);
    CreateViewAttachmentFactory();
    CreateViewFactory();
    CreateWindowFactory();
    RegisterStandardViewClasses();
    RegisterViewAttachmentClass(ZTString("A"), [](const std::shared_ptr<ZTView>& view) {
        auto a = std::make_shared<ReadingAttachment>();
        ZTViewAttachment::Attach(a, view);
        return std::shared_ptr<ZTViewAttachment>(a);
    });
    // The font library caches what it reads on first use until the process exits: let an edit box
    // make that happen here, where it is not taken for a leak of the first input.
    __lsan_disable();
    ZTEditBox::Create()->UpdateLayout();
    __lsan_enable();
    return true;
}

void Walk(const std::shared_ptr<ZTView>& view) {
    SRect visible;
    view->GetVisibleRect(visible);
    (void)view->FindViewAt(SPoint{visible.left, visible.top});
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children) Walk(child);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    static const bool ready = Setup();
    (void)ready;
    return 0;
}

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
};

void* Load(void* argument) {
    const auto& [data, size] = *static_cast<const Input*>(argument);
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(data, int32_t(size));
    try {
        ZTImportStream in(stream);
        ZTImportResourceStream record(in);
        std::shared_ptr<ZTView> view = CreateViewFromResource(record, nullptr);
        if (view) {
            view->Attach();
            Walk(view);
            view->Detach();
        }
    } catch (const ZTException&) {
        // A refused record: what the loader must do with damage.
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input{data, size};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kLoadStackBytes);
    pthread_t loader;
    if (pthread_create(&loader, &attributes, Load, &input) != 0) {
        std::fprintf(stderr, "no loader thread\n");
        std::abort();
    }
    pthread_join(loader, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}
