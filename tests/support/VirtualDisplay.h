#pragma once

#include <string>
#include <sys/types.h>

/** A private X server (Xvfb) for tests that open real windows, started on a
    display number the server picks itself, so that parallel test runs never
    collide and no window appears on the user's screen. DISPLAY points at it
    while the object lives; the server is ended with it. */
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    /** ":N" once the server runs, empty if it could not be started (see error()). */
    const std::string& name() const noexcept { return displayName; }
    const std::string& error() const noexcept { return failure; }

    VirtualDisplay (const VirtualDisplay&) = delete;
    VirtualDisplay& operator= (const VirtualDisplay&) = delete;

private:
    pid_t server = -1;
    std::string displayName, failure;
};
