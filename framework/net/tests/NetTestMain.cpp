// The XML library is started once for the whole test program, as the application does at start-up.
#include <gtest/gtest.h>

#include "framework/foundation/ZTXmlText.h"

namespace {

class XmlEnvironment : public ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(Zantor::InitializeXml()); }
    void TearDown() override { Zantor::TerminateXml(); }
};

const auto* const kXml = ::testing::AddGlobalTestEnvironment(new XmlEnvironment);

} // namespace
