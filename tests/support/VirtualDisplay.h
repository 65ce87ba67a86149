#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

// A virtual X display (Xvfb) of the test's own and one connection to it that the test keeps open.
// The server runs with -noreset: by default it resets whenever its last client leaves, and drops a
// program that is still connecting at that moment.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server did not start or could not be reached.
    QString Name() const { return name; }
    // The names of the top-level windows shown, bottom to top; "" for a window without a name.
    QStringList ShownWindows() const;

private:
    xcb_atom_t Atom(const char* atomName) const;
    QString WindowName(xcb_window_t window) const;

    QProcess server;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
};
