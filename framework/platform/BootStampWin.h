#pragma once
// One stamp per user and boot, settled by the first process of the user that takes the stamp mutex and
// read by all of them from "bootstamp.txt", so that the family's processes of one boot agree on it.
#include <cstdint>
#include <string>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// The first eight bytes of the kernel's boot identifier (where there is none, of the boot time) as 16
// upper-case hexadecimal digits, in memory order.
bool GetBootStamp(std::string& out);
// The eight bytes of a boot time in memory order as the stamp text.
std::string FormatBootStamp(const uint8_t bytes[8]);
// Once per process: afterwards the process holds the stamp read from folder\bootstamp.txt, when there is
// one. Never throws.
void SettleBootStamp(const ZTString& folder) noexcept;
// False without a stamp or when length is shorter than it; else copies it (no terminator) and sets length.
bool CopyBootStamp(char* buffer, int32_t& length) noexcept;
void ReleaseBootStamp() noexcept;
// The per-user names of the stamp event and the stamp mutex.
void GetBootStampObjectNames(ZTString& eventName, ZTString& mutexName);

} // namespace Zantor
