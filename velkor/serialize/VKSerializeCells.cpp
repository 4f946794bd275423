/*
 * Stores small collections as a uint32 count followed by the elements, in writer and reader pairs
 * that must agree on order and width. The vector and int32 map readers clear the target and fill
 * it as they go, whereas the text map is built aside and swapped in at the end. FindText works on
 * the loaded map alone.
 */
#include "velkor/serialize/VKSerializeCells.h"

#include <algorithm>

#include "velkor/file/VKDChunkSchema.h"

namespace Velkor::serialize {

void WriteTextMap(VKIExportStream& stream, const VKDTextMap& texts) {
    stream.WriteUInt32(uint32_t(texts.size()));
    for (const auto& [key, text] : texts) {
        stream.WriteUInt32(key);
        stream.WriteString(text);
    }
}

void ReadTextMap(VKIImportStream& stream, VKDTextMap& texts) {
    VKDTextMap read;
    // An entry is taken to need at least 8 bytes, 4 of them the key. The pair's size in memory
    // counts too, because the reserve below allocates room for the whole count at once.
    const uint32_t count = ReadCount(stream, 8, sizeof(VKDTextMap::value_type));
    read.reserve(count);
    // A name's slots mostly hold one text: the second is then shared, not decoded again.
    VKIImportStream::StringMemo memo;
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = stream.ReadUInt32();
        // The test is strict, so a repeated key also clears the flag: keys 1, 3, 3 ascend, yet
        // they go through the branch that drops duplicates.
        sorted = sorted && (read.empty() || read.back().first < key);
        read.emplace_back(key, stream.ReadString(memo));
    }
    if (!sorted) {
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        // Stability matters, as unique keeps the first of equal keys: (3,a) (1,b) (3,c) becomes
        // (1,b) (3,a) (3,c), then (1,b) (3,a).
        std::stable_sort(read.begin(), read.end(), byKey);
        const auto sameKey = [](const auto& a, const auto& b) { return a.first == b.first; };
        read.erase(std::unique(read.begin(), read.end(), sameKey), read.end());
    }
    texts.swap(read);
}

Zantor::ZTString FindText(const VKDTextMap& texts, uint32_t slot) {
    for (const auto& [key, text] : texts)
        if (key == slot) return text;
    return Zantor::ZTString();
}

void WriteInt32Vector(VKIExportStream& stream, const std::vector<int32_t>& values) {
    stream.WriteUInt32(uint32_t(values.size()));
    for (int32_t v : values) stream.WriteInt32(v);
}

void ReadInt32Vector(VKIImportStream& stream, std::vector<int32_t>& values) {
    values.clear();
    const uint32_t count = ReadCount(stream, 4);
    for (uint32_t i = 0; i < count; ++i) values.push_back(stream.ReadInt32());
}

void WriteUInt32Vector(VKIExportStream& stream, const std::vector<uint32_t>& values) {
    stream.WriteUInt32(uint32_t(values.size()));
    for (uint32_t v : values) stream.WriteUInt32(v);
}

void ReadUInt32Vector(VKIImportStream& stream, std::vector<uint32_t>& values) {
    values.clear();
    const uint32_t count = ReadCount(stream, 4);
    for (uint32_t i = 0; i < count; ++i) values.push_back(stream.ReadUInt32());
}

void WriteInt32Map(VKIExportStream& stream, const std::map<int32_t, int32_t>& values) {
    stream.WriteUInt32(uint32_t(values.size()));
    for (const auto& [key, value] : values) {
        stream.WriteInt32(key);
        stream.WriteInt32(value);
    }
}

void ReadInt32Map(VKIImportStream& stream, std::map<int32_t, int32_t>& values) {
    values.clear();
    const uint32_t count = ReadCount(stream, 8);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t key = stream.ReadInt32();
        // The key is read in its own statement because the evaluation order of call arguments is
        // unspecified. For a repeated key, emplace keeps the earlier value.
        values.emplace(key, stream.ReadInt32());
    }
}

} // namespace Velkor::serialize
