#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/DisplayError.h"

#include <QPoint>

#include <memory>

namespace Platform::Display {

class XConnection;

// Pointer input made as if a person made it, for scrolling another program's window: the
// pointer moved and wheel clicks, in native root pixels. It never makes key events.
class InputSynthesizer {
public:
    enum class Wheel { Up, Down, Left, Right };

    virtual ~InputSynthesizer() = default;
    virtual bool warpPointer(const QPoint& rootPixels, Error* error = nullptr) = 0;
    // `clicks` presses and releases of the wheel's button, delivered to whatever lies under
    // the pointer.
    virtual bool wheel(Wheel direction, int clicks, Error* error = nullptr) = 0;
    // The root's child under the pointer (a window manager's frame, or an override-redirect
    // window itself); 0 when none or when it cannot be read.
    virtual quint32 topLevelUnderPointer(Error* error = nullptr) = 0;

    // The process's synthesizer: the X one on X11 when the server has XTEST (made on first
    // use), a fake installed by tests. Null with kNotX11 under Wayland, kMissingExtension
    // without XTEST.
    static std::shared_ptr<InputSynthesizer> current(Error* error = nullptr);
    static void install(std::shared_ptr<InputSynthesizer> synthesizer);
};

class XInputSynthesizer : public InputSynthesizer {
public:
    explicit XInputSynthesizer(std::shared_ptr<XConnection> connection);

    bool warpPointer(const QPoint& rootPixels, Error* error = nullptr) override;
    bool wheel(Wheel direction, int clicks, Error* error = nullptr) override;
    quint32 topLevelUnderPointer(Error* error = nullptr) override;

private:
    std::shared_ptr<XConnection> m_connection;
};

} // namespace Platform::Display
