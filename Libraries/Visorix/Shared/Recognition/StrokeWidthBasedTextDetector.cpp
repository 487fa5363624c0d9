#include "Libraries/Visorix/Shared/Recognition/StrokeWidthBasedTextDetector.h"

#include "Libraries/Visorix/Shared/Common/Algorithms.h"
#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/Graph.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthTransformer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KRVV::Recognition {

using Common::Algorithms;
using Common::CancellationToken;
using Common::Edge;
using Common::FinishState;
using Common::Graph;
using Common::IProgress;
using Common::NestedProgress;
using Common::Vertex;

namespace {

constexpr int kSteps = 10;
// Two centres on one line of text: the line through them within 30 degrees of horizontal.
constexpr double kLineSlope = 0.523598775;

// B lies inside R, shared edges allowed.
bool Inside(const cv::Rect& b, const cv::Rect& r) {
    return b.x >= r.x && b.x + b.width <= r.x + r.width && b.y >= r.y &&
           b.y + b.height <= r.y + r.height;
}

// Whether the letter b may stand right of the letter a on one line of text. Integer halves
// and thirds round towards zero; the width and height ratios are single precision, a width
// ratio that is not a number passing.
bool Pairable(const cv::Rect& a, const cv::Rect& b, double medianA, double medianB) {
    if (!(b.y <= a.y + int(a.height * 1.33)))
        return false;
    if (!(b.y + b.height >= a.y - a.height / 3))
        return false;
    const int aCx = a.x + a.width / 2, bCx = b.x + b.width / 2;
    const int dx = bCx - aCx;
    if (!(std::abs(dx) <= 3 * std::max(a.width, b.width)))
        return false;
    if (!(aCx <= b.x))
        return false;
    if (!(bCx >= a.x + a.width))
        return false;
    const int dy = (b.y + b.height / 2) - (a.y + a.height / 2);
    const double distance = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (!(std::acos(std::abs(dx) / distance) <= kLineSlope))
        return false;
    const float r = float(medianA / medianB);
    if (r > 2.1f || r < 0.4f)
        return false;
    const float hr = float(a.height) / float(b.height);
    return hr <= 2.1f && hr >= 0.4f;
}

// Whether two lists sorted by id hold one id in common.
bool ShareAVertex(const std::list<Vertex>& a, const std::list<Vertex>& b) {
    if (a.back() < b.front() || b.back() < a.front())
        return false;
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

} // namespace

std::list<TextBlock> StrokeWidthBasedTextDetector::FindText(cv::Mat image,
                                                            std::shared_ptr<IProgress> progress,
                                                            CancellationToken token) {
    progress->OnStart();
    if (image.empty() || image.total() == 0) {
        progress->OnFinish(FinishState::Finished);
        return {};
    }
    auto step = [&](unsigned i) { return std::make_shared<NestedProgress>(progress, i, kSteps); };
    auto cancelled = [&] {
        if (!token.Cancelled())
            return false;
        progress->OnFinish(FinishState::Cancelled);
        return true;
    };
    const StrokeWidthTransformer transformer;
    // Step 1 only: its nested sink passes a refusal of the picture on as this run's failure.
    const cv::Mat darkOnLight = transformer.Transform(image, true, step(1), token);
    if (cancelled())
        return {};
    const cv::Mat lightOnDark = transformer.Transform(image, false, step(2), token);
    if (cancelled())
        return {};

    // 255 is no stroke; two widths belong together within a factor of three.
    const std::list<cv::Scalar_<uchar>> noStroke{cv::Scalar_<uchar>(255, 0, 0, 0)};
    const auto similarWidth = Common::AssociationFunctionFactory::Scale(3.0);
    auto components = [&](const cv::Mat& widths, unsigned i) {
        return Common::ImageUtilities::ConnectedComponents(widths, noStroke, true, false,
                                                           similarWidth, {}, step(i), token);
    };
    ComponentList candidatesA = components(darkOnLight, 3);
    if (cancelled())
        return {};
    ComponentList candidatesB = components(lightOnDark, 4);
    if (cancelled())
        return {};
    FilterComponentsForLetterCandidates(candidatesA, step(5), token);
    if (cancelled())
        return {};
    FilterComponentsForLetterCandidates(candidatesB, step(6), token);
    if (cancelled())
        return {};
    const auto pairsA = PairAndFilterUnpairedComponents(candidatesA, step(7), token);
    if (cancelled())
        return {};
    const auto pairsB = PairAndFilterUnpairedComponents(candidatesB, step(8), token);
    if (cancelled())
        return {};
    std::list<TextBlock> blocks = ConstructTextBlocks(candidatesA, pairsA, step(9), token);
    if (cancelled())
        return {};
    blocks.splice(blocks.end(), ConstructTextBlocks(candidatesB, pairsB, step(10), token));
    if (cancelled())
        return {};

    Algorithms::RemoveEncapsulatedRegions_InPlace(blocks);
    progress->OnFinish(FinishState::Finished);
    return blocks;
}

void StrokeWidthBasedTextDetector::FilterComponentsForLetterCandidates(
    ComponentList& candidates, std::shared_ptr<IProgress> progress, CancellationToken token) const {
    progress->OnStart();
    auto reportAndTest = [&](float percent) {
        progress->OnProgress(1, 1, percent);
        if (!token.Cancelled())
            return false;
        progress->OnFinish(FinishState::Cancelled);
        return true;
    };

    Algorithms::Filter_InPlace(candidates, [](const Component& c) {
        const cv::Rect box = c.BoundingBox();
        return box.width * box.height < 16;
    });
    if (reportAndTest(17))
        return;
    Algorithms::Filter_InPlace(candidates, [](Component& c) {
        // Not a number (one pixel: no variance) is no evidence of an uneven stroke.
        return std::sqrt(c.DiagonalVariance()[0]) / c.Mean()[0] > 1.1875;
    });
    if (reportAndTest(34))
        return;
    Algorithms::Filter_InPlace(candidates, [](const Component& c) {
        const cv::Rect box = c.BoundingBox();
        const double w = box.width, h = box.height;
        return std::min(w / h, h / w) < 0.2;
    });
    if (reportAndTest(51))
        return;
    Algorithms::Filter_InPlace(candidates, [](const Component& c) {
        const cv::Rect box = c.BoundingBox();
        return double(c.ElementCount()) / (double(box.width) * double(box.height)) < 0.25;
    });
    if (reportAndTest(68))
        return;

    // Both containment rules judge against the list as the rule found it; a box equal to the
    // tested one never counts. The boxes are sorted by their left edge, so each test looks only
    // at the boxes whose left edge can fit: the same answers as a look at all of them.
    std::vector<cv::Rect> boxes;
    int widest = 0;
    auto snapshot = [&] {
        boxes.clear();
        widest = 0;
        for (const Component& c : candidates) {
            boxes.push_back(c.BoundingBox());
            widest = std::max(widest, boxes.back().width);
        }
        std::sort(boxes.begin(), boxes.end(),
                  [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    };
    auto leftFrom = [&](int x) {
        return std::lower_bound(boxes.begin(), boxes.end(), x,
                                [](const cv::Rect& r, int value) { return r.x < value; });
    };
    snapshot();
    Algorithms::Filter_InPlace(candidates, [&](const Component& c) {
        const cv::Rect box = c.BoundingBox();
        int held = 0;
        for (auto other = leftFrom(box.x); other != boxes.end() && other->x <= box.x + box.width;
             ++other)
            if (*other != box && Inside(*other, box) && ++held >= 6)
                return true;
        return false;
    });
    if (reportAndTest(85))
        return;
    snapshot();
    Algorithms::Filter_InPlace(candidates, [&](const Component& c) {
        const cv::Rect box = c.BoundingBox();
        for (auto other = leftFrom(box.x + box.width - widest);
             other != boxes.end() && other->x <= box.x; ++other)
            if (*other != box && Inside(box, *other))
                return true;
        return false;
    });
    progress->OnFinish(FinishState::Finished);
}

std::list<StrokeWidthBasedTextDetector::LetterPair>
StrokeWidthBasedTextDetector::PairAndFilterUnpairedComponents(ComponentList& candidates,
                                                              std::shared_ptr<IProgress> progress,
                                                              CancellationToken token) const {
    progress->OnStart();
    // Every ordered pair of two different candidates, in the order of the list, without a
    // list of n (n - 1) pairs in memory.
    struct Letter {
        int id;
        cv::Rect box;
        double median;
    };
    std::vector<Letter> letters;
    letters.reserve(candidates.size());
    for (Component& c : candidates)
        letters.push_back({c.Id(), c.BoundingBox(), c.MarginalMedian()[0]});
    const double n = double(letters.size());
    const float total = float(n * (n - 1.0));

    std::list<LetterPair> pairs;
    std::unordered_set<int> paired;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Letter& a = letters[i];
        for (std::size_t j = 0; j < letters.size(); ++j) {
            if (i == j)
                continue;
            const Letter& b = letters[j];
            if (!Pairable(a.box, b.box, a.median, b.median))
                continue;
            pairs.emplace_back(a.id, b.id);
            paired.insert(a.id);
            paired.insert(b.id);
            if (token.Cancelled()) {
                progress->OnFinish(FinishState::Cancelled);
                return {};
            }
            progress->OnProgress(1, 1, 100.0f * float(pairs.size()) / total);
        }
    }
    Algorithms::Filter_InPlace(candidates,
                               [&](const Component& c) { return paired.count(c.Id()) == 0; });
    progress->OnFinish(FinishState::Finished);
    return pairs;
}

std::list<TextBlock> StrokeWidthBasedTextDetector::ConstructTextBlocks(
    ComponentList& candidates, const std::list<LetterPair>& pairs,
    std::shared_ptr<IProgress> progress, CancellationToken token) const {
    progress->OnStart();
    auto reportAndTest = [&](float percent) {
        progress->OnProgress(1, 1, percent);
        if (!token.Cancelled())
            return false;
        progress->OnFinish(FinishState::Cancelled);
        return true;
    };
    auto failed = [&] { progress->OnFinish(FinishState::Failed); };

    Graph graph;
    for (const Component& c : candidates)
        graph.UpsertVertex(Vertex(c.Id()));
    try {
        for (const LetterPair& pair : pairs)
            graph.UpsertEdge(Edge(pair.first, pair.second));
    } catch (const std::invalid_argument&) {
        failed();
        throw;
    }
    if (reportAndTest(20))
        return {};

    // A line starts at every letter nobody points to and runs through all it reaches.
    std::list<std::list<Vertex>> chains;
    const auto heads =
        graph.GetVertices([&](const Vertex& v) { return graph.InboundNeighbors(v.Id()).empty(); });
    for (const Vertex& head : heads)
        chains.push_back(Algorithms::DepthFirstSearch(
            head, [&](const Vertex& v) { return graph.OutboundNeighbors(v.Id()); }));
    if (reportAndTest(40))
        return {};

    // Lines sharing a letter are one line; merged lines meet the others in the next pass.
    // The pairs are walked as UnorderedPairs lists them and each chain is sorted by id when
    // first paired, as the union sorts it; only chains that share a letter are united, the
    // others told apart by a walk over the two sorted lists, without making their union.
    std::unordered_set<const std::list<Vertex>*> sorted;
    auto sortOnce = [&](std::list<Vertex>& chain) {
        if (sorted.insert(&chain).second)
            chain.sort();
    };
    for (bool merged = true; merged;) {
        merged = false;
        const std::size_t count = chains.size();
        std::size_t i = 0;
        for (auto first = chains.begin(); i < count; ++first, ++i) {
            std::size_t j = i + 1;
            for (auto second = std::next(first); j < count; ++second, ++j) {
                std::list<Vertex>& c1 = *first;
                std::list<Vertex>& c2 = *second;
                if (c1.empty() || c2.empty())
                    continue;
                sortOnce(c1);
                sortOnce(c2);
                if (!ShareAVertex(c1, c2))
                    continue;
                chains.push_back(Algorithms::Union_InPlace(c1, c2));
                sorted.insert(&chains.back());
                c1.clear();
                c2.clear();
                merged = true;
            }
        }
        for (auto chain = chains.begin(); chain != chains.end();) {
            if (chain->empty()) {
                sorted.erase(&*chain);
                chain = chains.erase(chain);
            } else {
                ++chain;
            }
        }
    }
    if (reportAndTest(60))
        return {};

    // The first candidate of each id, then the next one of that id once it is taken: what a
    // search of the list from its start finds, without searching.
    std::unordered_map<int, std::vector<ComponentList::iterator>> byId;
    for (auto c = candidates.begin(); c != candidates.end(); ++c)
        byId[c->Id()].push_back(c);
    std::unordered_map<int, std::size_t> taken;
    std::list<ComponentList> groups;
    for (const auto& chain : chains) {
        ComponentList group;
        for (const Vertex& vertex : chain) {
            const auto found = byId.find(vertex.Id());
            if (found != byId.end()) {
                std::size_t& next = taken[vertex.Id()];
                if (next < found->second.size())
                    group.splice(group.end(), candidates, found->second[next++]);
            }
            if (token.Cancelled()) {
                progress->OnFinish(FinishState::Cancelled);
                return {};
            }
        }
        groups.push_back(std::move(group));
    }
    progress->OnProgress(1, 1, 80);

    std::list<TextBlock> blocks;
    for (const ComponentList& group : groups) {
        try {
            TextBlock block(group);
            const cv::Rect box = block.BoundingBox();
            if (box.width * box.height > 0)
                blocks.push_back(block);
        } catch (const std::invalid_argument&) {
            failed();
            throw;
        }
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            return {};
        }
    }
    progress->OnFinish(FinishState::Finished);
    return blocks;
}

} // namespace KRVV::Recognition
