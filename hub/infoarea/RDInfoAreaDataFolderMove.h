#pragma once
// What the data folder's move leaves to the next start.
#include <memory>

namespace Zantor {
class ZTDocumentManager;
}

namespace Zantor::Rhodane {

// At the start: the partial copy that a move cut short by a kill or a power loss left in its target is
// removed, as the move's own stop removes it, and the user is told. Only a folder the move's marker
// vouches for, never the stored location or the library, and nothing while another process moves. A copy
// the catalog's records may name is first unnamed through documents (without it, or with a catalog that
// cannot be written, the copy waits for a later start); a copy changed since the relink named it holds work
// saved there, and the move is finished instead. A move killed once its location was stored loses its
// marker; in both cases the old folders stay, and the user is told where.
void SweepLeftDataFolderMove(const std::shared_ptr<ZTDocumentManager>& documents = nullptr);

// Tests only: called at each step of the move (nullptr: none).
void SetDataFolderMoveStepHookForTests(void (*hook)(const char* step));

} // namespace Zantor::Rhodane
