#pragma once
// Material tests with the database sources and the file material utility registered.
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"

namespace materialtest {

class MaterialUtilityTest : public dbtest::DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        Zantor::CreateMaterialParameterManager();
        Zantor::RegisterFileMaterialUtility();
    }
    void TearDown() override {
        Zantor::DeleteMaterialParameterManager();
        DBTest::TearDown();
    }
};

} // namespace materialtest
