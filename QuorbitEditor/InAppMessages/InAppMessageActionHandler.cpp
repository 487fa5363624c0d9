/*
 * Turns a button's action name and its argument into a call on one of the host's callbacks.
 * handleAction maps the name to a number and picks the call; addresses have to pass isOpenableURL
 * first, and tool changes all go through switchTool. A name that maps to no action does nothing.
 */
#include "QuorbitEditor/InAppMessages/InAppMessageActionHandler.h"

#include "Platform/Core/Log.h"
#include "QuorbitEditor/Themes/ToolConverter.h"

#include <QDesktopServices>
#include <QJsonObject>

InAppMessageActionHandler::InAppMessageActionHandler(Services services)
    : m_services(std::move(services)) {
    // This callback and the next are called without a test for empty, so they need a default; the
    // other three are tested before use.
    if (!m_services.openURL)
        m_services.openURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_services.setSmartMoveEnabled)
        m_services.setSmartMoveEnabled = [](bool) { return false; };
}

int InAppMessageActionHandler::toolTypeForName(const QString& name) {
    return int(ToolConverter::toolModeForInfo(QJsonObject{{QStringLiteral("ToolMode"), name}}));
}

bool InAppMessageActionHandler::isOpenableURL(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void InAppMessageActionHandler::handleAction(const QString& action, const QString& data) {
    switch (InAppMessageActionTypes::actionForType(action)) {
    case InAppMessageActionTypes::Url:
        openURL(data);
        break;
    case InAppMessageActionTypes::MoveTool:
        switchTool(kMoveTool);
        break;
    case InAppMessageActionTypes::SmartMove:
        switchTool(kMoveTool);
        // Asked after the switch, so detection goes on only if the Move tool really became
        // current.
        if (m_services.currentToolIsMove && m_services.currentToolIsMove())
            m_services.setSmartMoveEnabled(true);
        break;
    case InAppMessageActionTypes::StepTool:
        switchTool(kStepTool);
        break;
    case InAppMessageActionTypes::SelectionTool:
        switchTool(kSelectionTool);
        break;
    case InAppMessageActionTypes::GrabText:
        if (m_services.grabText)
            m_services.grabText();
        break;
    case InAppMessageActionTypes::SwitchTool:
        // An empty name leaves the tool alone, but an unknown one gives 0 and so selects
        // kSelectionTool.
        if (!data.isEmpty())
            switchTool(toolTypeForName(data));
        break;
    default:
        break;
    }
}

void InAppMessageActionHandler::openURL(const QString& data) {
    if (data.isEmpty())
        return;
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(data, QUrl::StrictMode);
    if (!isOpenableURL(url)) {
        Platform::log("An in-app message's address was not opened: only https addresses open (%@)",
                      url.scheme().isEmpty() ? QStringLiteral("no scheme") : url.scheme());
        return;
    }
    m_services.openURL(url);
}

void InAppMessageActionHandler::switchTool(int type) {
    if (m_services.setToolType)
        m_services.setToolType(type);
}
