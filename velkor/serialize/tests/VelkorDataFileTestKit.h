#pragma once
// What the 3D data file tests share: the file kind they write, the export that has the Python decoder
// check every file, the import with every importer, and the Python fixture writer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "velkor/file/tests/VelkorFileOracle.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace velkorfile {

inline const Velkor::VKDName& Kind() {
    static const Velkor::VKDName kind(Velkor::VKDUuid(Zantor::ZTString("f58a8226-a195-4828-96f5-0359c59a6d98")),
                                      Zantor::ZTString("kind"));
    return kind;
}

inline std::string KindHex() { return testkit::Hex(Kind().GetUuid().GetData(), 16); }

inline std::vector<std::string> Describe(const std::vector<uint8_t>& bytes) {
    return Describe(WriteBytes("written.vkd", bytes));
}

// Every file the tests write goes through the Python decoder, which must find the kind and the tables in
// the order of the frame: the compressed ones, then the plain ones, each in registration order.
inline std::vector<uint8_t> Export(const std::shared_ptr<Velkor::VKCExporterManager>& manager) {
    Velkor::VKCBinaryExportStream out;
    manager->Export(out, Kind());
    std::vector<std::string> labels;
    for (bool compressed : {true, false})
        for (const auto& e : manager->GetExporters())
            if (e->IsCompressed() == compressed) labels.push_back(Text(e->GetTypeLabel()));
    std::vector<std::string> decoded;
    const auto lines = Describe(out.GetBytes());
    for (const auto& line : lines)
        if (line.rfind("TABLE ", 0) == 0) decoded.push_back(line.substr(6, line.find(' ', 6) - 6));
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], "KIND " + KindHex());
    }
    EXPECT_EQ(decoded, labels);
    return out.TakeBytes();
}

inline std::shared_ptr<Velkor::VKCImporterManager> Import(const std::vector<uint8_t>& bytes,
                                                          std::shared_ptr<const Velkor::VKDNameTextTable> names = nullptr) {
    auto manager = Velkor::serialize::CreateImporterManager(Kind(), std::move(names));
    Velkor::serialize::CreateAllImporters(manager);
    Velkor::VKCBinaryImportStream in(bytes.data(), bytes.size());
    manager->Import(in);
    return manager;
}

// Files made by the Python fixture writer from a table expression (its rows in Python), of the test kind
// unless another kind's identifier is given in hex.
inline std::vector<uint8_t> Fixture(const std::string& packedTables, const std::string& plainTables = "[]",
                                    const std::string& kindHex = KindHex()) {
    const auto lines = Run("import os\n"
                           "kind = sys.stdin.readline().strip()\n"
                           "path = os.path.join(os.path.dirname(sys.argv[0]), 'fixture.vkd')\n"
                           "open(path, 'wb').write(frame(kind, " +
                               packedTables + ", " + plainTables +
                               "))\n"
                               "print(path)\n",
                           {kindHex});
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::vector<uint8_t>() : ReadBytes(lines[0]);
}

// Many such files in one run of the fixture writer, one per table expression, in order.
inline std::vector<std::vector<uint8_t>> Fixtures(const std::vector<std::string>& packedTables) {
    std::string main = "import os\n"
                       "kind = sys.stdin.readline().strip()\n"
                       "folder = os.path.dirname(sys.argv[0])\n"
                       "files = [\n";
    for (const std::string& tables : packedTables) main += "    lambda: frame(kind, " + tables + ", []),\n";
    main += "]\n"
            "for i, make in enumerate(files):\n"
            "    path = os.path.join(folder, 'fixture%d.vkd' % i)\n"
            "    open(path, 'wb').write(make())\n"
            "    print(path)\n";
    const auto lines = Run(main, {KindHex()});
    EXPECT_EQ(lines.size(), packedTables.size());
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& path : lines) files.push_back(ReadBytes(path));
    return files;
}

} // namespace velkorfile
