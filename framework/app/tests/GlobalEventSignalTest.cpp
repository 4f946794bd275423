// The process-wide signal: made once, reaching every listener, gone after it is destroyed.
#include <gtest/gtest.h>

#include "framework/app/ZTGlobalEventSignal.h"
#include "framework/app/ZTIdentifier.h"

using namespace Zantor;

TEST(GlobalEventSignal, MadeOnceItCarriesEventsToItsListeners) {
    ZTIdentifierRegistry::Create();
    DestroyGlobalEventSignal();
    EXPECT_EQ(GetGlobalEventSignal(), nullptr);
    CreateGlobalEventSignal();
    ZTEventSender* signal = GetGlobalEventSignal();
    ASSERT_NE(signal, nullptr);
    int heard = 0;
    auto connection = signal->Connect([&heard](ZTEvent&) -> uint32_t {
        ++heard;
        return 1;
    });
    CreateGlobalEventSignal();
    EXPECT_EQ(GetGlobalEventSignal(), signal) << "a second call keeps the first";
    ZTEvent event(ZTIdentifier(nullptr, "globalsignaltest", 0).Get());
    EXPECT_EQ(signal->Send(event), 1u);
    EXPECT_EQ(heard, 1);
    DestroyGlobalEventSignal();
    EXPECT_EQ(GetGlobalEventSignal(), nullptr);
    EXPECT_FALSE(connection.connected());
}
