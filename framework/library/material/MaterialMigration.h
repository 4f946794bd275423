#pragma once
// The material data of the family's older common folder ("QuilvaneCommon" in the documents folder),
// brought into this version's data folder once, while this version has no material catalog yet.
namespace Zantor {

// 1 when the material catalog is missing or empty and the older common folder exists.
int NeedsMaterialMigration();
// Copies the older "Material", "MaterialDB", "Install" and "PrintCoInfo" into their folders here; a file
// already here is kept. The first failure ends the copy.
void MigrateMaterialData();

} // namespace Zantor
