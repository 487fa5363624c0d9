/*
 * Keeps one unowned pointer to the installed font manager, null until install is called.
 */
#include "QuorbitEditor/EditorCanvas/Tools/FontManagerProtocol.h"

namespace {
FontManagerProtocol* g_shared = nullptr;
}

FontManagerProtocol* FontManagerProtocol::shared() {
    return g_shared;
}

void FontManagerProtocol::install(FontManagerProtocol* manager) {
    g_shared = manager;
}
