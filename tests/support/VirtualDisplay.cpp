#include "VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay()
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
    {
        failure = "pipe failed";
        return;
    }

    server = fork();

    if (server == 0)
    {
        // The server writes the number of the display it took to this descriptor.
        close (pipeEnds[0]);
        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        const auto descriptor = std::to_string (pipeEnds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "2600x1300x24", "-nolisten", "tcp",
                static_cast<char*> (nullptr));
        _exit (127);
    }

    close (pipeEnds[1]);

    if (server < 0)
    {
        close (pipeEnds[0]);
        failure = "fork failed";
        return;
    }

    std::string number;
    pollfd reading { pipeEnds[0], POLLIN, 0 };

    while (poll (&reading, 1, 20000) > 0)
    {
        char c = 0;
        if (read (pipeEnds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }

    close (pipeEnds[0]);

    if (number.empty())
    {
        failure = "Xvfb did not start (scripts/setup installs the xvfb package)";
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
        server = -1;
        return;
    }

    displayName = ":" + number;
    setenv ("DISPLAY", displayName.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay()
{
    if (server > 0)
    {
        kill (server, SIGTERM);
        while (waitpid (server, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
}
