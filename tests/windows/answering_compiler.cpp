// A compiler for the IDE's window tests: a console program that answers as the compiler does in
// its waiting mode. It greets with its banner and READY; for each COMPILE line it waits a
// moment and then sends two progress lines in one write, so that the IDE has to take the
// second from what it already read. Lines end with CR LF, as a Windows console program's do.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main() {
    std::printf("PureBasic\t4.00\tWindow Test Compiler\nREADY\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("COMPILE", 0) != 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::printf("PROGRESS\tZeile 1\t10%%\nPROGRESS\tZeile 2\t90%%\n");
        std::fflush(stdout);
    }
    return 0;
}
