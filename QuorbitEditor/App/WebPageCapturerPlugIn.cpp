#include "QuorbitEditor/App/WebPageCapturerPlugIn.h"

#include "Platform/Core/PlugIns.h"
#include "Platform/Desktop/Application.h"

const WebPageCapturerPlugIn* WebPageCapturerPlugIn::load() {
    using Entry = const WebPageCapturerPlugIn* (*)();
    static const WebPageCapturerPlugIn* entryPoints = nullptr;
    if (!entryPoints) {
        // Made at the first web-page capture, not at every start of the editor.
        Platform::Application::ensureSharedGraphicsContext();
        const auto entry =
            Platform::PlugIns::resolveAs<Entry>(QLatin1String(kPlugInFileName), kEntrySymbol);
        if (entry)
            entryPoints = entry();
    }
    return entryPoints;
}
