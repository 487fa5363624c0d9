#pragma once

#include "QuorbitEditor/InAppMessages/InAppMessageViewController.h"

#include <QString>
#include <QUrl>

#include <functional>

// Carries out a banner button's action: opens a web address, or puts the editor into the
// tool or command the message talks about. It neither closes the banner nor dismisses the
// message.
class InAppMessageActionHandler : public InAppMessageActionDelegate {
public:
    // The tool types of the editor's tool table that the actions select.
    static constexpr int kSelectionTool = 0;
    static constexpr int kMoveTool = 6;
    static constexpr int kStepTool = 8;

    struct Services {
        // Opens an address with the user's default application (QDesktopServices by default).
        std::function<bool(const QUrl&)> openURL;
        // Switches the current tool controller; false when none is current (no image shown).
        std::function<bool(int toolType)> setToolType;
        // Whether the current tool is the Move tool, and switching its detection on (without
        // it "smartmove" only selects the Move tool).
        std::function<bool()> currentToolIsMove;
        std::function<bool(bool enabled)> setSmartMoveEnabled;
        // Grab Text on the shown document when it is an image; nothing otherwise.
        std::function<void()> grabText;
    };

    explicit InAppMessageActionHandler(Services services);
    void handleAction(const QString& action, const QString& data) override;
    // The tool type of a "switchtool" name, by the style converter's table; 0 for any other.
    static int toolTypeForName(const QString& name);
    // Only https addresses open: the text comes from outside and must not start local files,
    // shares or custom handlers.
    static bool isOpenableURL(const QUrl& url);

private:
    void openURL(const QString& data);
    void switchTool(int type);

    Services m_services;
};
