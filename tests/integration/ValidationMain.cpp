// The validation sweep's own main: the X connection's rules a host sets, then
// the framework's message thread, as in every test binary. It runs on a virtual
// display of its own (with-display.sh), never on the user's screen.
#include "support/JuceEnvironment.h"

#include <X11/Xlib.h>

namespace
{
/** A host owns the X connection's rules. The framework sets them only for an
    application of its own, which a test is not: without a handler of the host's,
    the first X error (the framework sets window-manager properties that a bare X
    server does not know) ends the process. */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Before any X call: the plug-in's editor and the host's window use the connection from several threads.
    XInitThreads();
    XSetErrorHandler (ignoreXError);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
