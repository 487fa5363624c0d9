#pragma once

// Reading window properties; used inside the display layer only.

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

namespace Platform::Display {

class XConnection;

// The 32-bit items of a property reply (CARDINAL, WINDOW, ATOM); empty when it is missing,
// of another format, or the window went away. Frees the reply.
QList<quint32> cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);
// The bytes of an 8-bit property; null when missing. `type` receives its type atom.
QByteArray bytes(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                 quint32* type = nullptr);
// A window's title (_NET_WM_NAME, else WM_NAME in its own encoding) and its WM_CLASS class.
QString windowTitle(const QByteArray& netName, const QByteArray& name, quint32 nameType,
                    quint32 utf8Atom);
QString windowClassName(const QByteArray& wmClass);
struct WindowNaming {
    QString title;
    QString className;
};
// Both read from the window in one round trip; empty for a window that went away.
WindowNaming windowNaming(xcb_connection_t* connection, quint32 window, quint32 netNameAtom,
                          quint32 utf8Atom);
// The names of atoms, all asked in one round trip; an empty string for an unknown atom.
QList<QString> atomNames(XConnection& connection, const QList<quint32>& atoms);

} // namespace Platform::Display
