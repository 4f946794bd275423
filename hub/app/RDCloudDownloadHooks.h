#pragma once
// What the hub gives the cloud download and preinstalled-material jobs of the framework: their starters,
// the catalog lookups and registrations they reach through their services, and the answers to the
// questions their bodies send to the job panel (file digests, the stored list revision).

namespace Zantor::Rhodane {

// Once at start-up, on the UI thread. The managers are taken from the job controller when a job needs
// them, and the answers (with the non-Japanese flag read afresh) are connected to every job controller
// made, so the order against the job panel and the information area does not matter.
void InstallCloudDownloadHooks();

} // namespace Zantor::Rhodane
