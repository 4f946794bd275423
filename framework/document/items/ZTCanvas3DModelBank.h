#pragma once
// The document's bank of 3D models, which the 3D items of an item bank keep their models in. The 3D
// library derives the real one and installs its maker at start-up; without it a file's model bank rows
// stay as they are.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTCanvasItemBank;
class ZTDB;
class ZTProgress;

class ZTCanvas3DModelBank : public ZTElement {
public:
    using ZTElement::ZTElement;

    virtual bool Write(ZTDB& db, bool copy, const std::shared_ptr<ZTProgress>& progress) = 0;
    // Exactly one loader per model the bank holds.
    virtual void SyncLoaders() = 0;
    // The open stopped at a loader link it could not follow (a missing row, one read before), kept as stored.
    virtual bool HasUnreadLoaders() const { return false; }
};

// The two tables of a model bank.
std::shared_ptr<ZTElementScheme> DeclareCanvas3DModelBankScheme(ZTElementSchemeArray& schemes);
std::shared_ptr<ZTElementScheme> DeclareCanvas3DModelLoaderScheme(ZTElementSchemeArray& schemes);

struct SCanvas3DModelBankFactory {
    // A new, empty model bank of an item bank.
    std::function<std::shared_ptr<ZTCanvas3DModelBank>(const std::shared_ptr<ZTCanvasItemBank>& bank)> create;
    // The model bank of that MainId; empty when its row is missing.
    std::function<std::shared_ptr<ZTCanvas3DModelBank>(ZTDB& db, const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                       uint32_t mainId, const std::shared_ptr<ZTProgress>& progress)>
        load;
};

// Process-wide; an empty factory takes it away.
void InstallCanvas3DModelBankFactory(const SCanvas3DModelBankFactory& factory);
SCanvas3DModelBankFactory GetCanvas3DModelBankFactory();

} // namespace Zantor
