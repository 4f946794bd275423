#pragma once
// Whether this application offers the cloud features at all: the application's own switch, given as it
// starts, read by the configuration and the web-service clients. Off until set.
namespace Zantor {

bool IsCloudFeatureOn() noexcept;
void SetCloudFeatureOn(bool on) noexcept;

} // namespace Zantor
