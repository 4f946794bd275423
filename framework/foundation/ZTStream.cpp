/*
 * Stores a stream's preferred buffer size and access flags, leaving transfers to derived classes.
 */
#include "framework/foundation/ZTStream.h"

namespace Zantor {

ZTStream::ZTStream(int32_t preferredBufferSize, bool writable, bool readable) noexcept
    : m_preferredBufferSize(preferredBufferSize), m_writable(writable ? 1 : 0), m_readable(readable ? 1 : 0) {}

ZTStream::~ZTStream() = default;

} // namespace Zantor
