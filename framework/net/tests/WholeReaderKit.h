#pragma once
// A reader of service replies run whole, from its request to its values, against the loopback server.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/ResidentMemory.h"
#include "testkit/ServiceReplies.h"

namespace nettest {

// serve(response) has the reader's route answer one response object; takes() runs the reader and says
// whether it took the reply for its values. The test kit's long and cut replies (the JSON ones for a JSON
// reader) are refused within twice the reply's bytes and 64 times the tree cap, a tree's usual cost being
// some fifty times its text; no long, cut or hostile answer signs anyone in or out.
inline void RunReaderThroughServiceReplies(bool json, const std::function<void(const std::string&)>& serve,
                                           const std::function<bool()>& takes) {
    Zantor::SetAuthToken(Z("held"));
    Zantor::SetUserId(Z("9"));
    const auto signInKept = [] {
        EXPECT_EQ(Stored(Zantor::GetAuthToken), "held");
        EXPECT_EQ(Stored(Zantor::GetUserId), "9");
    };
    for (const auto& reply : json ? testkit::LongAndCutJsonReplies() : testkit::LongAndCutReplies()) {
        SCOPED_TRACE(reply.name);
        serve(std::string("{\"") + (json ? "json" : "xml") + "\": " + Json(reply.text) + "}");
        testkit::ResetPeak();
        const long before = testkit::ResidentKiB();
        EXPECT_FALSE(takes());
        const long grown = testkit::PeakKiB() - before;
        // The sanitizers park freed memory: the figures say nothing under them.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const long bound = long(2 * reply.text.size() / 1024 + 64 * Zantor::kTreeReplyLimit / 1024);
        EXPECT_LT(grown, bound) << "KiB above the reply's " << reply.text.size() / 1024 << " KiB";
#else
        (void)grown;
#endif
        signInKept();
    }
    for (const auto& reply : testkit::SignInReplies()) {
        SCOPED_TRACE(reply.name);
        serve(reply.response);
        takes();
        signInKept();
    }
}

} // namespace nettest
