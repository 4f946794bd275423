#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

ZTSignalConnectionList::ZTSignalConnectionList() = default;

ZTSignalConnectionList::~ZTSignalConnectionList() { DisconnectAll(); }

void ZTSignalConnectionList::Add(const boost::signals2::connection& connection) { m_connections.push_back(connection); }

void ZTSignalConnectionList::DisconnectAll() {
    m_blockers.clear();
    for (auto& connection : m_connections) {
        if (connection.connected()) connection.disconnect();
    }
    m_connections.clear();
}

void ZTSignalConnectionList::Block() {
    if (m_blockCount++ != 0) return;
    for (auto& record : m_blockers) {
        if (record.connection.connected())
            record.block = std::make_shared<boost::signals2::shared_connection_block>(record.connection);
    }
    for (size_t i = m_blockers.size(); i < m_connections.size(); ++i) {
        Blocker record{m_connections[i], nullptr};
        if (record.connection.connected())
            record.block = std::make_shared<boost::signals2::shared_connection_block>(record.connection);
        m_blockers.push_back(std::move(record));
    }
}

void ZTSignalConnectionList::Unblock() {
    if (m_blockCount-- != 1) return;
    for (auto& record : m_blockers) record.block.reset();
}

} // namespace Zantor
