#pragma once
// The root element of a project file for the tests, benchmarks and fuzz targets: the canvas's owner and
// its way to the file's schemes, declared and then completed from a file.
#include <memory>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"

namespace projecttest {

class RootElement : public Zantor::ZTElement {
public:
    static std::shared_ptr<RootElement> Make(const std::shared_ptr<Zantor::ZTElementScheme>& scheme) {
        std::shared_ptr<RootElement> e(new RootElement(Zantor::ZTElementConstruction{scheme, nullptr, 1}));
        e->m_self = e;
        return e;
    }
    std::shared_ptr<Zantor::ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    std::weak_ptr<RootElement> m_self;
};

// The schemes of one project file and its root.
struct Project {
    std::shared_ptr<Zantor::ZTElementSchemeArray> schemes = Zantor::ZTElementSchemeArray::Create();
    std::shared_ptr<RootElement> root;

    Project() { Finish(); }
    // This version's schemes, then what the file adds to them.
    explicit Project(Zantor::ZTDB& db) {
        Finish();
        schemes->ReadSchemes(db);
    }
    std::shared_ptr<Zantor::ZTElementScheme> Canvas() const { return schemes->Find(Zantor::ZTString("Canvas")); }

private:
    void Finish() {
        root = RootElement::Make(schemes->FindOrAdd(Zantor::ZTString("Material"), Zantor::kOwnerRoot));
        Zantor::ZTCanvas::DeclareSchemes(*schemes);
    }
};

} // namespace projecttest
