#include "PrivateDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__linux__)
 #include <csignal>
 #include <fcntl.h>
 #include <sys/prctl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace tambrel::testing
{

#if defined(__linux__)
namespace
{
// Runs in the forked child: becomes Xvfb, which writes its display number to `displayFd` once
// it accepts connections. The server is killed with the test process, however that ends.
[[noreturn]] void becomeServer (pid_t testProcess, int displayFd)
{
    prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != testProcess)
        _exit (1); // the test process is already gone

    if (const int quiet = open ("/dev/null", O_WRONLY); quiet >= 0)
    {
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
    }
    const std::string fd = std::to_string (displayFd);
    execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
            static_cast<char*> (nullptr));
    _exit (127);
}

// The display number Xvfb wrote, or an empty text when it ended without starting.
std::string readDisplayNumber (int fd)
{
    std::string number;
    char c = 0;
    while (read (fd, &c, 1) == 1 && c != '\n')
        number += c;
    return number;
}
} // namespace

PrivateDisplay::PrivateDisplay()
{
    int pipeFds[2];
    if (pipe (pipeFds) != 0)
        return;

    const pid_t testProcess = getpid();
    server = fork();
    if (server == 0)
    {
        close (pipeFds[0]);
        becomeServer (testProcess, pipeFds[1]);
    }
    close (pipeFds[1]);

    const std::string number = server > 0 ? readDisplayNumber (pipeFds[0]) : std::string();
    close (pipeFds[0]);

    if (number.empty())
    {
        std::fprintf (stderr, "Xvfb did not start: the editor tests use the display in DISPLAY (%s).\n",
                      std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "none");
        if (server > 0)
            waitpid (server, nullptr, 0);
        server = -1;
        return;
    }
    setenv ("DISPLAY", (":" + number).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    if (server <= 0)
        return;
    kill (server, SIGTERM);
    waitpid (server, nullptr, 0);
}
#else
PrivateDisplay::PrivateDisplay() = default;
PrivateDisplay::~PrivateDisplay() = default;
#endif

} // namespace tambrel::testing
