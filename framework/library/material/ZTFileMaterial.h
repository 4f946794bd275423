#pragma once
// The picture file an image-file material was made from, embedded whole in the material's "File" table.
#include <memory>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTMaterial;
class ZTVOffscreen;

class ZTFileMaterial : public ZTElement {
public:
    explicit ZTFileMaterial(const ZTElementConstruction& construction);
    static std::shared_ptr<ZTFileMaterial> Create(const ZTElementConstruction& construction);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    // Writes the row only if absent; rows already there stay untouched.
    void WriteToDB(ZTDB& db);
    void LoadData(ZTDB& db);
    void UnloadData() { m_data.reset(); }
    bool HasData() const { return m_data != nullptr; }
    std::shared_ptr<ZTVOffscreen> GetImage() const;

    const ZTString& GetFileName() const { return m_fileName; }
    void SetFileName(const ZTString& name) { m_fileName = name; }
    const std::shared_ptr<ZTData>& GetData() const { return m_data; }
    void SetData(std::shared_ptr<ZTData> data) { m_data = std::move(data); }

private:
    std::weak_ptr<ZTFileMaterial> m_self;
    std::shared_ptr<ZTData> m_data;
    ZTString m_fileName;
};

std::shared_ptr<ZTElementScheme> AddFileScheme(ZTElementSchemeArray& schemes);
std::shared_ptr<ZTFileMaterial> CreateFileMaterialFromPath(const std::shared_ptr<ZTMaterial>& material,
                                                           const ZTString& path);
std::shared_ptr<ZTFileMaterial> CreateFileMaterialFrom(const std::shared_ptr<ZTMaterial>& material,
                                                       const ZTFileMaterial& source);
std::shared_ptr<ZTFileMaterial> ReadFileMaterial(ZTDB& db, const std::shared_ptr<ZTMaterial>& material,
                                                 uint32_t mainId, bool leaveOutBytes);
// Null for an empty file; a file too large for one ZTData throws ZTFileException.
std::shared_ptr<ZTData> ReadWholeFile(const ZTString& path);
std::shared_ptr<ZTVOffscreen> DecodeFileData(const std::shared_ptr<ZTData>& bytes, const ZTString& name);

} // namespace Zantor
