#include "framework/ui/controls/platform/ZTSystemDialogs.h"

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/platform/FileDialogsWin.h"
#include "framework/ui/window/ZTWindowRegistry.h"

namespace Zantor {
namespace {
int32_t g_running = 0;
// Whether the focused window had its input method open when the outermost dialog started.
bool g_savedInputMethodOpen = false;

// The count, activation, modal depth and input method around one dialog; the end also runs when the
// dialog throws.
class SystemDialogScope {
public:
    SystemDialogScope() {
        if (RaiseSystemDialogCount() == 0) {
            ZTWindowRegistry::UpdateKeyWindow();
            NotifyModalLoop(true);
            g_savedInputMethodOpen = IsFocusedInputMethodOpen();
        }
    }
    ~SystemDialogScope() {
        if (LowerSystemDialogCount() == 1) {
            ZTWindowRegistry::UpdateKeyWindow();
            NotifyModalLoop(false);
            SetFocusedInputMethodOpen(g_savedInputMethodOpen);
        }
    }
    SystemDialogScope(const SystemDialogScope&) = delete;
    SystemDialogScope& operator=(const SystemDialogScope&) = delete;
};

template <class Dialog>
bool RunSystemDialog(Dialog dialog) {
    // At the head of the chain, handing nothing on: every query answers disabled, nothing executes.
    ZTCommandDispatcher blocker(0, 1, 0);
    SystemDialogScope scope;
    return dialog();
}

} // namespace

bool IsSystemDialogRunning() { return g_running > 0; }

int32_t RaiseSystemDialogCount() { return g_running++; }

int32_t LowerSystemDialogCount() {
    const int32_t before = g_running;
    if (g_running > 0) --g_running;
    return before;
}

bool RunOpenFileDialog(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                       const ZTString& filterSpecification, const ZTString& initialFileName, int32_t selectedFilter,
                       const ZTString& title) {
    return RunSystemDialog([&] {
        return Legacy::OpenSingleFile(path, filterIndex, initialFolder, filterSpecification, initialFileName,
                                      selectedFilter, title);
    });
}

bool RunSaveFileDialog(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                       const ZTString& initialFileName, const ZTString& filterSpecification, int32_t selectedFilter,
                       const ZTString& title) {
    return RunSystemDialog([&] {
        return Legacy::SaveFileDialog(path, filterIndex, initialFolder, initialFileName, filterSpecification,
                                      selectedFilter, title);
    });
}

bool RunFolderDialog(ZTString& path, const ZTString& initialFolder, bool newStyle, const ZTString& title) {
    return RunSystemDialog([&] { return Legacy::BrowseForFolder(path, initialFolder, newStyle, title); });
}

} // namespace Zantor
