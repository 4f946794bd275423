/*
 * Keeps the values in an ordered map by id; copying the bag copies each value, though a stored
 * pointer still refers to the same object.
 */
#include "framework/app/ZTEncyclopedia.h"

namespace Zantor {

ZTEncyclopedia::ZTEncyclopedia() = default;

ZTEncyclopedia::ZTEncyclopedia(const ZTEncyclopedia& other) : m_values(other.m_values) {}

ZTEncyclopedia& ZTEncyclopedia::operator=(const ZTEncyclopedia& other) {
    Assign(other);
    return *this;
}

ZTEncyclopedia::~ZTEncyclopedia() = default;

void ZTEncyclopedia::Assign(const ZTEncyclopedia& other) {
    if (&other != this) m_values = other.m_values;
}

void ZTEncyclopedia::Insert(uint32_t id, std::any value) { m_values[id] = std::move(value); }

const std::any& ZTEncyclopedia::Find(uint32_t id) const {
    auto found = m_values.find(id);
    // m_empty never receives a value, so a typed read of a missing id gets null from any_cast.
    return found == m_values.end() ? m_empty : found->second;
}

void ZTEncyclopedia::Erase(uint32_t id) { m_values.erase(id); }

} // namespace Zantor
