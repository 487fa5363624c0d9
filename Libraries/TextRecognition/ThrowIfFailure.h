#pragma once

#include "Libraries/TextRecognition/CSafePtr.h"

#include <stdexcept>

// A failed engine call, unwinding to the wrapper operation that made it.
class OCRFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes "Throw OCR Failure: " and the message to standard output and throws when the
// result is a failure.
void throwIfFailure(OcrKit::HRESULT result, const char* message);

// The same, and also when the call reported success but handed out no object.
template <typename T>
void throwIfFailure(OcrKit::HRESULT result, CSafePtr<T> pointer, const char* message) {
    throwIfFailure(pointer.IsNull() && OcrKit::SUCCEEDED(result) ? OcrKit::E_POINTER : result,
                   message);
}
