// A resource package of arbitrary bytes, opened as the resource manager opens one: every group, kind and
// entry that its tables name is requested through the package object (strings, images, pictures and
// cursors at a scale of 150%, menus, command-shortcut tables, views and windows, module records,
// identifiers), and the bytes are also read as one tagged record with all
// its fields and nested records. Failures must be ZTException codes, never a crash or a leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTCursor.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceIDTable.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTPiece.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

int32_t OneAndAHalf(int32_t n) { return int32_t((3 * int64_t(n) + 1) / 2); }

template <class F>
void Quietly(F f) {
    try {
        f();
    } catch (const ZTException&) {
    }
}

void WalkRecord(ZTImportResourceStream& r, int depth) {
    const int32_t count = std::min(r.GetFieldCount(), 64);
    for (int32_t p = -1; p <= count; ++p) {
        Quietly([&] {
            r.GetFieldType(p);
            r.ReadInt32(p);
            r.ReadUInt32(p);
            r.ReadUInt64(p);
            r.ReadUInt16(p);
            r.ReadPoint(p);
            r.ReadSize(p);
            r.ReadRect(p);
            r.ReadColor(p);
            r.ReadString(p);
        });
        if (depth < 4)
            Quietly([&] {
                ZTImportResourceStream nested(r, p);
                WalkRecord(nested, depth + 1);
            });
    }
}

// Decoding and scaling cost the most; a bounded number of requests keeps every input quick.
void Request(ZTResource& package, uint32_t kind, uint32_t id, int& budget) {
    if (budget-- <= 0) return;
    Quietly([&] {
        switch (kind) {
        case 1: package.LoadString(id); break;
        case 6: package.LoadImage(id); break;
        case 7: package.LoadPiece(id); break;
        case 2: package.LoadMenu(id); break;
        case 4: package.CreateView(id); break;
        case 5: package.CreateWindow(id); break;
        case 8: package.LoadCursor(id); break;
        case 9: package.LoadCommandShortcut(id); break;
        default: break;
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::string namePattern = fuzzkit::ScratchPattern("resource-fuzz-XXXXXX");
        char* name = namePattern.data();
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        ZTIdentifierRegistry::Create();
        InstallResourceServices();
        InstallResourceImageServices();
        InstallResourceMenuReaders();
        // Cursors are made by a platform that makes none.
        SPlatformServices platform;
        platform.createStandardCursor = [](int32_t) -> Legacy::SLegacyCursor* { return nullptr; };
        platform.createImageCursor = [](const std::shared_ptr<ZTVOffscreen>&, const SRect&,
                                        const SPoint&) -> Legacy::SLegacyCursor* { return nullptr; };
        SetPlatformServices(platform);
        SetResourceScale(&OneAndAHalf, &OneAndAHalf);
        return std::string(name);
    }();
    if (size > (1 << 16)) return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto memory = std::make_shared<ZTDataStream>();
    memory->Write(data, int32_t(size));
    ZTImportStream in(memory);
    Quietly([&] {
        ZTImportResourceStream record(in);
        WalkRecord(record, 0);
    });

    auto package = std::make_shared<ZTResource>(ZTString(std::u16string_view(w32c::ToWindowsPath(path))));
    // The ids the package's own tables name.
    int budget = 24;
    Quietly([&] {
        in.Seek(0);
        const ZTResourceIDTable root(in);
        SeekResourcePosition(in, root.Lookup(1).offset);
        ZTResourceEntryList groups;
        ReadResourceEntryList(groups, in);
        for (size_t g = 0; g < groups.size() && g < 8; ++g) {
            Quietly([&] {
                SeekResourcePosition(in, groups[g].offset);
                ZTResourceEntryList kinds;
                ReadResourceEntryList(kinds, in);
                for (size_t k = 0; k < kinds.size() && k < 12; ++k) {
                    Quietly([&] {
                        SeekResourcePosition(in, kinds[k].offset);
                        ZTResourceEntryList entries;
                        ReadResourceEntryList(entries, in);
                        for (size_t e = 0; e < entries.size() && e < 16; ++e)
                            Request(*package, kinds[k].id, (groups[g].id << 16) | (entries[e].id & 0xFFFF), budget);
                    });
                }
            });
        }
    });
    Quietly([&] { package->LoadModuleInfo(); });
    for (int32_t item = 0; item < 3; ++item) Quietly([&] { package->GetIdentifier(item); });
    return 0;
}
