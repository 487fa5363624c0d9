#pragma once

#include "Libraries/Visorix/Shared/Common/Graph.h"
#include "Libraries/Visorix/Shared/Common/ImageComponent.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <list>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KRVV::Common {

class Algorithms {
public:
    using Component = ImageComponent<uchar>;

    // Removes every element the predicate holds for, keeping the order of the rest. The
    // predicate sees every element once, front to back, before anything moves, so one that
    // reads the same list judges it as it was.
    template <typename Container, typename Predicate>
    static void Filter_InPlace(Container& list, Predicate predicate) {
        std::vector<char> removed;
        for (auto& element : list)
            removed.push_back(predicate(element) ? 1 : 0);
        auto kept = list.begin();
        std::size_t i = 0;
        for (auto it = list.begin(); it != list.end(); ++it, ++i) {
            if (removed[i])
                continue;
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
        list.erase(kept, list.end());
    }

    // True when a region in the range (anything with a bounding box: a component, a text
    // block) has a box that holds the given region's box and differs from it; shared edges
    // count as inside.
    template <typename Iterator, typename Region>
    static bool RegionEncapsulated(Iterator first, Iterator last, const Region& region) {
        const cv::Rect c = region.BoundingBox();
        for (; first != last; ++first) {
            const cv::Rect r = first->BoundingBox();
            if (r == c)
                continue;
            if (r.x <= c.x && c.x + c.width <= r.x + r.width && r.y <= c.y &&
                c.y + c.height <= r.y + r.height)
                return true;
        }
        return false;
    }

    // Drops every region lying inside another region of the list; equal boxes never remove
    // one another.
    template <typename Container>
    static void RemoveEncapsulatedRegions_InPlace(Container& regions) {
        Filter_InPlace(regions, [&regions](const auto& region) {
            return RegionEncapsulated(regions.begin(), regions.end(), region);
        });
    }
    template <typename Container> static Container RemoveEncapsulatedRegions(Container regions) {
        RemoveEncapsulatedRegions_InPlace(regions);
        return regions;
    }

    // Keeps the first of every group of equal regions, in the order of first occurrence.
    template <typename Container> static void RemoveDuplicateRegions_InPlace(Container& regions) {
        Container all;
        all.swap(regions);
        for (auto& region : all)
            if (std::find(regions.begin(), regions.end(), region) == regions.end())
                regions.push_back(std::move(region));
    }
    template <typename Container> static Container RemoveDuplicateRegions(Container regions) {
        RemoveDuplicateRegions_InPlace(regions);
        return regions;
    }

    // The vertices reached from the start, each once, in the order a last-in-first-out walk
    // visits them; the neighbour callable is asked once per vertex reached.
    template <typename Neighbors>
    static std::list<Vertex> DepthFirstSearch(Vertex start, Neighbors neighbors) {
        std::list<Vertex> reached;
        std::unordered_set<int> seen;
        std::vector<Vertex> stack{std::move(start)};
        while (!stack.empty()) {
            Vertex vertex = std::move(stack.back());
            stack.pop_back();
            if (!seen.insert(vertex.Id()).second)
                continue;
            reached.push_back(vertex);
            for (auto& next : neighbors(reached.back()))
                if (seen.count(next.Id()) == 0)
                    stack.push_back(std::move(next));
        }
        return reached;
    }

    // Every two positions i < j of the list, as references into it, by i then j. Elements
    // appended later are not in the answer, and the references stay valid (list elements do
    // not move).
    template <typename Container>
    static std::list<std::pair<std::reference_wrapper<typename Container::value_type>,
                               std::reference_wrapper<typename Container::value_type>>>
    UnorderedPairs(Container& list) {
        std::list<std::pair<std::reference_wrapper<typename Container::value_type>,
                            std::reference_wrapper<typename Container::value_type>>>
            pairs;
        for (auto i = list.begin(); i != list.end(); ++i)
            for (auto j = std::next(i); j != list.end(); ++j)
                pairs.emplace_back(std::ref(*i), std::ref(*j));
        return pairs;
    }

    // Sorts both lists by id (stably) and answers their merge, an id shared by both taken
    // once from `a`: the answer is shorter than the two together exactly when they share an id.
    static std::list<Vertex> Union_InPlace(std::list<Vertex>& a, std::list<Vertex>& b) {
        a.sort();
        b.sort();
        std::list<Vertex> merged;
        auto i = a.begin(), j = b.begin();
        while (i != a.end() && j != b.end()) {
            if (*j < *i) {
                merged.push_back(*j++);
            } else if (*i < *j) {
                merged.push_back(*i++);
            } else {
                merged.push_back(*i++);
                ++j;
            }
        }
        merged.insert(merged.end(), i, a.end());
        merged.insert(merged.end(), j, b.end());
        return merged;
    }

    // Every ordered pair of distinct list positions, as references into the list.
    template <typename Container>
    static std::list<std::pair<std::reference_wrapper<typename Container::value_type>,
                               std::reference_wrapper<typename Container::value_type>>>
    OrderedPairs(Container& list) {
        std::list<std::pair<std::reference_wrapper<typename Container::value_type>,
                            std::reference_wrapper<typename Container::value_type>>>
            pairs;
        for (auto i = list.begin(); i != list.end(); ++i)
            for (auto j = list.begin(); j != list.end(); ++j)
                if (i != j)
                    pairs.emplace_back(std::ref(*i), std::ref(*j));
        return pairs;
    }

    template <typename T> static const T& KRVV_CLAMP(const T& value, const T& low, const T& high) {
        if (value < low)
            return low;
        if (value > high)
            return high;
        return value;
    }
};

} // namespace KRVV::Common
