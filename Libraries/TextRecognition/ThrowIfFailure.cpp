#include "Libraries/TextRecognition/ThrowIfFailure.h"

#include <cstdio>

void throwIfFailure(OcrKit::HRESULT result, const char* message) {
    if (OcrKit::SUCCEEDED(result))
        return;
    std::fputs("Throw OCR Failure: ", stdout);
    std::fputs(message, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    throw OCRFailure(message);
}
