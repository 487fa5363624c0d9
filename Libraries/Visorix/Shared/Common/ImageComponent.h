#pragma once

#include "Libraries/Visorix/Shared/Common/ElementAllocator.h"
#include "Libraries/Visorix/Shared/Common/MathUtilities.h"

#include <opencv2/core.hpp>

#include <climits>
#include <list>
#include <memory>
#include <stack>
#include <stdexcept>
#include <vector>

namespace KRVV::Common {

// One pixel: its position (x = column, y = row) and its channels in the image's order,
// channels the image lacks being 0.
template <typename T> class MatElement {
public:
    MatElement(cv::Point position, cv::Scalar_<T> value) : _position(position), _value(value) {}

    cv::Point Position() const { return _position; }
    cv::Scalar_<T> Value() const { return _value; }

    // Neighbours, without any bounds test.
    cv::Point Top() const { return {_position.x, _position.y - 1}; }
    cv::Point Bottom() const { return {_position.x, _position.y + 1}; }
    cv::Point Left() const { return {_position.x - 1, _position.y}; }
    cv::Point Right() const { return {_position.x + 1, _position.y}; }
    cv::Point TopLeft() const { return {_position.x - 1, _position.y - 1}; }
    cv::Point TopRight() const { return {_position.x + 1, _position.y - 1}; }
    cv::Point BottomLeft() const { return {_position.x - 1, _position.y + 1}; }
    cv::Point BottomRight() const { return {_position.x + 1, _position.y + 1}; }

private:
    cv::Point _position;
    cv::Scalar_<T> _value;
};

using PointStack = std::stack<cv::Point>;

// A set of pixels found in an image: its elements in the order the producer added them (one
// flat array, see ElementMemory: a growth over a whole screenshot adds millions, which a node
// per pixel would allocate and fault in one by one), the size of the image, the bounding box and
// the points where the growth that made it stopped. Copies share the stack of termination points,
// which nobody changes after construction.
template <typename T> class ImageComponent {
public:
    using ElementList = std::vector<MatElement<T>, ElementAllocator<MatElement<T>>>;
    using const_iterator = typename ElementList::const_iterator;

    ImageComponent(int id, cv::Size sourceImageSize, ElementList&& elements,
                   const std::shared_ptr<PointStack>& terminationPoints)
        : _id(id), _sourceImageSize(sourceImageSize), _elements(std::move(elements)),
          _terminationPoints(
              std::make_shared<PointStack>(terminationPoints ? *terminationPoints : PointStack())) {
        elements.clear();
        CalculateBoundingBox();
    }

    ImageComponent(int id, cv::Size sourceImageSize, const ElementList& elements,
                   const std::shared_ptr<PointStack>& terminationPoints)
        : _id(id), _sourceImageSize(sourceImageSize), _elements(elements),
          _terminationPoints(
              std::make_shared<PointStack>(terminationPoints ? *terminationPoints : PointStack())) {
        CalculateBoundingBox();
    }

    ImageComponent(const ImageComponent& other)
        : _id(other._id), _sourceImageSize(other._sourceImageSize), _elements(other._elements),
          _boundingBox(other._boundingBox), _meanCached(other._meanCached), _mean(other._mean),
          _varianceCached(other._varianceCached), _diagonalVariance(other._diagonalVariance),
          _medianCached(other._medianCached), _marginalMedian(other._marginalMedian),
          _terminationPoints(other._terminationPoints) {}

    ImageComponent& operator=(const ImageComponent& other) {
        if (this != &other)
            *this = ImageComponent(other);
        return *this;
    }

    ImageComponent(ImageComponent&& other) noexcept
        : _id(other._id), _sourceImageSize(other._sourceImageSize),
          _elements(std::move(other._elements)), _boundingBox(other._boundingBox),
          _meanCached(other._meanCached), _mean(other._mean),
          _varianceCached(other._varianceCached), _diagonalVariance(other._diagonalVariance),
          _medianCached(other._medianCached), _marginalMedian(other._marginalMedian),
          _terminationPoints(other._terminationPoints) {
        other._elements.clear();
    }

    ImageComponent& operator=(ImageComponent&& other) noexcept {
        if (this == &other)
            return *this;
        _id = other._id;
        _sourceImageSize = other._sourceImageSize;
        _elements = std::move(other._elements);
        other._elements.clear();
        _boundingBox = other._boundingBox;
        _meanCached = other._meanCached;
        _mean = other._mean;
        _varianceCached = other._varianceCached;
        _diagonalVariance = other._diagonalVariance;
        _medianCached = other._medianCached;
        _marginalMedian = other._marginalMedian;
        _terminationPoints = other._terminationPoints;
        return *this;
    }

    int Id() const { return _id; }
    void setId(int id) { _id = id; }
    cv::Size SourceImageSize() const { return _sourceImageSize; }
    unsigned ElementCount() const { return unsigned(_elements.size()); }
    cv::Rect BoundingBox() const { return _boundingBox; }
    const_iterator begin() const { return _elements.cbegin(); }
    const_iterator end() const { return _elements.cend(); }

    // One flat array: the statistics of thousands of small components would otherwise
    // allocate a node per pixel.
    std::vector<cv::Scalar_<T>> TemporaryElementValueList() const {
        std::vector<cv::Scalar_<T>> values;
        values.reserve(_elements.size());
        for (const auto& element : _elements)
            values.push_back(element.Value());
        return values;
    }

    cv::Scalar Mean() {
        if (!_meanCached) {
            const auto values = TemporaryElementValueList();
            _mean = MathUtilities::Mean(values.begin(), values.end());
            _meanCached = true;
        }
        return _mean;
    }

    cv::Scalar DiagonalVariance() {
        if (!_varianceCached) {
            const auto values = TemporaryElementValueList();
            const cv::Scalar mean = Mean();
            _diagonalVariance = MathUtilities::DiagonalVariance(values.begin(), values.end(), mean);
            _varianceCached = true;
        }
        return _diagonalVariance;
    }

    cv::Scalar MarginalMedian() {
        if (!_medianCached) {
            const auto values = TemporaryElementValueList();
            _marginalMedian = MathUtilities::MarginalMedian(values.begin(), values.end());
            _medianCached = true;
        }
        return _marginalMedian;
    }

    // Moves every element of the other component to the end of this one, leaving it none.
    void SpliceElementsFromComponent(ImageComponent& other) {
        const bool hadNone = _elements.empty(), otherHadNone = other._elements.empty();
        const cv::Rect mine = _boundingBox, theirs = other._boundingBox;
        if (hadNone)
            _elements.swap(other._elements);
        else
            _elements.insert(_elements.end(), other._elements.begin(), other._elements.end());
        ElementList().swap(other._elements);
        // The box of the union is the union of the boxes: no element needs visiting again.
        _boundingBox = hadNone ? theirs : otherHadNone ? mine : (mine | theirs);
        CheckBoxWithinSource();
    }

    PointStack TerminationPoints() const {
        return _terminationPoints ? *_terminationPoints : PointStack();
    }

    void CalculateBoundingBox() {
        int minX = INT_MAX, minY = INT_MAX, maxX = 0, maxY = 0;
        for (const auto& element : _elements) {
            const cv::Point p = element.Position();
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        if (_elements.empty()) {
            // No pixels, no box: an empty rectangle rather than one of negative size.
            _boundingBox = cv::Rect();
            return;
        }
        _boundingBox = cv::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
        CheckBoxWithinSource();
    }

private:
    void CheckBoxWithinSource() const {
        if (_sourceImageSize.width < _boundingBox.br().x ||
            _sourceImageSize.height < _boundingBox.br().y)
            throw std::invalid_argument("'sourceImageSize' is too small to contain 'elements'.");
    }

    int _id;
    cv::Size _sourceImageSize;
    ElementList _elements;
    cv::Rect _boundingBox;
    bool _meanCached = false;
    cv::Scalar _mean;
    bool _varianceCached = false;
    cv::Scalar _diagonalVariance;
    bool _medianCached = false;
    cv::Scalar _marginalMedian;
    std::shared_ptr<PointStack> _terminationPoints;
};

} // namespace KRVV::Common
