#pragma once
// What the data folder's move leaves to the next start.

namespace Zantor::Rhodane {

// At the start: the partial copy that a move cut short by a kill or a power loss left in its target is
// removed, as the move's own stop removes it, and the user is told. Only a folder the move's marker
// vouches for, never the stored location or the library, and nothing while another process moves.
void SweepLeftDataFolderMove();

} // namespace Zantor::Rhodane
