#pragma once
// The invariants of a layered project's database, read with SQLite itself from the file as it lies on
// disk: from each canvas's root folder every layer row of that canvas is reached exactly once by the stored
// first-child and next-sibling links, from each layer every object row it owns by its object chain, from
// each ruler list every guide row of its layer by its guide chain, and from each time line every label row
// by its label chain; a link
// that names no row, a row reached a second time and a row no link reaches are each told with their place;
// every element counter of the scheme table stands at or above every id its table holds. An empty list is a
// whole project.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testkit/CheckerTally.h"

namespace testkit {

namespace projectcheck {

class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            m_error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
        }
    }
    ~ReadOnlyDatabase() { sqlite3_close(m_db); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    const std::string& Error() const { return m_error; }

    bool HasColumn(const std::string& table, const std::string& column) {
        bool found = false;
        Rows("SELECT name FROM pragma_table_info('" + table + "')", [&](sqlite3_stmt* s) {
            const unsigned char* name = sqlite3_column_text(s, 0);
            if (name && column == reinterpret_cast<const char*>(name)) found = true;
        });
        return found;
    }

    // Runs sql (written by the checker, never from the file) and hands each row to take; false with the
    // error kept when it does not run.
    template <class Take>
    bool Rows(const std::string& sql, Take&& take) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            m_error = sqlite3_errmsg(m_db);
            return false;
        }
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) take(statement);
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) m_error = sqlite3_errmsg(m_db);
        return step == SQLITE_DONE;
    }

private:
    sqlite3* m_db = nullptr;
    std::string m_error;
};

// A link column's value as the readers take it: a NULL or a value of another type reads as 0.
inline uint32_t LinkOf(sqlite3_stmt* s, int column) {
    return sqlite3_column_type(s, column) == SQLITE_INTEGER ? uint32_t(sqlite3_column_int64(s, column)) : 0;
}

// The rows of one chained table: MainId to its next link and, for trees, its first-child link.
struct ChainRows {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> links;
    std::set<uint32_t> reached;
};

struct TreeWalk {
    ChainRows& rows;
    std::vector<std::string>& findings;
    const std::string what;

    // Follows one chain from head, each row's children first; a link that names nothing or a row reached
    // before ends the chain, as the readers end it. The chains still to go on are kept on a list of their
    // own, so that a tree of any depth needs no deeper stack.
    void Chain(uint32_t head, const std::string& from, bool withChildren) {
        std::vector<std::pair<uint32_t, std::string>> pending{{head, from}};
        while (!pending.empty()) {
            auto [id, holder] = std::move(pending.back());
            pending.pop_back();
            while (id != 0) {
                const auto row = rows.links.find(id);
                if (row == rows.links.end()) {
                    findings.push_back(holder + ": link to " + what + " " + std::to_string(id) + " names no row");
                    break;
                }
                if (!rows.reached.insert(id).second) {
                    findings.push_back(holder + ": link to " + what + " " + std::to_string(id) +
                                       " reaches it a second time");
                    break;
                }
                holder = what + " " + std::to_string(id);
                if (withChildren && row->second.second != 0) {
                    pending.emplace_back(row->second.first, holder);
                    id = row->second.second;
                } else {
                    id = row->second.first;
                }
            }
        }
    }

    void Unreached(const std::string& owner) {
        for (const auto& [id, link] : rows.links)
            if (!rows.reached.count(id))
                findings.push_back(what + " " + std::to_string(id) + (owner.empty() ? "" : " of " + owner) +
                                   ": reached by no link");
    }
};

} // namespace projectcheck

// What is not whole in the project database at path (a host path).
inline std::vector<std::string> LayeredProjectFindings(const std::string& path) {
    using namespace projectcheck;
    std::vector<std::string> findings;
    ReadOnlyDatabase db(path);
    if (!db.Error().empty()) return {"project: " + db.Error()};

    // Layers, canvas by canvas; the rows of a canvas that is not there are reached by no link.
    std::vector<std::pair<uint32_t, uint32_t>> canvases;
    if (!db.Rows("SELECT MainId, CanvasRootFolder FROM Canvas",
                 [&](sqlite3_stmt* s) { canvases.emplace_back(LinkOf(s, 0), LinkOf(s, 1)); }))
        return {"project: no canvas rows: " + db.Error()};
    std::map<uint32_t, ChainRows> layersOf;
    db.Rows("SELECT CanvasId, MainId, LayerNextIndex, LayerFirstChildIndex FROM Layer",
            [&](sqlite3_stmt* s) { layersOf[LinkOf(s, 0)].links[LinkOf(s, 1)] = {LinkOf(s, 2), LinkOf(s, 3)}; });
    for (const auto& [canvas, rootId] : canvases) {
        const std::string owner = "canvas " + std::to_string(canvas);
        TreeWalk walk{layersOf[canvas], findings, "layer"};
        if (rootId == 0) findings.push_back(owner + ": no root folder");
        else walk.Chain(rootId, owner + " root", true);
    }
    for (auto& [canvas, layers] : layersOf)
        TreeWalk{layers, findings, "layer"}.Unreached("canvas " + std::to_string(canvas));

    // Objects of the layers, each chain over the object rows its layer owns.
    if (db.HasColumn("Layer", "FirstLayerObject") && db.HasColumn("LayerObject", "ObjectNext") &&
        db.HasColumn("LayerObject", "LayerId")) {
        std::map<uint32_t, ChainRows> objects;
        db.Rows("SELECT LayerId, MainId, ObjectNext FROM LayerObject",
                [&](sqlite3_stmt* s) { objects[LinkOf(s, 0)].links[LinkOf(s, 1)] = {LinkOf(s, 2), 0}; });
        db.Rows("SELECT MainId, FirstLayerObject FROM Layer", [&](sqlite3_stmt* s) {
            const uint32_t layer = LinkOf(s, 0);
            TreeWalk walk{objects[layer], findings, "object"};
            walk.Chain(LinkOf(s, 1), "layer " + std::to_string(layer) + " objects", false);
        });
        for (auto& [layer, rows] : objects) TreeWalk{rows, findings, "object"}.Unreached("layer " + std::to_string(layer));
    }

    // Labels of the time lines.
    if (db.HasColumn("TimeLine", "LabelFirstIndex") && db.HasColumn("TimeLineLabel", "LabelNextIndex")) {
        ChainRows labels;
        db.Rows("SELECT MainId, LabelNextIndex FROM TimeLineLabel",
                [&](sqlite3_stmt* s) { labels.links[LinkOf(s, 0)] = {LinkOf(s, 1), 0}; });
        TreeWalk walk{labels, findings, "label"};
        db.Rows("SELECT MainId, LabelFirstIndex FROM TimeLine", [&](sqlite3_stmt* s) {
            walk.Chain(LinkOf(s, 1), "time line " + std::to_string(LinkOf(s, 0)), false);
        });
        walk.Unreached("");
    }

    // Guides of the ruler lists, each chain over the guide rows of its list's layer.
    if (db.HasColumn("SpecialRulerManager", "FirstGuide") && db.HasColumn("RulerGuide", "NextIndex")) {
        const bool byLayer = db.HasColumn("SpecialRulerManager", "LayerId") && db.HasColumn("RulerGuide", "LayerId");
        const std::string layerOf = byLayer ? "LayerId" : "0";
        std::map<uint32_t, ChainRows> guides;
        db.Rows("SELECT " + layerOf + ", MainId, NextIndex FROM RulerGuide",
                [&](sqlite3_stmt* s) { guides[LinkOf(s, 0)].links[LinkOf(s, 1)] = {LinkOf(s, 2), 0}; });
        db.Rows("SELECT " + layerOf + ", MainId, FirstGuide FROM SpecialRulerManager", [&](sqlite3_stmt* s) {
            TreeWalk walk{guides[LinkOf(s, 0)], findings, "guide"};
            walk.Chain(LinkOf(s, 2), "ruler list " + std::to_string(LinkOf(s, 1)) + " guides", false);
        });
        for (auto& [layer, rows] : guides)
            TreeWalk{rows, findings, "guide"}.Unreached(byLayer ? "layer " + std::to_string(layer) : "");
    }

    // Counters above every id in use.
    std::vector<std::pair<std::string, int64_t>> counters;
    db.Rows("SELECT TableName, MaxIndex FROM ElemScheme", [&](sqlite3_stmt* s) {
        const unsigned char* name = sqlite3_column_text(s, 0);
        // A stored count no id could have ended at reads as none, as the scheme's reader takes it.
        const int64_t stored = sqlite3_column_int64(s, 1);
        counters.emplace_back(name ? reinterpret_cast<const char*>(name) : "",
                              stored >= 1 && stored < int64_t(0xFFFFFFFFu) ? stored : 0);
    });
    // The stored preview's rows carry the fixed id 1 that its element is made with, never one the counter issued.
    const std::set<std::string> fixedIds = {"CanvasPreview"};
    for (const auto& [table, counter] : counters) {
        if (fixedIds.count(table)) continue;
        if (table.empty() || table.find_first_of("'\"") != std::string::npos || !db.HasColumn(table, "MainId")) continue;
        int64_t largest = 0;
        db.Rows("SELECT max(MainId) FROM \"" + table + "\" WHERE typeof(MainId) = 'integer'",
                [&](sqlite3_stmt* s) { largest = sqlite3_column_int64(s, 0); });
        if (largest > counter)
            findings.push_back("counter of " + table + ": " + std::to_string(counter) + " is below id " +
                               std::to_string(largest) + " in use");
    }
    return findings;
}

inline std::vector<std::string> CheckLayeredProject(const std::string& path) {
    return Tallied("layered project", LayeredProjectFindings(path));
}

} // namespace testkit
