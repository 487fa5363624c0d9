/*
 * Keeps a directed graph as a vertex table plus two edge indexes, one keyed by source and one by
 * destination. Each edge is stored in both, so every change to an edge must touch both, while
 * lookups of a single edge read the outbound index alone. Edges are added only between vertices in
 * the table, and removing a vertex removes its edges, so an id found in an index can be looked up
 * in the table without a test.
 */
#include "Libraries/Visorix/Shared/Common/Graph.h"

#include <algorithm>
#include <stdexcept>

namespace KRVV::Common {
namespace {

const char* const kVertexMissing = "A vertex with id 'vertexId' cannot be found.";
const char* const kSourceMissing = "The source vertex cannot be found.";
const char* const kDestinationMissing = "The destination vertex cannot be found.";
const char* const kNotAdjacent = "The source and destination vertices are not adjacent.";
const char* const kNeighborsOfMissing = "A vertex with id 'sourceId' cannot be found.";

// Removes the first edge of the list whose other end is `otherId`; false when there is none.
bool EraseFirst(std::unordered_map<int, std::vector<Edge>>& index, int id, int otherId,
                bool otherIsDestination) {
    const auto found = index.find(id);
    if (found == index.end())
        return false;
    auto& edges = found->second;
    const auto edge = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) {
        return (otherIsDestination ? e.DestinationId() : e.SourceId()) == otherId;
    });
    if (edge == edges.end())
        return false;
    edges.erase(edge);
    // A vertex without edges has no entry in the index, rather than an empty list. `edges` refers
    // into the erased entry and must not be used after this.
    if (edges.empty())
        index.erase(found);
    return true;
}

} // namespace

// Edges refer to vertices by id, so replacing a vertex changes its label and leaves its edges in
// place.
void Graph::UpsertVertex(const Vertex& vertex) {
    _vertices.insert_or_assign(vertex.Id(), vertex);
}

bool Graph::Exists(int id) const {
    return _vertices.count(id) != 0;
}

Vertex Graph::GetVertex(int id) const {
    const auto found = _vertices.find(id);
    if (found == _vertices.end())
        throw std::invalid_argument(kVertexMissing);
    return found->second;
}

std::list<Vertex> Graph::GetVertices(const VertexPredicate& predicate) const {
    std::list<Vertex> vertices;
    for (const auto& [id, vertex] : _vertices)
        if (predicate(vertex))
            vertices.push_back(vertex);
    return vertices;
}

void Graph::RemoveVertex(int id) {
    if (!Exists(id))
        throw std::invalid_argument(kVertexMissing);
    // Each edge is held twice: drop the far copies first, then the vertex's own lists.
    if (const auto out = _outbound.find(id); out != _outbound.end()) {
        // An edge from the vertex to itself has both copies in the two lists that are erased whole
        // below, so it has no far copy to drop.
        for (const Edge& edge : std::vector<Edge>(out->second))
            if (edge.DestinationId() != id)
                EraseFirst(_inbound, edge.DestinationId(), id, false);
        _outbound.erase(id);
    }
    if (const auto in = _inbound.find(id); in != _inbound.end()) {
        for (const Edge& edge : std::vector<Edge>(in->second))
            if (edge.SourceId() != id)
                EraseFirst(_outbound, edge.SourceId(), id, true);
        _inbound.erase(id);
    }
    _vertices.erase(id);
}

// The pointer leads into the outbound list and holds only until that list changes. Null says that
// there is no such edge, not whether the vertices exist.
const Edge* Graph::FindOutbound(int sourceId, int destinationId) const {
    const auto found = _outbound.find(sourceId);
    if (found == _outbound.end())
        return nullptr;
    for (const Edge& edge : found->second)
        if (edge.DestinationId() == destinationId)
            return &edge;
    return nullptr;
}

void Graph::UpsertEdge(const Edge& edge) {
    // Both ends are checked before anything is changed, so a throw leaves the old edge in place.
    if (!Exists(edge.SourceId()))
        throw std::invalid_argument(kSourceMissing);
    if (!Exists(edge.DestinationId()))
        throw std::invalid_argument(kDestinationMissing);
    // The old edge is removed and the new one appended, which moves it to the end: with edges 1 to
    // 2 and 1 to 3, upserting 1 to 2 makes the outbound neighbours of 1 come out as 3, 2.
    if (FindOutbound(edge.SourceId(), edge.DestinationId()))
        RemoveEdge(edge.SourceId(), edge.DestinationId());
    _outbound[edge.SourceId()].push_back(edge);
    _inbound[edge.DestinationId()].push_back(edge);
}

bool Graph::Adjacent(int sourceId, int destinationId) const {
    // A stored edge proves that both vertices exist, so they are checked only on a miss; if both
    // are missing, the source is the one reported.
    if (FindOutbound(sourceId, destinationId))
        return true;
    if (!Exists(sourceId))
        throw std::invalid_argument(kSourceMissing);
    if (!Exists(destinationId))
        throw std::invalid_argument(kDestinationMissing);
    return false;
}

Edge Graph::GetEdge(int sourceId, int destinationId) const {
    if (const Edge* edge = FindOutbound(sourceId, destinationId))
        return *edge;
    // A missing vertex ends here as well, with the same message as a missing edge.
    throw std::invalid_argument(kNotAdjacent);
}

void Graph::RemoveEdge(int sourceId, int destinationId) {
    // Both erasures run before the results are tested; joining them in one short-circuit condition
    // could leave the second copy behind.
    const bool outbound = EraseFirst(_outbound, sourceId, destinationId, true);
    const bool inbound = EraseFirst(_inbound, destinationId, sourceId, false);
    if (!outbound && !inbound)
        throw std::invalid_argument(kNotAdjacent);
}

std::list<Vertex> Graph::Neighbors(const EdgeIndex& index, int id, bool outbound) const {
    std::list<Vertex> neighbors;
    const auto found = index.find(id);
    // No entry can mean a vertex without edges, which gives an empty list, or an unknown id, which
    // throws.
    if (found == index.end()) {
        if (!Exists(id))
            throw std::invalid_argument(kNeighborsOfMissing);
        return neighbors;
    }
    // The far end is the destination for outbound edges and the source for inbound ones. A vertex
    // with an edge to itself is listed among its own neighbours.
    for (const Edge& edge : found->second)
        neighbors.push_back(_vertices.at(outbound ? edge.DestinationId() : edge.SourceId()));
    return neighbors;
}

std::list<Vertex> Graph::OutboundNeighbors(int id) const {
    return Neighbors(_outbound, id, true);
}

std::list<Vertex> Graph::InboundNeighbors(int id) const {
    return Neighbors(_inbound, id, false);
}

} // namespace KRVV::Common
