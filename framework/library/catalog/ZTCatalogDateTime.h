#pragma once
// Date-time forms of the catalogs: conversion between universal and local time in place, and the
// compact and slash texts the catalog rows hold.
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Both leave the record as it was when a field is out of range or the run-time cannot convert it.
void UniversalToLocalDateTime(SDateTime& dt);
// By the zone's rules at the converted date (summer time included), as UniversalToLocalDateTime.
void LocalToUniversalDateTime(SDateTime& dt);

// "%04d%02d%02d%02d%02d%02d"
void FormatCompactDateTime(ZTString& out, const SDateTime& dt);
// "%04d/%02d/%02d %02d:%02d:%02d"
void FormatSlashDateTime(ZTString& out, const SDateTime& dt);
// Fourteen digits; false leaves out untouched.
bool ParseCompactDateTime(SDateTime& out, const ZTString& text);
// Fields at fixed positions, the separators not examined; false leaves out untouched.
bool ParseSlashDateTime(SDateTime& out, const ZTString& text);

} // namespace Zantor
