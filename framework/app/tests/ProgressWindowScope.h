#pragma once
// The identifier registry, the event pool and the progress window registry for one test.
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTProgressWindow.h"

namespace apptest {

struct ProgressWindowScope {
    ProgressWindowScope() {
        Zantor::ZTIdentifierRegistry::Create();
        Zantor::CreateEventPool();
        Zantor::ZTProgressWindow::Create();
    }
    ~ProgressWindowScope() {
        Zantor::ZTProgressWindow::Destroy();
        Zantor::DestroyEventPool();
        Zantor::ZTIdentifierRegistry::Destroy();
    }
    ProgressWindowScope(const ProgressWindowScope&) = delete;
    ProgressWindowScope& operator=(const ProgressWindowScope&) = delete;
};

} // namespace apptest
