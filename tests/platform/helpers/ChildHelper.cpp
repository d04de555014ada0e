// A helper program for the child-process wrapper's tests: what it does is
// chosen by its first argument.
//   split    "alpha", "beta", "gamma" on standard output, each cut across writes
//   noend    "one" and then "two" without a line end
//   crlf     "a" and "b" ended by carriage return and line feed, and an empty line
//   stderr   "out" on standard output, "err1" and "err2" (no end) on standard
//            error, exit code 3
//   echo     every line read from standard input back as "got:<line>",
//            then "eof" and exit code 0 at the end of input
//   sleep    waits 30 s
//   crash    ends by SIGSEGV
//   args     each further argument on a line of its own, then exit code 7
//   prompt   "(gdb) " without a line end, then per line read "got:<line>" and
//            the prompt again; "bye" at the end of input
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void put(int fd, const char *text)
{
    const size_t n = std::strlen(text);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, text + done, n - done);
        if (w <= 0)
            return;
        done += size_t(w);
    }
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "split") {
        put(1, "alp");
        pause(60);
        put(1, "ha\nbe");
        pause(60);
        put(1, "ta\ngam");
        pause(60);
        put(1, "ma\n");
        return 0;
    }
    if (mode == "noend") {
        put(1, "one\ntwo");
        return 0;
    }
    if (mode == "crlf") {
        put(1, "a\r\nb\r\n\r\n");
        return 0;
    }
    if (mode == "stderr") {
        put(1, "out\n");
        put(2, "err1\n");
        pause(30);
        put(2, "err2");
        return 3;
    }
    if (mode == "echo") {
        std::string line;
        while (std::getline(std::cin, line)) {
            const std::string reply = "got:" + line + "\n";
            put(1, reply.c_str());
        }
        put(1, "eof\n");
        return 0;
    }
    if (mode == "prompt") {
        std::string line;
        put(1, "(gdb) ");
        while (std::getline(std::cin, line)) {
            const std::string reply = "got:" + line + "\n(gdb) ";
            put(1, reply.c_str());
        }
        put(1, "bye\n");
        return 0;
    }
    if (mode == "sleep") {
        pause(30000);
        return 0;
    }
    if (mode == "crash") {
        // No core file, and no sanitizer's handler turning it into an exit.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        return 0;
    }
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) {
            put(1, argv[i]);
            put(1, "\n");
        }
        return 7;
    }
    put(2, "unknown mode\n");
    return 2;
}
