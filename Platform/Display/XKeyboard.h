#pragma once

#include "Platform/Display/KeyTable.h"

#include <QMutex>
#include <QVector>

#include <memory>

namespace Platform::Display {

class XConnection;

// The server's keyboard mapping and modifier map, read once and again after a mapping
// change: which keysym a keycode gives and which modifier bits Super, Alt and NumLock are.
class XKeyboard {
public:
    // The process's keyboard over XConnection::forProcess; null without an X server.
    static std::shared_ptr<XKeyboard> forProcess();

    explicit XKeyboard(std::shared_ptr<XConnection> connection);
    // Reads both maps again (after a MappingNotify).
    void reload();

    XModifierMasks masks() const;
    // The keysym of the keycode's first group and level, 0 for none.
    quint32 keySym(int xKeycode) const;

private:
    std::shared_ptr<XConnection> m_connection;
    mutable QMutex m_mutex;
    int m_minKeycode = 8;
    int m_perKeycode = 0;
    QVector<quint32> m_keySyms;
    XModifierMasks m_masks;
};

} // namespace Platform::Display
