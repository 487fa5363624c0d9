#include "QuorbitEditor/App/VistrelFontManager.h"

#include <utility>

namespace {
VistrelFontManager* g_shared = nullptr;
}

VistrelFontManager::VistrelFontManager(TextModificationsAllowed textModificationsAllowed)
    : m_textModificationsAllowed(std::move(textModificationsAllowed)) {}

VistrelFontManager* VistrelFontManager::sharedFontManager() { return g_shared; }

void VistrelFontManager::install(VistrelFontManager* manager) { g_shared = manager; }

bool VistrelFontManager::validateUserInterfaceItem() const {
    return m_singleGraphicSelected && m_textModificationsAllowed && m_textModificationsAllowed();
}
