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
