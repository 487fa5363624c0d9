#include "Libraries/TextRecognition/OcrKitBackend.h"

#include "Platform/Core/PlugIns.h"

namespace OcrKit {

namespace {

// Tesseract and the libraries it links live in this plug-in (TesseractBackend.cpp), loaded
// when the first engine starts.
constexpr const char* kPlugInFileName = "TextRecognitionTesseract.so";

} // namespace

std::unique_ptr<RecognitionBackend> makeTesseractBackend() {
    using Make = RecognitionBackend* (*)();
    static const auto make = Platform::PlugIns::resolveAs<Make>(QLatin1String(kPlugInFileName),
                                                                "vistrelMakeTesseractBackend");
    return std::unique_ptr<RecognitionBackend>(make ? make() : nullptr);
}

} // namespace OcrKit
