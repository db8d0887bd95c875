// scripted_program: a program that plays a short script packed into its own file (as the
// stand-in compiler packs a source into a program), so that the IDE's tests can make a
// compiler, a debugger or a built program that misbehaves in a chosen way, and the same test
// runs on every system. The tests copy it under the name they need with their script.
//
// One command a line, its words split at the first blanks; TEXT is the rest of the line:
//   say TEXT           writes TEXT to standard output at once (no line end is added)
//   fill COUNT CHAR    writes CHAR COUNT times
//   sleep MS           waits
//   touch FILE         creates FILE empty
//   append FILE TEXT   adds TEXT to the end of FILE
//   copy FROM TO       copies a file
//   remove FILE        removes a file (a folder too, with all it holds)
//   mkdir FOLDER       makes a folder
//   hold FILE          takes FILE as a held file until the program ends, so a test sees the
//                      program's end by the file being free again
//   held FILE OUT      writes "held" or "free" to OUT: whether another program holds FILE
//   read               waits for one line of standard input (or its end)
//   drain              reads standard input until it ends
//   echo-hex           for every line read: "MESSAGE", TAB and the line's bytes in hex
//   serve LOG          for every line read: appends it to LOG; answers SUCCESS to a line
//                      that starts with COMPILE and to AGAIN
//   serve-once LOG     as serve, but answers the first COMPILE line with a PROGRESS line
//                      only and then ends with status 9: a compiler that dies mid-build
//   spawn FILE         starts the program FILE without pipes and goes on at once
//   exit CODE          ends with that exit status (the end of the script ends with 0)
// In TEXT, FILE and the other words: \t \n \r \\ as in C, and {cwd} (the working folder),
// {pid} (this process's number), {args} (every argument followed by "|") and {drive} (the
// IDE's drive root from QUILLON_DRIVE_C) are put in.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "platform/os/child_process.h"
#include "platform/os/held_file.h"
#include "platform/os/program_entry.h"
#include "platform/os/shared_library.h"
#include "platform/os/standard_text.h"
#include "tests/stand_ins/quillon/stand_in_program.h"

namespace fs = std::filesystem;

namespace {

int process_number() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

struct Context {
    std::vector<std::string> arguments;
    // Never let go of by the program: the system closes them when the process ends, with its
    // pipes, so a file held is free only once the program is gone.
    std::vector<platform::HeldFile>* held = new std::vector<platform::HeldFile>;
};

std::string expanded(const std::string& text, const Context& context) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else if (c == '{') {
            const size_t close = text.find('}', i);
            const std::string name =
                close == std::string::npos ? "" : text.substr(i + 1, close - i - 1);
            if (name == "cwd") {
                out += fs::current_path().string();
            } else if (name == "pid") {
                out += std::to_string(process_number());
            } else if (name == "args") {
                for (const std::string& argument : context.arguments) out += argument + "|";
            } else if (name == "drive") {
                const char* drive = std::getenv("QUILLON_DRIVE_C");
                out += drive ? drive : "";
            } else {
                out += c;
                continue;
            }
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

void write_out(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void append_to(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Standard input's lines with their CR, if any, kept: the tests see every byte sent.
template <typename Each>
void each_line(Each each) {
    std::string line;
    while (std::getline(std::cin, line)) each(line);
}

std::string hex_of(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

// The status of a compiler that died in the middle of a build.
constexpr int kDiedMidBuild = 9;
// The status when a program to spawn could not be started.
constexpr int kCannotSpawn = 3;

// Carries out one command; false ends the script with `status`.
bool play(const std::string& line, Context& context, int& status) {
    const size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    const size_t second_blank = rest.find(' ');
    const std::string first = expanded(rest.substr(0, second_blank), context);
    const std::string tail =
        second_blank == std::string::npos ? "" : expanded(rest.substr(second_blank + 1), context);
    if (command == "say") {
        write_out(expanded(rest, context));
    } else if (command == "fill") {
        write_out(std::string(std::stoul(first), tail.empty() ? ' ' : tail[0]));
    } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(first)));
    } else if (command == "touch") {
        append_to(first, "");
    } else if (command == "append") {
        append_to(first, tail);
    } else if (command == "copy") {
        std::error_code ignored;
        fs::copy_file(first, tail, fs::copy_options::overwrite_existing, ignored);
    } else if (command == "remove") {
        std::error_code ignored;
        fs::remove_all(first, ignored);
    } else if (command == "mkdir") {
        std::error_code ignored;
        fs::create_directories(first, ignored);
    } else if (command == "hold") {
        context.held->push_back(platform::HeldFile::take(first));
    } else if (command == "held") {
        const bool free = platform::HeldFile::take(first).writable();
        append_to(tail, free ? "free\n" : "held\n");
    } else if (command == "read") {
        std::string ignored;
        std::getline(std::cin, ignored);
    } else if (command == "spawn") {
        if (!platform::start_detached({first, {}, {}})) {
            status = kCannotSpawn;
            return false;
        }
    } else if (command == "drain") {
        each_line([](const std::string&) {});
    } else if (command == "echo-hex") {
        each_line([](const std::string& read) { write_out("MESSAGE\t" + hex_of(read) + "\n"); });
    } else if (command == "serve") {
        each_line([&](const std::string& read) {
            append_to(first, read + "\n");
            if (read.rfind("COMPILE", 0) == 0 || read == "AGAIN") write_out("SUCCESS\n");
        });
    } else if (command == "serve-once") {
        std::string read;
        while (std::getline(std::cin, read)) {
            append_to(first, read + "\n");
            if (read.rfind("COMPILE", 0) == 0) {
                write_out("PROGRESS\tKompiliere\n");
                status = kDiedMidBuild;
                return false;
            }
        }
    } else if (command == "exit") {
        status = std::stoi(first);
        return false;
    } else if (!command.empty()) {
        std::cerr << "scripted_program: unknown command " << command << "\n";
        status = 2;
        return false;
    }
    return true;
}

}  // namespace

int program_main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    const auto script =
        stand_in::unpack_source(stand_in::read_file(platform::program_file()).value_or(""));
    if (!script) {
        std::cerr << "scripted_program: no script inside\n";
        return 2;
    }
    Context context;
    context.arguments.assign(argv + 1, argv + argc);
    std::istringstream lines(*script);
    std::string line;
    int status = 0;
    while (std::getline(lines, line) && play(line, context, status)) {
    }
    return status;
}
