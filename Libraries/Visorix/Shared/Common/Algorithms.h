#pragma once

#include "Libraries/Visorix/Shared/Common/ImageComponent.h"

#include <algorithm>
#include <functional>
#include <list>
#include <utility>

namespace KRVV::Common {

class Algorithms {
public:
    using Component = ImageComponent<uchar>;

    // Removes every component the predicate holds for, keeping the order of the rest.
    template <typename Container, typename Predicate>
    static void Filter_InPlace(Container& list, Predicate predicate) {
        list.erase(std::stable_partition(list.begin(), list.end(),
                                         [&](const auto& c) { return !predicate(c); }),
                   list.end());
    }

    // True when a component in the range has a box that holds the given component's box and
    // differs from it; shared edges count as inside.
    template <typename Iterator>
    static bool RegionEncapsulated(Iterator first, Iterator last, const Component& component) {
        const cv::Rect c = component.BoundingBox();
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

    template <typename T>
    static const T& KRVV_CLAMP(const T& value, const T& low, const T& high) {
        if (value < low)
            return low;
        if (value > high)
            return high;
        return value;
    }
};

} // namespace KRVV::Common
