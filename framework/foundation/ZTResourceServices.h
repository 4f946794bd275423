#pragma once
// What the resource reader needs from the libraries above the foundation (images, pictures, module
// records, identifiers, screen scale, the interface language). Those libraries install their functions
// at framework start-up; the reader calls them through these slots. Installing is not synchronised with
// use: it happens before the first resource request.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

class ZTCommandShortcut;
class ZTCursor;
class ZTImportResourceStream;
class ZTMenu;
class ZTView;
class ZTWindow;
struct SCursorImage;
struct SPoint;
class ZTImportStream;
class ZTModuleInfo;
class ZTPiece;
class ZTResource;
class ZTString;
class ZTVOffscreen;
struct SRect;

struct SResourceImageServices {
    // Decodes count bytes at position of the stream with the named codec; null when they are no image.
    std::shared_ptr<ZTVOffscreen> (*readImage)(ZTImportStream& stream, int64_t position, int32_t count,
                                               const ZTString& codec) = nullptr;
    // A picture showing the rectangle of the image.
    std::shared_ptr<ZTPiece> (*makePiece)(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect) = nullptr;
    // A new image of width x height with the source's layout, the source rectangle stretched over all of
    // it; null when it cannot be made.
    std::shared_ptr<ZTVOffscreen> (*stretchImage)(const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect,
                                                  int32_t width, int32_t height) = nullptr;
};

// Each setter replaces what was installed before; null slots fall back as their getters say.
void SetResourceImageServices(const SResourceImageServices& services);
SResourceImageServices GetResourceImageServices();

// Makes a module record, lets it read the record with the package and returns it.
using ResourceModuleInfoReader = std::shared_ptr<ZTModuleInfo> (*)(ZTImportResourceStream& record,
                                                                  const std::shared_ptr<ZTResource>& package);
void SetResourceModuleInfoReader(ResourceModuleInfoReader reader);
// ZTException code 1 when none is installed.
ResourceModuleInfoReader GetResourceModuleInfoReader();

// Builders of the objects that read themselves from a record with the package: menus and shortcut
// tables (graphics installs them), views and windows (the view toolkit). Each getter throws ZTException
// code 1 while none is installed.
template <class T>
using ResourceObjectReader = std::shared_ptr<T> (*)(ZTImportResourceStream& record,
                                                   const std::shared_ptr<ZTResource>& package);
void SetResourceMenuReader(ResourceObjectReader<ZTMenu> reader);
ResourceObjectReader<ZTMenu> GetResourceMenuReader();
void SetResourceCommandShortcutReader(ResourceObjectReader<ZTCommandShortcut> reader);
ResourceObjectReader<ZTCommandShortcut> GetResourceCommandShortcutReader();
void SetResourceViewCreator(ResourceObjectReader<ZTView> creator);
ResourceObjectReader<ZTView> GetResourceViewCreator();
void SetResourceWindowCreator(ResourceObjectReader<ZTWindow> creator);
ResourceObjectReader<ZTWindow> GetResourceWindowCreator();

// Makes a cursor from the rectangle of an image with its hot spot and high-resolution forms (the
// application library installs it).
using ResourceCursorMaker = std::shared_ptr<ZTCursor> (*)(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect,
                                                          const SPoint& hotSpot,
                                                          const std::vector<SCursorImage>& variants);
void SetResourceCursorMaker(ResourceCursorMaker maker);
// ZTException code 1 when none is installed.
ResourceCursorMaker GetResourceCursorMaker();

// The process-wide identifier id of a namespace and name.
using ResourceIdentifierRegistrar = uint32_t (*)(const ZTString& nameSpace, const ZTString& name);
void SetResourceIdentifierRegistrar(ResourceIdentifierRegistrar registrar);
// ZTException code 1 when none is installed.
ResourceIdentifierRegistrar GetResourceIdentifierRegistrar();

// Screen scaling of horizontal and vertical lengths; lengths stay as they are while none is installed.
using ResourceScale = int32_t (*)(int32_t length);
void SetResourceScale(ResourceScale scaleX, ResourceScale scaleY);
int32_t ResourceScaleX(int32_t length);
int32_t ResourceScaleY(int32_t length);

// The program language code (1 other, 2 Japanese, 3 English, 4 Simplified and 5 Traditional Chinese,
// 6 French, 7 Spanish, 8 Korean, 9 German). Without an installed function it follows the user's default
// interface language.
using ResourceLanguage = int32_t (*)();
void SetResourceLanguage(ResourceLanguage language);
int32_t ResourceLanguageCode();
// The code of the user's default interface language, asked anew on each call.
int32_t SystemLanguageCode();
// The resource folder name of a language code: "japanese" ... "german", "other" for any other code.
const char* ResourceLanguageFolder(int32_t code);

} // namespace Zantor
