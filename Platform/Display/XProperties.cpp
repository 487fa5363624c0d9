#include "Platform/Display/XProperties.h"

#include "Platform/Display/XConnection.h"

#include <cstdlib>

namespace Platform::Display {

QList<quint32> cardinals(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    QList<quint32> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << data[i];
    }
    std::free(reply);
    return values;
}

QByteArray bytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie, quint32* type) {
    QByteArray value;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply && reply->format == 8 && reply->type != XCB_NONE) {
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        if (type)
            *type = reply->type;
    }
    std::free(reply);
    return value;
}

QString windowTitle(const QByteArray& netName, const QByteArray& name, quint32 nameType,
                    quint32 utf8Atom) {
    if (!netName.isEmpty())
        return QString::fromUtf8(netName);
    if (name.isEmpty())
        return {};
    return nameType == utf8Atom          ? QString::fromUtf8(name)
           : nameType == XCB_ATOM_STRING ? QString::fromLatin1(name)
                                         : QString::fromLocal8Bit(name);
}

QString windowClassName(const QByteArray& wmClass) {
    const QList<QByteArray> parts = wmClass.split('\0');
    return parts.size() >= 2 && !parts[1].isEmpty() ? QString::fromLatin1(parts[1]) : QString();
}

WindowNaming windowNaming(xcb_connection_t* c, quint32 window, quint32 netNameAtom,
                          quint32 utf8Atom) {
    constexpr quint32 kLongs = 1024;
    const auto netNameCookie = xcb_get_property(c, 0, window, netNameAtom, utf8Atom, 0, kLongs);
    const auto nameCookie =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs);
    const auto classCookie =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kLongs);
    quint32 nameType = 0;
    const QByteArray netName = bytes(c, netNameCookie);
    const QByteArray name = bytes(c, nameCookie, &nameType);
    const QByteArray wmClass = bytes(c, classCookie);
    return {windowTitle(netName, name, nameType, utf8Atom), windowClassName(wmClass)};
}

QList<QString> atomNames(XConnection& x, const QList<quint32>& atoms) {
    xcb_connection_t* c = x.connection();
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (const quint32 atom : atoms)
        cookies << xcb_get_atom_name(c, atom);
    QList<QString> names;
    for (const auto& cookie : cookies) {
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, cookie, nullptr);
        names << (reply ? QString::fromLatin1(xcb_get_atom_name_name(reply),
                                              xcb_get_atom_name_name_length(reply))
                        : QString());
        std::free(reply);
    }
    return names;
}

} // namespace Platform::Display
