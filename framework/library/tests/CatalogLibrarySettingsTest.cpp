#include <gtest/gtest.h>

#include <sstream>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/q4t/ContainerParsing.h"
#include "framework/library/q4t/ContainerWriting.h"

using namespace Zantor;

namespace {

std::string Container(const std::string& key, const std::string& content) {
    std::istringstream in(content);
    std::ostringstream out;
    Q4T::ContainerWriting writer(key);
    writer.SetEncryptedSize(5120);
    EXPECT_TRUE(writer.Write(in, out));
    return out.str();
}

std::string Content(const std::string& key, const std::string& container) {
    std::istringstream in(container);
    std::ostringstream out;
    EXPECT_TRUE(Q4T::ContainerParsing(key).Parse(in, out));
    return out.str();
}

} // namespace

TEST(CatalogLibrarySettings, TheContainerKeyDefaultsToTheOneEarlierContainersUseAndCanBeReplaced) {
    const std::string content = "<catalog version=\"2.1.1\"/> and some more text to encipher";
    const std::string earlier = Container("D29B37F5A1C04de8B6E5134A9F07C2B1", content);
    EXPECT_EQ(Content(GetCatalogContainerKey(), earlier), content);

    SetCatalogContainerKey("a deployment's own key");
    EXPECT_NE(Content(GetCatalogContainerKey(), earlier), content);
    EXPECT_EQ(Content("a deployment's own key", Container(GetCatalogContainerKey(), content)), content);
    SetCatalogContainerKey("D29B37F5A1C04de8B6E5134A9F07C2B1");
}
