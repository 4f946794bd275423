#pragma once
// The connections an object made to other objects' signals, ended together and blocked together.
// Blocking nests; a connection added while the list is blocked is blocked from the next outermost Block.
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>

namespace Zantor {

class ZTSignalConnectionList {
public:
    ZTSignalConnectionList();
    ZTSignalConnectionList(const ZTSignalConnectionList&) = delete;
    ZTSignalConnectionList& operator=(const ZTSignalConnectionList&) = delete;
    virtual ~ZTSignalConnectionList();

    void Add(const boost::signals2::connection& connection);
    // Unblocks and disconnects every connection; the block count stays.
    void DisconnectAll();
    // Calls must be paired.
    void Block();
    void Unblock();

    int32_t GetBlockCount() const noexcept { return m_blockCount; }
    size_t GetCount() const noexcept { return m_connections.size(); }

private:
    struct Blocker {
        boost::signals2::connection connection;
        std::shared_ptr<boost::signals2::shared_connection_block> block;
    };

    std::vector<boost::signals2::connection> m_connections;
    std::vector<Blocker> m_blockers;
    int32_t m_blockCount = 0;
};

// Blocks a list for the length of a scope.
class ZTAutoSignalConnectionListBlocker {
public:
    explicit ZTAutoSignalConnectionListBlocker(ZTSignalConnectionList& list) : m_list(list) { m_list.Block(); }
    ~ZTAutoSignalConnectionListBlocker() { m_list.Unblock(); }
    ZTAutoSignalConnectionListBlocker(const ZTAutoSignalConnectionListBlocker&) = delete;
    ZTAutoSignalConnectionListBlocker& operator=(const ZTAutoSignalConnectionListBlocker&) = delete;

private:
    ZTSignalConnectionList& m_list;
};

} // namespace Zantor
