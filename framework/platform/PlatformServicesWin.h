#pragma once
// The entries of this layer in the framework's function table (framework/app/ZTPlatformServices.h).

namespace Zantor {

// Fills the key-code tables and installs this layer's entries, keeping entries that other layers
// installed; part of the platform's start-up.
void InstallPlatformServices();

} // namespace Zantor
