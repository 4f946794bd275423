/*
 * Keeps a process-wide table of function pointers through which the resource reader reaches code
 * it does not link against directly. Setters store into the table and getters load from it, so
 * control runs from the reader through a getter into whatever function was installed. An empty
 * slot is treated in one of three ways: the image services are handed back null, the scale and
 * language functions fall back to a default, and the remaining getters throw ZTException code 1.
 * The language part also turns a Windows language id into a small program code, and that code into
 * a folder name.
 */
#include "framework/foundation/ZTResourceServices.h"

#include <atomic>

#include "framework/foundation/ZTException.h"
#include "win32compat/kernel/SystemInfo.h"

namespace Zantor {

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// Each pointer is atomic by itself, but the table as a whole is not: a reader running during a
// setter that fills several slots could see some new and some old.
struct Slots {
    std::atomic<decltype(SResourceImageServices::readImage)> readImage{nullptr};
    std::atomic<decltype(SResourceImageServices::makePiece)> makePiece{nullptr};
    std::atomic<decltype(SResourceImageServices::stretchImage)> stretchImage{nullptr};
    std::atomic<ResourceModuleInfoReader> moduleInfoReader{nullptr};
    std::atomic<ResourceIdentifierRegistrar> identifierRegistrar{nullptr};
    std::atomic<ResourceScale> scaleX{nullptr};
    std::atomic<ResourceScale> scaleY{nullptr};
    std::atomic<ResourceLanguage> language{nullptr};
    std::atomic<ResourceObjectReader<ZTMenu>> menuReader{nullptr};
    std::atomic<ResourceObjectReader<ZTCommandShortcut>> shortcutReader{nullptr};
    std::atomic<ResourceObjectReader<ZTView>> viewCreator{nullptr};
    std::atomic<ResourceObjectReader<ZTWindow>> windowCreator{nullptr};
    std::atomic<ResourceCursorMaker> cursorMaker{nullptr};
};

// The function-local static is built on the first call, so a setter that runs during the static
// initialisation of another source file still finds a constructed table.
Slots& TheSlots() {
    static Slots slots;
    return slots;
}

// Compares the whole id, sublanguage included: 1033 (US English) gives 3, while 2057 (UK English)
// falls to the default 1.
int32_t LanguageOfLangId(LANGID id) {
    switch (id) {
    case 1041: return 2;
    case 1033: return 3;
    case 2052: return 4;
    case 1028: return 5;
    case 1036: return 6;
    case 3082: return 7;
    case 1042: return 8;
    case 1031: return 9;
    default: return 1;
    }
}

} // namespace

// Overwrites all three slots, so a member left null in services uninstalls that function.
void SetResourceImageServices(const SResourceImageServices& services) {
    Slots& s = TheSlots();
    s.readImage = services.readImage;
    s.makePiece = services.makePiece;
    s.stretchImage = services.stretchImage;
}

// Does not throw for empty slots; the caller has to test each pointer before calling it.
SResourceImageServices GetResourceImageServices() {
    Slots& s = TheSlots();
    SResourceImageServices services;
    services.readImage = s.readImage;
    services.makePiece = s.makePiece;
    services.stretchImage = s.stretchImage;
    return services;
}

void SetResourceModuleInfoReader(ResourceModuleInfoReader reader) { TheSlots().moduleInfoReader = reader; }

ResourceModuleInfoReader GetResourceModuleInfoReader() {
    // Loaded once into a local, so the pointer tested is the pointer returned even if the slot
    // changes in between.
    ResourceModuleInfoReader reader = TheSlots().moduleInfoReader;
    if (!reader) Throw(1);
    return reader;
}

template <class F>
F Installed(const std::atomic<F>& slot) {
    F f = slot;
    if (!f) Throw(1);
    return f;
}

void SetResourceMenuReader(ResourceObjectReader<ZTMenu> reader) { TheSlots().menuReader = reader; }
ResourceObjectReader<ZTMenu> GetResourceMenuReader() { return Installed(TheSlots().menuReader); }
void SetResourceCommandShortcutReader(ResourceObjectReader<ZTCommandShortcut> reader) {
    TheSlots().shortcutReader = reader;
}
ResourceObjectReader<ZTCommandShortcut> GetResourceCommandShortcutReader() {
    return Installed(TheSlots().shortcutReader);
}
void SetResourceViewCreator(ResourceObjectReader<ZTView> creator) { TheSlots().viewCreator = creator; }
ResourceObjectReader<ZTView> GetResourceViewCreator() { return Installed(TheSlots().viewCreator); }
void SetResourceWindowCreator(ResourceObjectReader<ZTWindow> creator) { TheSlots().windowCreator = creator; }
ResourceObjectReader<ZTWindow> GetResourceWindowCreator() { return Installed(TheSlots().windowCreator); }
void SetResourceCursorMaker(ResourceCursorMaker maker) { TheSlots().cursorMaker = maker; }
ResourceCursorMaker GetResourceCursorMaker() { return Installed(TheSlots().cursorMaker); }

void SetResourceIdentifierRegistrar(ResourceIdentifierRegistrar registrar) {
    TheSlots().identifierRegistrar = registrar;
}

ResourceIdentifierRegistrar GetResourceIdentifierRegistrar() {
    ResourceIdentifierRegistrar registrar = TheSlots().identifierRegistrar;
    if (!registrar) Throw(1);
    return registrar;
}

void SetResourceScale(ResourceScale scaleX, ResourceScale scaleY) {
    TheSlots().scaleX = scaleX;
    TheSlots().scaleY = scaleY;
}

int32_t ResourceScaleX(int32_t length) {
    // One load serves both the test and the call; reading the slot twice could call a null pointer
    // after a successful test.
    ResourceScale f = TheSlots().scaleX;
    return f ? f(length) : length;
}

int32_t ResourceScaleY(int32_t length) {
    ResourceScale f = TheSlots().scaleY;
    return f ? f(length) : length;
}

void SetResourceLanguage(ResourceLanguage language) { TheSlots().language = language; }

int32_t SystemLanguageCode() { return LanguageOfLangId(GetUserDefaultUILanguage()); }

int32_t ResourceLanguageCode() {
    ResourceLanguage f = TheSlots().language;
    return f ? f() : SystemLanguageCode();
}

const char* ResourceLanguageFolder(int32_t code) {
    static const char* const kNames[] = {"japanese", "english", "chinese_sc", "chinese_tc",
                                         "french",   "spanish", "korean",     "german"};
    // The table starts at code 2, hence the offset: code 4 reads kNames[2], "chinese_sc". The
    // result points to a string literal, so the caller must not free it.
    return (code >= 2 && code <= 9) ? kNames[code - 2] : "other";
}

} // namespace Zantor
