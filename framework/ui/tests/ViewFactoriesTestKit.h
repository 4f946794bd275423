#pragma once
// What views built from resource packages need: the packages in English, the font manager, and the view
// and window factories with the standard classes; made in that order and taken down in reverse.
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"

namespace factorytest {

inline int32_t EnglishResources() { return 3; }

class ViewFactories {
public:
    ViewFactories() {
        using namespace Zantor;
        SetResourceLanguage(&EnglishResources);
        InstallResourceServices();
        ZTResourceManager::Create();
        CreateFontManager();
        CreateViewFactory();
        CreateViewAttachmentFactory();
        CreateWindowFactory();
        CreateWindowAttachmentFactory();
        RegisterStandardViewClasses();
    }
    ~ViewFactories() {
        using namespace Zantor;
        DestroyWindowFactory();
        DestroyWindowAttachmentFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
        DeleteFontManager();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    ViewFactories(const ViewFactories&) = delete;
    ViewFactories& operator=(const ViewFactories&) = delete;
};

} // namespace factorytest
