/*
 * Starts an Xvfb server, connects to it through xcb and reads back the names of the windows it
 * shows. The constructor sets the display name last, so an empty name marks a failure at some
 * earlier step, and the window listing checks it before touching the connection. Each request
 * waits for its reply before the next one is sent.
 */
#include "support/VirtualDisplay.h"

#include <QDeadlineTimer>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb's replies are malloc'ed and freed by the caller.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

} // namespace

VirtualDisplay::VirtualDisplay()
{
    // Xvfb picks a free display and writes its number to the given descriptor, here its output.
    server.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    // One deadline covers the whole wait, so output that arrives in pieces does not restart the
    // ten seconds.
    const QDeadlineTimer deadline(10000);
    while (!server.canReadLine() && server.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (!server.canReadLine())
        return;
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    int screenNumber = 0;
    connection = xcb_connect(display.toLatin1().constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // destructor still has to disconnect it.
    if (xcb_connection_has_error(connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    root = screens.data->root;
    netWmName = Atom("_NET_WM_NAME");
    utf8String = Atom("UTF8_STRING");
    name = display;
}

VirtualDisplay::~VirtualDisplay()
{
    if (connection)
        xcb_disconnect(connection);
    server.kill();
    server.waitForFinished(5000);
}

xcb_atom_t VirtualDisplay::Atom(const char* atomName) const
{
    // The 0 is only_if_exists: the server creates a missing atom, so the lookup works on a fresh
    // display too.
    const auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(atomName)), atomName), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The name a window manager would show: _NET_WM_NAME in UTF-8, else WM_NAME in Latin-1.
QString VirtualDisplay::WindowName(xcb_window_t window) const
{
    const auto read = [this, window](xcb_atom_t property, xcb_atom_t type) {
        // The length is counted in units of four bytes, so 1024 reads at most 4096 bytes of a
        // name.
        const auto reply = Owned(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
        if (!reply || reply->type != type || reply->format != 8)
            return QByteArray();
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    const QByteArray utf8 = read(netWmName, utf8String);
    return utf8.isEmpty() ? QString::fromLatin1(read(XCB_ATOM_WM_NAME, XCB_ATOM_STRING)) : QString::fromUtf8(utf8);
}

QStringList VirtualDisplay::ShownWindows() const
{
    QStringList shown;
    if (name.isEmpty() || xcb_connection_has_error(connection))
        return shown;
    const auto tree = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = Owned(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        // A window can vanish after the tree was read; its reply is then null and it is left out.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown << WindowName(children[i]);
    }
    return shown;
}
