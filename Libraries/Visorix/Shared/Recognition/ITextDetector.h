#pragma once

namespace KRVV::Recognition {

// What every finder of text blocks is.
class ITextDetector {
public:
    virtual ~ITextDetector() = default;
};

} // namespace KRVV::Recognition
