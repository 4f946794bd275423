/*
 * Describes the model bank's two tables and keeps the single factory slot the item bank consults
 * when it needs a model bank. The bank scheme links to the loader scheme, so declaring the bank
 * first declares the loader if the array does not hold it yet. The factory is replaced and read as
 * a whole under one lock.
 */
#include "framework/document/items/ZTCanvas3DModelBank.h"

#include <mutex>

namespace Zantor {

namespace {
const ZTString kBankTable("Canvas3DModelBank"), kLoaderTable("Canvas3DModelLoader");

std::mutex g_factoryLock;
SCanvas3DModelBankFactory g_factory;
} // namespace

std::shared_ptr<ZTElementScheme> DeclareCanvas3DModelLoaderScheme(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kLoaderTable, 0);
    // A scheme that already has parameters was declared earlier and is returned as it stands, so
    // repeated calls add nothing twice.
    if (!scheme || !scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(kOwnerRoot | kOwnerBank);
    scheme->AddParameter(ZTString("ModelData"), 4, 0, 1, 0);
    scheme->AddParameter(ZTString("ModelUuid"), 3, 0, 1, 0);
    scheme->AddParameter(ZTString("ModelType"), 1, 0, 1, 0);
    scheme->AddParameter(ZTString("NextIndex"), 1, 6, 1, 0);
    return scheme;
}

std::shared_ptr<ZTElementScheme> DeclareCanvas3DModelBankScheme(ZTElementSchemeArray& schemes) {
    auto loader = schemes.Find(kLoaderTable);
    if (!loader) loader = DeclareCanvas3DModelLoaderScheme(schemes);
    auto scheme = schemes.FindOrAdd(kBankTable, 0);
    if (!scheme || !scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(kOwnerRoot | kOwnerBank);
    scheme->AddParameter(ZTString("BankData"), 4, 0, 1, 0);
    scheme->AddLinkedParameter(ZTString("FirstLoaderIndex"), loader, 4, 1, 0);
    return scheme;
}

void InstallCanvas3DModelBankFactory(const SCanvas3DModelBankFactory& factory) {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = factory;
}

SCanvas3DModelBankFactory GetCanvas3DModelBankFactory() {
    // Returning a copy lets the caller run create or load after the lock is released.
    std::lock_guard<std::mutex> guard(g_factoryLock);
    return g_factory;
}

} // namespace Zantor
