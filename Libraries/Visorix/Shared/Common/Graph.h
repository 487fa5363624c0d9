#pragma once

#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace KRVV::Common {

// A vertex of a labelled graph. Vertices are compared and ordered by id alone; the label is
// data carried along.
class Vertex {
public:
    explicit Vertex(int id) : _id(id) {}
    Vertex(int id, std::string label) : _id(id), _label(std::move(label)) {}

    int Id() const { return _id; }
    std::string Label() const { return _label; }
    void SetLabel(const std::string& label) { _label = label; }

    bool operator==(const Vertex& other) const { return _id == other._id; }
    bool operator<(const Vertex& other) const { return _id < other._id; }

private:
    int _id;
    std::string _label;
};

// A directed, weighted, labelled edge; a graph knows it by its (source, destination) pair.
class Edge {
public:
    Edge(int sourceId, int destinationId, float weight = 1.0f, std::string label = {})
        : _sourceId(sourceId), _destinationId(destinationId), _weight(weight),
          _label(std::move(label)) {}

    int SourceId() const { return _sourceId; }
    int DestinationId() const { return _destinationId; }
    float Weight() const { return _weight; }
    std::string Label() const { return _label; }
    void SetWeight(float weight) { _weight = weight; }
    void SetLabel(const std::string& label) { _label = label; }

private:
    int _sourceId;
    int _destinationId;
    float _weight;
    std::string _label;
};

// A directed graph that holds copies: what goes in is copied, what comes out is a copy, so no
// caller keeps a reference into it. At most one edge per ordered pair of vertices; an edge may
// start and end at one vertex. Each vertex's edges keep the order they were added in, an
// upserted edge counting as added anew. Failures are std::invalid_argument and leave the
// graph as it was.
class Graph {
public:
    using VertexPredicate = std::function<bool(const Vertex&)>;

    void UpsertVertex(const Vertex& vertex);
    bool Exists(int id) const;
    bool Exists(const Vertex& vertex) const { return Exists(vertex.Id()); }
    Vertex GetVertex(int id) const;
    // In the vertex table's order, which is not fixed.
    std::list<Vertex> GetVertices(const VertexPredicate& predicate) const;
    void RemoveVertex(int id);
    void RemoveVertex(const Vertex& vertex) { RemoveVertex(vertex.Id()); }

    void UpsertEdge(const Edge& edge);
    bool Adjacent(int sourceId, int destinationId) const;
    bool Adjacent(const Vertex& source, const Vertex& destination) const {
        return Adjacent(source.Id(), destination.Id());
    }
    Edge GetEdge(int sourceId, int destinationId) const;
    Edge GetEdge(const Vertex& source, const Vertex& destination) const {
        return GetEdge(source.Id(), destination.Id());
    }
    void RemoveEdge(int sourceId, int destinationId);
    void RemoveEdge(const Vertex& source, const Vertex& destination) {
        RemoveEdge(source.Id(), destination.Id());
    }
    void RemoveEdge(const Edge& edge) { RemoveEdge(edge.SourceId(), edge.DestinationId()); }

    // The vertices at the other ends of the edges leaving (entering) the vertex, as the vertex
    // table holds them now, in the order of those edges.
    std::list<Vertex> OutboundNeighbors(int id) const;
    std::list<Vertex> OutboundNeighbors(const Vertex& vertex) const {
        return OutboundNeighbors(vertex.Id());
    }
    std::list<Vertex> InboundNeighbors(int id) const;
    std::list<Vertex> InboundNeighbors(const Vertex& vertex) const {
        return InboundNeighbors(vertex.Id());
    }

private:
    // Per vertex id, the edges in the order they were added: a hashed multimap whose entries
    // of one key keep that order, which the standard multimap does not promise.
    using EdgeIndex = std::unordered_map<int, std::vector<Edge>>;

    const Edge* FindOutbound(int sourceId, int destinationId) const;
    std::list<Vertex> Neighbors(const EdgeIndex& index, int id, bool outbound) const;

    std::unordered_map<int, Vertex> _vertices;
    EdgeIndex _outbound;
    EdgeIndex _inbound;
};

} // namespace KRVV::Common
