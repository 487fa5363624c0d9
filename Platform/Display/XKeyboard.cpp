/*
 * Keeps a copy of the server's keyboard map and works out from it which modifier bits stand for
 * Super, Alt and Num Lock. `reload` fetches both tables and replaces the copy under the mutex;
 * `masks` and `keySym` then answer from it without asking the server. Nothing here follows later
 * changes of the map, so `reload` has to be called again to pick them up.
 */
#include "Platform/Display/XKeyboard.h"

#include "Platform/Display/XConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace Platform::Display {

namespace {

constexpr quint32 kSuperL = 0xffeb, kSuperR = 0xffec, kAltL = 0xffe9, kAltR = 0xffea,
                  kNumLock = 0xff7f;

} // namespace

std::shared_ptr<XKeyboard> XKeyboard::forProcess() {
    static QMutex mutex;
    static std::weak_ptr<XConnection> forConnection;
    static std::shared_ptr<XKeyboard> shared;
    QMutexLocker lock(&mutex);
    auto connection = XConnection::forProcess();
    if (!connection || !connection->connection())
        return nullptr;
    // The weak pointer only tells whether the cached keyboard was read over the present
    // connection; when `XConnection::forProcess` hands out another one, the map is read anew.
    if (!shared || forConnection.lock() != connection) {
        shared = std::make_shared<XKeyboard>(connection);
        forConnection = connection;
    }
    return shared;
}

XKeyboard::XKeyboard(std::shared_ptr<XConnection> connection)
    : m_connection(std::move(connection)) {
    reload();
}

void XKeyboard::reload() {
    xcb_connection_t* c = m_connection ? m_connection->connection() : nullptr;
    if (!c)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // Both requests go out before either reply is awaited, so they share a round trip.
    auto mappingCookie =
        xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count));
    auto modifierCookie = xcb_get_modifier_mapping(c);
    QVector<quint32> keySyms;
    int perKeycode = 0;
    if (auto* reply = xcb_get_keyboard_mapping_reply(c, mappingCookie, nullptr)) {
        perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        keySyms = QVector<quint32>(syms, syms + length);
        std::free(reply);
    }
    XModifierMasks masks;
    if (auto* reply = xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        bool foundSuper = false, foundAlt = false, foundNumLock = false;
        // Shift, Lock and Control are fixed; Mod1…Mod5 are whatever the map puts there.
        for (int modifier = 3; modifier < 8; ++modifier) {
            const auto bit = static_cast<quint16>(1u << modifier);
            for (int i = 0; i < perModifier; ++i) {
                // The codes lie in eight rows of `perModifier` entries, one row per modifier. With
                // 2 per row, Mod4 is row 6, starts at index 12 and has the bit 64.
                const int keycode = codes[modifier * perModifier + i];
                // Unused places in a row hold 0. Without a keyboard map no symbol can be looked up
                // either, and the masks keep their defaults.
                if (keycode == 0 || perKeycode == 0)
                    continue;
                for (int level = 0; level < perKeycode; ++level) {
                    const qsizetype at = qsizetype(keycode - minKeycode) * perKeycode + level;
                    if (at < 0 || at >= keySyms.size())
                        continue;
                    const quint32 sym = keySyms.at(at);
                    // The first modifier carrying a symbol wins; later ones do not overwrite its
                    // mask.
                    if (!foundSuper && (sym == kSuperL || sym == kSuperR)) {
                        masks.super = bit;
                        foundSuper = true;
                    } else if (!foundAlt && (sym == kAltL || sym == kAltR)) {
                        masks.alt = bit;
                        foundAlt = true;
                    } else if (!foundNumLock && sym == kNumLock) {
                        masks.numLock = bit;
                        foundNumLock = true;
                    }
                }
            }
        }
        std::free(reply);
    }
    // Taken only now, so readers never wait for the server and see the four values change
    // together. A failed map reply stores an empty map, not the old one.
    QMutexLocker lock(&m_mutex);
    m_minKeycode = minKeycode;
    m_perKeycode = perKeycode;
    m_keySyms = std::move(keySyms);
    m_masks = masks;
}

XModifierMasks XKeyboard::masks() const {
    QMutexLocker lock(&m_mutex);
    return m_masks;
}

quint32 XKeyboard::keySym(int xKeycode) const {
    QMutexLocker lock(&m_mutex);
    // Takes the first symbol of the key, the one without modifiers. With a lowest keycode of 8 and
    // 7 symbols per key, keycode 10 reads index 14.
    const qsizetype at = qsizetype(xKeycode - m_minKeycode) * m_perKeycode;
    if (m_perKeycode == 0 || xKeycode < m_minKeycode || at >= m_keySyms.size())
        return 0;
    return m_keySyms.at(at);
}

} // namespace Platform::Display
