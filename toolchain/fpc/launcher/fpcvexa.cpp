// fpcvexa: the compiler the IDE runs. It starts the ARM cross compiler that
// lies beside it (ppcrossarm) with the options every build of ours needs in
// front of the caller's own, and hands over the process: the compiler's
// output, exit code and files are those of the build.
//   -n                  no fpc.cfg: the host's configuration names other tools
//   -XParm-none-eabi-   the GNU tools for bare-metal ARM
//   -Cparmv7m           Thumb-2 code for the Cortex-M3
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ownFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = '\0';
    std::string path(buf);
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string compiler = ownFolder() + "/ppcrossarm";
    std::vector<std::string> args = {compiler, "-n", "-XParm-none-eabi-", "-Cparmv7m"};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    std::vector<char *> argvOut;
    for (auto &a : args)
        argvOut.push_back(a.data());
    argvOut.push_back(nullptr);

    execv(compiler.c_str(), argvOut.data());
    // Only reached when the compiler could not be started.
    std::printf("Fatal: cannot run %s: %s\n", compiler.c_str(), std::strerror(errno));
    return 1;
}
