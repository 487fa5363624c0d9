// The labelled graph, the list algorithms the text detector chains letters with, and text
// blocks with their pruning.
#include "Libraries/Visorix/Shared/Common/Algorithms.h"
#include "Libraries/Visorix/Shared/Common/Graph.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Recognition/TextBlock.h"
#include "Libraries/Visorix/tests/VisionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

using namespace KRVV::Common;
using KRVV::Recognition::TextBlock;
using VisionTest::invalidArgumentText;

namespace {

// The tests compare these texts with the whole exception message, so rewording one in the library
// fails the table below. The missing-vertex texts differ in the id they name: 'vertexId' for
// lookup and removal, 'sourceId' for both neighbour queries, the inbound one included.
const char* const kVertexMissing = "A vertex with id 'vertexId' cannot be found.";
const char* const kSourceMissing = "The source vertex cannot be found.";
const char* const kDestinationMissing = "The destination vertex cannot be found.";
const char* const kNotAdjacent = "The source and destination vertices are not adjacent.";
const char* const kNeighborsOfMissing = "A vertex with id 'sourceId' cannot be found.";

// Reduces the vertices to their ids in list order, so a comparison checks order as well as
// membership. Labels play no part; labels() below covers those.
std::vector<int> ids(const std::list<Vertex>& vertices) {
    std::vector<int> answer;
    for (const Vertex& v : vertices)
        answer.push_back(v.Id());
    return answer;
}

std::vector<std::string> labels(const std::list<Vertex>& vertices) {
    std::vector<std::string> answer;
    for (const Vertex& v : vertices)
        answer.push_back(v.Label());
    return answer;
}

// Vertices go in before edges because UpsertEdge refuses an edge whose ends are not stored. Edges
// go in as listed, and tests rely on that order: {1, 2} before {1, 3} makes the outbound
// neighbours of 1 come back as 2, 3.
Graph graphOf(std::vector<int> vertices, std::vector<std::pair<int, int>> edges) {
    Graph graph;
    for (int id : vertices)
        graph.UpsertVertex(Vertex(id));
    for (auto [from, to] : edges)
        graph.UpsertEdge(Edge(from, to));
    return graph;
}

using Component = ImageComponent<uchar>;

// The source size decides the size of a text block's mask: the default gives 10 x 10. Each element
// has 1 in its first channel, yet the block's mask shows 255 there, so the element's value is not
// what the mask stores.
Component pixels(std::vector<cv::Point> points, cv::Size source = {10, 10}, int id = 0) {
    Component::ElementList elements;
    for (const cv::Point& p : points)
        elements.emplace_back(p, cv::Scalar_<uchar>(1, 0, 0, 0));
    return Component(id, source, std::move(elements), nullptr);
}

// A block covering the whole box in a 20 x 20 picture.
TextBlock boxBlock(int x, int y, int w, int h) {
    // Both loops stop before the far edge, so boxBlock(2, 2, 3, 3) fills x and y from 2 to 4, nine
    // pixels, and its bounding box is again (2, 2, 3, 3).
    std::vector<cv::Point> points;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            points.emplace_back(column, row);
    return TextBlock(std::list<Component>{pixels(points, {20, 20})});
}

// Lists the bounding boxes in block order, so the pruning tests also notice when the survivors
// change places.
std::vector<cv::Rect> boxes(const std::list<TextBlock>& blocks) {
    std::vector<cv::Rect> answer;
    for (const TextBlock& b : blocks)
        answer.push_back(b.BoundingBox());
    return answer;
}

} // namespace

TEST(VisionGraph, EveryFailureNamesItsCauseAndChangesNothing) {
    struct Case {
        const char* name;
        // Takes the graph by reference because each case runs against a graph built just for it
        // inside the loop.
        std::function<void(Graph&)> call;
        const char* message;
    };
    // The graph 1 -> 2 with vertex 3 isolated; 9 is never stored.
    const std::vector<Case> cases{
        {"get a missing vertex", [](Graph& g) { g.GetVertex(9); }, kVertexMissing},
        {"remove a missing vertex", [](Graph& g) { g.RemoveVertex(9); }, kVertexMissing},
        {"edge from a missing vertex", [](Graph& g) { g.UpsertEdge(Edge(9, 1)); }, kSourceMissing},
        {"edge to a missing vertex", [](Graph& g) { g.UpsertEdge(Edge(1, 9)); },
         kDestinationMissing},
        {"edge between two missing", [](Graph& g) { g.UpsertEdge(Edge(8, 9)); }, kSourceMissing},
        {"adjacent, both missing", [](Graph& g) { g.Adjacent(8, 9); }, kSourceMissing},
        {"adjacent, destination missing", [](Graph& g) { g.Adjacent(1, 9); }, kDestinationMissing},
        {"get edge of two missing", [](Graph& g) { g.GetEdge(8, 9); }, kNotAdjacent},
        {"get edge against the direction", [](Graph& g) { g.GetEdge(2, 1); }, kNotAdjacent},
        {"remove a missing edge", [](Graph& g) { g.RemoveEdge(1, 3); }, kNotAdjacent},
        {"outbound of a missing vertex", [](Graph& g) { g.OutboundNeighbors(9); },
         kNeighborsOfMissing},
        {"inbound of a missing vertex", [](Graph& g) { g.InboundNeighbors(9); },
         kNeighborsOfMissing},
    };
    for (const Case& c : cases) {
        // A new graph for each case: a call that alters something before it throws shows up under
        // its own name and cannot disturb the cases after it.
        Graph graph = graphOf({1, 2, 3}, {{1, 2}});
        EXPECT_EQ(invalidArgumentText([&] { c.call(graph); }), c.message) << c.name;
        // After the refused call all three vertices and the one edge must still stand. The edge is
        // looked up from both ends, as outbound of 1 and inbound of 2, so damage to one side alone
        // is noticed too.
        EXPECT_TRUE(graph.Exists(1) && graph.Exists(2) && graph.Exists(3)) << c.name;
        EXPECT_EQ(ids(graph.OutboundNeighbors(1)), std::vector<int>{2}) << c.name;
        EXPECT_EQ(ids(graph.InboundNeighbors(2)), std::vector<int>{1}) << c.name;
    }
    // The first removal succeeds. The second finds both vertices but no edge, so it gets the
    // adjacency text and not one about a missing vertex.
    Graph twice = graphOf({1, 2}, {{1, 2}});
    twice.RemoveEdge(1, 2);
    EXPECT_EQ(invalidArgumentText([&] { twice.RemoveEdge(1, 2); }), kNotAdjacent);
}

TEST(VisionGraph, DirectionNeighboursAndSelfLoops) {
    Graph graph;
    // Exists answers false on an empty graph, where GetVertex would throw for the same id.
    EXPECT_FALSE(graph.Exists(1));
    graph = graphOf({1, 2, 3}, {{1, 2}});
    EXPECT_TRUE(graph.Adjacent(1, 2));
    EXPECT_FALSE(graph.Adjacent(2, 1));
    // The overload taking vertices is called with newly built ones that carry nothing but an id,
    // so the id alone has to be enough to find the stored vertex.
    EXPECT_FALSE(graph.Adjacent(Vertex(1), Vertex(3)));
    EXPECT_EQ(ids(graph.InboundNeighbors(2)), std::vector<int>{1});
    // A stored vertex without edges gives an empty list. Only an id that is not stored makes the
    // neighbour queries throw.
    EXPECT_TRUE(graph.OutboundNeighbors(2).empty());
    EXPECT_TRUE(graph.OutboundNeighbors(3).empty());
    EXPECT_TRUE(graph.InboundNeighbors(3).empty());

    // With the loop 3 -> 3 the vertex is its own neighbour in both directions. Removing it then
    // has to cope with one vertex being source and destination of the same edge.
    graph.UpsertEdge(Edge(3, 3));
    EXPECT_EQ(ids(graph.OutboundNeighbors(3)), std::vector<int>{3});
    EXPECT_EQ(ids(graph.InboundNeighbors(3)), std::vector<int>{3});
    graph.RemoveVertex(3);
    EXPECT_FALSE(graph.Exists(3));

    // Removing the middle of 1 -> 2 -> 3 must take both edges along, the one coming in and the one
    // going out, and must not join 1 to 3 in their place.
    Graph chain = graphOf({1, 2, 3}, {{1, 2}, {2, 3}});
    chain.RemoveVertex(2);
    EXPECT_FALSE(chain.Exists(2));
    EXPECT_TRUE(chain.OutboundNeighbors(1).empty());
    EXPECT_TRUE(chain.InboundNeighbors(3).empty());
    // Vertex 1 is still there and 2 is gone, so the question fails on the destination instead of
    // answering false.
    EXPECT_EQ(invalidArgumentText([&] { chain.Adjacent(1, 2); }), kDestinationMissing);
}

TEST(VisionGraph, UpsertsReplaceAndMoveToTheEnd) {
    Graph graph = graphOf({1, 2, 3}, {});
    // The second upsert of the same pair replaces the first: one neighbour remains, with weight 3
    // and the label "again".
    graph.UpsertEdge(Edge(1, 2, 2.0f));
    graph.UpsertEdge(Edge(1, 2, 3.0f, "again"));
    EXPECT_EQ(ids(graph.OutboundNeighbors(1)), std::vector<int>{2});
    EXPECT_EQ(graph.GetEdge(1, 2).Weight(), 3.0f);
    EXPECT_EQ(graph.GetEdge(Vertex(1), Vertex(2)).Label(), "again");

    graph.UpsertEdge(Edge(1, 3));
    EXPECT_EQ(ids(graph.OutboundNeighbors(1)), (std::vector<int>{2, 3}));
    // Upserting 1 -> 2 once more puts 2 behind 3, turning 2, 3 into 3, 2. The replacement is
    // complete: this edge names no weight, so the weight falls from 3.0 back to the default 1.0.
    graph.UpsertEdge(Edge(1, 2));
    EXPECT_EQ(ids(graph.OutboundNeighbors(1)), (std::vector<int>{3, 2}));
    EXPECT_EQ(graph.GetEdge(1, 2).Weight(), 1.0f);

    // A vertex upserted again keeps its edges and shows its new label everywhere; changing a
    // returned copy changes nothing.
    graph.UpsertVertex(Vertex(2, "first"));
    graph.UpsertVertex(Vertex(2, "second"));
    // The edge order is still 3, 2. Vertex 3 was stored by id alone and has an empty label; vertex
    // 2 shows the label it was given last, although its edge was made earlier.
    EXPECT_EQ(labels(graph.OutboundNeighbors(1)), (std::vector<std::string>{"", "second"}));
    Vertex copy = graph.GetVertex(2);
    copy.SetLabel("changed");
    EXPECT_EQ(graph.GetVertex(2).Label(), "second");
    // Upserting vertex 2 twice more has not added any vertex, so the count stays at three.
    EXPECT_EQ(graph.GetVertices([](const Vertex&) { return true; }).size(), 3u);
    EXPECT_EQ(ids(graph.GetVertices([](const Vertex& v) { return v.Id() > 2; })),
              std::vector<int>{3});
}

TEST(VisionAlgorithms, DepthFirstSearchVisitsEachReachableVertexOnce) {
    struct Case {
        const char* name;
        std::vector<int> vertices;
        std::vector<std::pair<int, int>> edges;
        std::vector<int> expected;
    };
    // In "last neighbour first" vertex 1 offers 2, then 3. The search goes on with 3, which leads
    // to 2, giving 1, 3, 2; starting with 2 would give 1, 2, 3. In the last case the edge 2 -> 1
    // points at the start, so 2 is not reached.
    const std::vector<Case> cases{
        {"no neighbours", {1}, {}, {1}},
        {"last neighbour first", {1, 2, 3}, {{1, 2}, {1, 3}, {3, 2}}, {1, 3, 2}},
        {"cycle", {1, 2}, {{1, 2}, {2, 1}}, {1, 2}},
        {"only along the edges", {1, 2, 3}, {{2, 1}, {1, 3}}, {1, 3}},
    };
    for (const Case& c : cases) {
        const Graph graph = graphOf(c.vertices, c.edges);
        int calls = 0;
        // The search knows no graph and asks the callback for the neighbours of a vertex. The
        // counter proves it asks once for each vertex reached: in the cycle that is two calls,
        // though 2 leads back to 1.
        const auto reached = Algorithms::DepthFirstSearch(Vertex(1), [&](const Vertex& v) {
            ++calls;
            return graph.OutboundNeighbors(v.Id());
        });
        EXPECT_EQ(ids(reached), c.expected) << c.name;
        EXPECT_EQ(calls, int(c.expected.size())) << c.name;
    }
    // The start keeps the caller's label; a neighbour equal to it by id is not added again.
    const auto reached = Algorithms::DepthFirstSearch(Vertex(1, "start"), [](const Vertex& v) {
        return v.Id() == 1 ? std::list<Vertex>{Vertex(1, "other"), Vertex(2)} : std::list<Vertex>{};
    });
    EXPECT_EQ(ids(reached), (std::vector<int>{1, 2}));
    EXPECT_EQ(reached.front().Label(), "start");
}

TEST(VisionAlgorithms, PairsUnionAndFilter) {
    // Lists of 0 and 1 items must give no pairs at all; 6 items give 5 + 4 + 3 + 2 + 1 = 15.
    for (int n : {0, 1, 2, 3, 6}) {
        std::list<int> list;
        for (int i = 0; i < n; ++i)
            list.push_back(i);
        std::vector<std::pair<int, int>> pairs;
        // Each pair holds reference wrappers, hence the get(). The order is fixed as well: three
        // items give (0, 1), (0, 2), (1, 2).
        for (auto& [a, b] : Algorithms::UnorderedPairs(list))
            pairs.emplace_back(a.get(), b.get());
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                expected.emplace_back(i, j);
        EXPECT_EQ(pairs, expected) << n << " items";
    }
    // The pairs refer to the elements themselves, and survive appending.
    std::list<std::list<Vertex>> lists{{Vertex(1)}, {Vertex(2)}, {Vertex(3)}};
    // Three lists make three pairs. The fourth list is appended afterwards and joins none of them;
    // appending to a std::list leaves references to its elements valid, so the pairs can still be
    // used.
    auto pairs = Algorithms::UnorderedPairs(lists);
    lists.push_back({Vertex(4)});
    // The first pair begins with the first list, so clearing it through the wrapper must empty
    // lists.front() itself.
    pairs.front().first.get().clear();
    EXPECT_TRUE(lists.front().empty());
    EXPECT_EQ(pairs.size(), 3u);

    struct UnionCase {
        std::vector<int> a, b, expected;
    };
    // The inputs include unsorted lists because the union sorts for itself. Repeats follow the
    // larger count: two 4s joined with one 4 give two 4s, neither one nor three.
    const std::vector<UnionCase> unions{
        {{3, 1}, {2, 3}, {1, 2, 3}},
        {{1, 5}, {2, 3}, {1, 2, 3, 5}},
        {{}, {2}, {2}},
        {{4, 4}, {4}, {4, 4}},
    };
    for (const UnionCase& c : unions) {
        std::list<Vertex> a, b;
        for (int id : c.a)
            a.emplace_back(id, "a");
        for (int id : c.b)
            b.emplace_back(id, "b");
        // Both arguments are sorted in place as a side effect, which the check on a and b below
        // pins down; a caller that needs its original order must copy first.
        const auto merged = Algorithms::Union_InPlace(a, b);
        EXPECT_EQ(ids(merged), c.expected);
        EXPECT_TRUE(std::is_sorted(a.begin(), a.end()) && std::is_sorted(b.begin(), b.end()));
        for (const Vertex& v : merged) {
            // The labels tell which list an element was taken from. An id that occurs in both
            // lists must carry the label "a".
            if (std::find(c.a.begin(), c.a.end(), v.Id()) != c.a.end()) {
                EXPECT_EQ(v.Label(), "a") << "a shared id comes from the first list";
            }
        }
    }

    std::list<std::list<Vertex>> chains{{Vertex(1)}, {}, {Vertex(2), Vertex(3)}, {}, {Vertex(4)}};
    // The predicate names what is removed, not what is kept: the two empty lists go and the other
    // three stay in their order. A predicate that is false throughout removes nothing.
    Algorithms::Filter_InPlace(chains, [](const std::list<Vertex>& c) { return c.empty(); });
    ASSERT_EQ(chains.size(), 3u);
    EXPECT_EQ(ids(chains.back()), std::vector<int>{4});
    EXPECT_EQ(ids(*std::next(chains.begin())), (std::vector<int>{2, 3}));
    Algorithms::Filter_InPlace(chains, [](const std::list<Vertex>&) { return false; });
    EXPECT_EQ(chains.size(), 3u);
}

TEST(VisionTextBlocks, MaskBoxAndEquality) {
    // A block made from no components is valid: its mask is an empty matrix, its box is all zeros,
    // and it equals another such block.
    const TextBlock none{std::list<Component>{}};
    EXPECT_TRUE(none.Mask().empty());
    EXPECT_EQ(none.BoundingBox(), cv::Rect());
    EXPECT_TRUE(none == TextBlock(std::list<Component>{}));

    const TextBlock one(std::list<Component>{pixels({{3, 4}, {7, 5}})});
    EXPECT_EQ(one.Mask().size(), cv::Size(10, 10));
    EXPECT_EQ(cv::countNonZero(one.Mask()), 2);
    // at() takes the row first, so (4, 3) is the point x = 3, y = 4. The box counts both end
    // pixels: width 7 - 3 + 1 = 5, height 5 - 4 + 1 = 2.
    EXPECT_EQ(one.Mask().at<uchar>(4, 3), 255);
    EXPECT_EQ(one.BoundingBox(), cv::Rect(3, 4, 5, 2));
    // The same two pixels split over two components still equal the single one, so equality goes
    // by the covered pixels and not by how they were grouped.
    const TextBlock two(std::list<Component>{pixels({{3, 4}}), pixels({{7, 5}})});
    EXPECT_TRUE(one == two);
    EXPECT_FALSE(one == none);
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::ToMask(one), one.Mask()));

    // Other element types make the same block.
    ImageComponent<float>::ElementList floats{{{3, 4}, cv::Scalar_<float>(0.5f)},
                                              {{7, 5}, cv::Scalar_<float>(2.0f)}};
    // The 0.5 would become 0 as a byte, yet its pixel still belongs to the block. An element
    // counts by its position, whatever its value.
    EXPECT_TRUE(TextBlock(std::list<ImageComponent<float>>{
                    ImageComponent<float>(0, {10, 10}, std::move(floats), nullptr)}) == one);

    // Copying a cv::Mat copies its header only, so writing into the mask of one block would change
    // the other as well.
    TextBlock copy = one;
    EXPECT_TRUE(copy == one);
    EXPECT_EQ(copy.Mask().data, one.Mask().data) << "copies share the mask's pixels";
    copy = copy;
    EXPECT_EQ(copy.BoundingBox(), cv::Rect(3, 4, 5, 2));
    TextBlock moved = std::move(copy);
    EXPECT_EQ(copy.BoundingBox(), moved.BoundingBox()) << "a moved-from block still answers";

    // The first component comes from a 10 x 10 picture and the second from one of 12 x 10, so they
    // have no common mask size.
    EXPECT_EQ(invalidArgumentText([] {
                  TextBlock(std::list<Component>{pixels({{1, 1}}), pixels({{1, 1}}, {12, 10})});
              }),
              "All elements in 'masks' must be the same size.");
}

TEST(VisionTextBlocks, EncapsulatedAndDuplicatePruning) {
    const std::list<TextBlock> alone{boxBlock(0, 0, 10, 10)};
    // The range contains the very block being asked about, and that must not count as its own
    // container.
    EXPECT_FALSE(Algorithms::RegionEncapsulated(alone.begin(), alone.end(), alone.front()));
    const std::list<TextBlock> nested{boxBlock(0, 0, 10, 10), boxBlock(2, 2, 3, 3),
                                      boxBlock(0, 0, 10, 4)};
    EXPECT_FALSE(Algorithms::RegionEncapsulated(nested.begin(), nested.end(), nested.front()));
    EXPECT_TRUE(
        Algorithms::RegionEncapsulated(nested.begin(), nested.end(), *std::next(nested.begin())));
    EXPECT_TRUE(Algorithms::RegionEncapsulated(nested.begin(), nested.end(), nested.back()))
        << "touching the container's edges from inside counts";
    const TextBlock empty{std::list<Component>{}};
    // A block without pixels counts as encapsulated as soon as the list holds a real one.
    EXPECT_TRUE(Algorithms::RegionEncapsulated(nested.begin(), nested.end(), empty));

    struct Case {
        const char* name;
        std::list<TextBlock> blocks;
        std::vector<cv::Rect> kept;
    };
    // Of two equal boxes neither contains the other; otherwise both would vanish. Equal boxes
    // inside a larger one both go. In the last case 5..6 lies in 4..8, which lies in 0..14, so
    // only the outermost of the chain stays, while the block starting at x = 16 is outside it.
    const std::vector<Case> cases{
        {"nested twice",
         {boxBlock(0, 0, 10, 10), boxBlock(2, 2, 3, 3), boxBlock(2, 2, 3, 3)},
         {{0, 0, 10, 10}}},
        {"equal boxes",
         {boxBlock(0, 0, 10, 10), boxBlock(0, 0, 10, 10)},
         {{0, 0, 10, 10}, {0, 0, 10, 10}}},
        {"inner first, chain of three",
         {boxBlock(5, 5, 2, 2), boxBlock(4, 4, 5, 5), boxBlock(0, 0, 15, 15),
          boxBlock(16, 0, 3, 3)},
         {{0, 0, 15, 15}, {16, 0, 3, 3}}},
    };
    for (const Case& c : cases) {
        // The in-place form needs a list it may change, so it gets a copy. The other form takes
        // the const list and must return the same blocks in the same order.
        std::list<TextBlock> blocks = c.blocks;
        Algorithms::RemoveEncapsulatedRegions_InPlace(blocks);
        EXPECT_EQ(boxes(blocks), c.kept) << c.name;
        EXPECT_EQ(boxes(Algorithms::RemoveEncapsulatedRegions(c.blocks)), c.kept) << c.name;
    }

    // A, B, A2, C, B2 with A2 = A and B2 = B leave A, B, C; equal boxes with other masks stay.
    const TextBlock a = boxBlock(0, 0, 4, 4), b = boxBlock(5, 5, 4, 4), c = boxBlock(10, 0, 4, 4);
    // The repeats are built anew and share no pixels with a and b, so they have to be recognised
    // by content. The first of each kind stays.
    std::list<TextBlock> list{a, b, boxBlock(0, 0, 4, 4), c, boxBlock(5, 5, 4, 4)};
    Algorithms::RemoveDuplicateRegions_InPlace(list);
    EXPECT_EQ(boxes(list), (std::vector<cv::Rect>{{0, 0, 4, 4}, {5, 5, 4, 4}, {10, 0, 4, 4}}));
    // Two opposite corner pixels span the box (0, 0, 4, 4), just like block a with its sixteen
    // pixels, so comparing boxes alone would wrongly drop one.
    const TextBlock corners(std::list<Component>{pixels({{0, 0}, {3, 3}}, {20, 20})});
    EXPECT_EQ(Algorithms::RemoveDuplicateRegions(std::list<TextBlock>{a, corners}).size(), 2u);
}
