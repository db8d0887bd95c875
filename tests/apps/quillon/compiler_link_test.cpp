// The compiler link against real child processes: shell programs that play a compiler.
#include "apps/quillon/compiler_link.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <thread>

#include "apps/quillon/answer_reader.h"
#include "apps/quillon/compiler_answers.h"
#include "tests/apps/quillon/link_fixture.h"

using namespace std::chrono_literals;
using quillon::BoxKind;
using quillon::CompilerLink;
using quillon_test::Event;
using quillon_test::RecordedEvents;
using quillon_test::ScratchFolder;

namespace {

const std::string kHandshake = "printf 'PureBasic\\t4.00\\tPureBasic v4.00 (Linux)\\nREADY\\n'\n";
const std::string kStartError(quillon::kStartError);

class CompilerLinkTest : public ::testing::Test {
  protected:
    ScratchFolder folder_{"link"};
    RecordedEvents events_;
    CompilerLink link_{events_, 400ms};

    // Polls until `count` events arrived (a pass with nothing waiting handles nothing).
    void poll_until(size_t count, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (events_.events.size() < count && std::chrono::steady_clock::now() < end) {
            link_.poll();
            std::this_thread::sleep_for(2ms);
        }
    }
    // Waits until the compiler has made the marker file, which its script does only after
    // its printf lines have written their answers into the pipe.
    void wait_written(const std::string& marker) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!std::filesystem::exists(folder_.path() / marker) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(std::filesystem::exists(folder_.path() / marker)) << "no " << marker;
    }
};

}  // namespace

TEST_F(CompilerLinkTest, HandshakeSetsTitleFromField3InTheCompilersFolder) {
    const std::string compiler = folder_.program(
        "pbcompiler.exe",
        "printf 'PB\\t4\\t%s|%s\\r\\nREADY\\r\\n' \"$1\" \"$(pwd)\"\nexec cat >/dev/null\n");
    link_.start(compiler);
    EXPECT_EQ(events_.take(),
              (std::vector<Event>{{"title", "/STANDBY|" + folder_.path().string()}}));
    EXPECT_TRUE(link_.alive());
}

TEST_F(CompilerLinkTest, CommandLineText) {
    EXPECT_EQ(quillon::compiler_command_line("/a b/pbcompiler.exe"),
              "\"/a b/pbcompiler.exe\" /STANDBY");
    EXPECT_EQ(quillon::compiler_command_line("\"/x/pbc\""), "\"/x/pbc\" /STANDBY");
    const platform::Command quoted = quillon::compiler_command("\"/opt/pb/pbcompiler|junk");
    EXPECT_EQ(quoted.program, "/opt/pb/pbcompiler");
    EXPECT_EQ(quoted.arguments, std::vector<std::string>{"/STANDBY"});
    EXPECT_EQ(quoted.working_directory, "/opt/pb/");
    EXPECT_EQ(quillon::compiler_command("pbcompiler").working_directory, "")
        << "no folder: the IDE's current directory";
}

TEST_F(CompilerLinkTest, HandshakeFailures) {
    const struct {
        const char* name;
        std::string body;
        std::vector<Event> expected;
    } cases[] = {
        {"dies at once",
         "exit 0\n",
         {{"title", ""}, {"box", kStartError, "Fehler", BoxKind::Error}}},
        {"two-field banner, no READY",
         "printf 'PB\\tv4\\nready\\n'\nexec cat >/dev/null\n",
         {{"title", ""}, {"box", kStartError, "Fehler", BoxKind::Error}}},
        {"READY with trailing blank",
         "printf 'a\\tb\\tTitle\\nREADY \\n'\nexec cat >/dev/null\n",
         {{"title", "Title"}, {"box", kStartError, "Fehler", BoxKind::Error}}},
    };
    for (const auto& c : cases) {
        RecordedEvents events;
        CompilerLink link(events, 2s);
        link.start(folder_.program("c.sh", c.body));
        EXPECT_EQ(events.take(), c.expected) << c.name;
        EXPECT_TRUE(link.has_process()) << c.name << ": the process stays";
    }
}

TEST_F(CompilerLinkTest, CompilerThatCannotBeStarted) {
    link_.start((folder_.path() / "absent.exe").string());
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"box", kStartError, "Fehler", BoxKind::Error}}));
    EXPECT_FALSE(link_.has_process());
    EXPECT_FALSE(link_.alive());
    link_.poll();  // nothing to poll without a process
    link_.send_line("SOURCE\tx");
    EXPECT_TRUE(events_.events.empty());
}

TEST_F(CompilerLinkTest, CompilerThatNeverAnswersGivesUpAfterTheTimeOut) {
    const std::string silent_box = kStartError + "\r\n" + std::string(quillon::kSilentCompiler);
    const auto begin = std::chrono::steady_clock::now();
    link_.start(folder_.program("silent.sh", "exec sleep 30\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(events_.take(),
              (std::vector<Event>{{"title", ""}, {"box", silent_box, "Fehler", BoxKind::Error}}));

    link_.start(folder_.program("banner-only.sh", "printf 'a\\tb\\tT\\n'\nexec sleep 30\n"));
    EXPECT_EQ(events_.take(),
              (std::vector<Event>{{"title", "T"}, {"box", silent_box, "Fehler", BoxKind::Error}}));
    link_.restart(folder_.program("ok.sh", kHandshake + "exec cat >/dev/null\n"));
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"title", "PureBasic v4.00 (Linux)"}}));
}

TEST_F(CompilerLinkTest, EveryAnswerKeywordOneLinePerPass) {
    link_.start(folder_.program("answers.sh", kHandshake + "printf 'ERROR\\n'\n"
                                                           "printf 'ERROR\\tA\\tB\\n'\n"
                                                           "printf 'PROGRESS\\tonly\\n'\n"
                                                           "printf 'PROGRESS\\tLine 3\\t50%%\\n'\n"
                                                           "printf 'OUTPUT\\tx\\ty\\tz\\n'\n"
                                                           "printf '\\tignored\\tline\\n'\n"
                                                           "printf 'MESSAGE\\tWarnung\\n'\n"
                                                           "printf 'WHAT\\tone\\ttwo\\n'\n"
                                                           "printf 'error\\tlower\\n'\n"
                                                           "printf 'SUCCESS\\n'\n"
                                                           "touch written\nexec cat >/dev/null\n"));
    events_.take();
    wait_written("written");
    std::vector<Event> expected = {
        {"box", "", "Fehler", BoxKind::Error},
        {"box", "\r\nA\r\nB", "Fehler", BoxKind::Error},
        {"status", "only\t"},
        {"status", "Line 3\t50%"},
        {"status", "x\ty"},
        {"box", "\r\nWarnung", "Info", BoxKind::Information},
        {"box", "\r\nWHAT\r\none\r\ntwo", "Info", BoxKind::Plain},
        {"box", "\r\nerror\r\nlower", "Info", BoxKind::Plain},
        {"status", std::string(quillon::kSuccessStatus)},
        {"compiled", ""},
    };
    // Ten lines, each handled in a pass of its own; the TAB line does nothing.
    std::vector<Event> seen;
    for (int pass = 0; pass < 10; ++pass) {
        link_.poll();
        std::vector<Event> now = events_.take();
        EXPECT_EQ(now.size(), pass == 9 ? 2u : pass == 5 ? 0u : 1u) << "pass " << pass;
        seen.insert(seen.end(), now.begin(), now.end());
    }
    EXPECT_EQ(seen, expected);
    link_.poll();
    EXPECT_TRUE(events_.events.empty()) << "nothing left to handle";
}

TEST_F(CompilerLinkTest, ThreeWaitingLinesInThreePasses) {
    link_.start(folder_.program(
        "three.sh", kHandshake + "printf 'PROGRESS\\t1\\nPROGRESS\\t2\\nPROGRESS\\t3\\n'\n"
                                 "touch written\nexec cat >/dev/null\n"));
    events_.take();
    wait_written("written");
    for (const char* expected : {"1\t", "2\t", "3\t"}) {
        link_.poll();
        EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", expected}}));
    }
}

TEST_F(CompilerLinkTest, LineEndsCrLfAndCrLfSplitAcrossWrites) {
    link_.start(folder_.program("ends.sh", kHandshake + "printf 'PROGRESS\\ta\\r'\n"
                                                        "printf 'PROGRESS\\tb\\n'\n"
                                                        "printf 'PROGRESS\\tc\\r\\n'\n"
                                                        "printf 'PROGRESS\\td\\r'\nsleep 0.3\n"
                                                        "printf '\\nPROGRESS\\te\\n'\n"
                                                        "exec cat >/dev/null\n"));
    events_.take();
    poll_until(5);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", "a\t"},
                                                  {"status", "b\t"},
                                                  {"status", "c\t"},
                                                  {"status", "d\t"},
                                                  {"status", "e\t"}}));
}

TEST_F(CompilerLinkTest, LongLineAndIncompleteLineCompletedLater) {
    link_.start(folder_.program(
        "long.sh", kHandshake +
                       "printf 'MESSAGE\\t'; head -c 100000 /dev/zero | tr '\\0' x; printf '\\n'\n"
                       "printf 'PROGRESS\\tpart'\nsleep 1\nprintf 'ial\\tdone\\n'\n"
                       "exec cat >/dev/null\n"));
    events_.take();
    poll_until(1);
    ASSERT_EQ(events_.events.size(), 1u);
    EXPECT_EQ(events_.events[0].text, "\r\n" + std::string(100000, 'x'));
    events_.take();
    // The second line arrives in two parts a second apart; the 400 ms wait gives up first and
    // the bytes so far wait for the rest.
    poll_until(1, 400ms);
    link_.poll();
    poll_until(1);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", "partial\tdone"}}));
}

TEST_F(CompilerLinkTest, RequestLinesReachTheCompilerWithLfOnly) {
    // The compiler echoes each line it reads back as a message, with its bytes in hex.
    link_.start(folder_.program(
        "echo.sh",
        kHandshake +
            "while IFS= read -r line; do\n"
            "  printf 'MESSAGE\\t%s\\n' \"$(printf '%s' \"$line\" | od -An -tx1 | tr -d ' \\n')\"\n"
            "done\n"));
    events_.take();
    link_.send_line("SOURCE\t/x.pb");
    poll_until(1);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"box", "\r\n534f55524345092f782e7062", "Info",
                                                   BoxKind::Information}}));
}

TEST_F(CompilerLinkTest, AliveWhileAnswersWaitAfterTheEnd) {
    link_.start(folder_.program("ends.sh",
                                "echo $$ > pid\n" + kHandshake + "printf 'PROGRESS\\tlast\\n'\n"));
    events_.take();
    // Once the script has ended (a zombie not yet collected, or gone) its last line still
    // waits, so it counts as alive.
    std::string pid = test_support::read_file(folder_.path() / "pid");
    pid.erase(pid.find_last_not_of('\n') + 1);
    const std::string stat = "/proc/" + pid + "/stat";
    const auto ended = [&] {
        const std::string state = test_support::read_file(stat);
        const size_t after_name = state.rfind(") ");
        return state.empty() || (after_name != std::string::npos && state[after_name + 2] == 'Z');
    };
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(link_.alive());
    link_.poll();
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", "last\t"}}));
    EXPECT_FALSE(link_.alive());
    link_.send_line("SOURCE\tx");  // writing to a dead compiler is ignored, not fatal
    EXPECT_FALSE(link_.alive());
}

TEST_F(CompilerLinkTest, RestartEndsTheOldProcessAndStartsANewOne) {
    const std::string compiler =
        folder_.program("pid.sh", "printf 'a\\tb\\t%s\\nREADY\\n' $$\nexec cat >/dev/null\n");
    link_.start(compiler);
    const std::vector<Event> first = events_.take();
    ASSERT_EQ(first.size(), 1u);
    const pid_t old_pid = std::stoi(first[0].text);
    link_.restart(compiler);
    const std::vector<Event> second = events_.take();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].text, first[0].text);
    EXPECT_NE(::kill(old_pid, 0), 0) << "the old compiler is gone";
    EXPECT_TRUE(link_.alive());
}

// The reader over a scripted byte source: chunks split anywhere.
namespace {
class ScriptedSource : public quillon::ByteSource {
  public:
    explicit ScriptedSource(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
    size_t bytes_waiting() override { return chunks_.empty() ? 0 : chunks_.front().size(); }
    long read_some(char* buffer, size_t size, std::chrono::milliseconds) override {
        if (chunks_.empty()) return 0;
        std::string& chunk = chunks_.front();
        if (chunk.empty()) {  // an empty chunk stands for "nothing yet"
            chunks_.pop_front();
            return -1;
        }
        const size_t n = std::min(size, chunk.size());
        std::copy_n(chunk.data(), n, buffer);
        chunk.erase(0, n);
        if (chunk.empty()) chunks_.pop_front();
        return static_cast<long>(n);
    }
    std::deque<std::string> chunks_;
};
}  // namespace

TEST(AnswerReader, ChunksSplitAnywhere) {
    const std::string stream = "A\r\nB\rC\nD\r\r\nE";
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        ScriptedSource source({stream.substr(0, cut), stream.substr(cut)});
        quillon::AnswerReader reader;
        std::vector<std::string> lines;
        for (;;) {
            auto r = reader.read_line(source, 0ms);
            if (r.outcome == quillon::AnswerReader::Outcome::TimedOut) continue;
            lines.push_back(r.line);
            if (r.outcome == quillon::AnswerReader::Outcome::Ended) break;
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C", "D", "", "E"})) << "cut " << cut;
    }
}

TEST(AnswerReader, LoneCrThenLfLaterIsNotAnEmptyLine) {
    ScriptedSource source({"X\r", "", "\nY\n"});
    quillon::AnswerReader reader;
    EXPECT_EQ(reader.read_line(source, 0ms).line, "X");
    EXPECT_EQ(reader.bytes_waiting(source), 0u) << "nothing there yet";
    source.chunks_.pop_front();
    EXPECT_EQ(reader.bytes_waiting(source), 2u) << "the LF of CR LF is not waiting";
    EXPECT_EQ(reader.read_line(source, 0ms).line, "Y");
}

TEST(AnswerDispatch, Table) {
    using K = quillon::AnswerAction::Kind;
    const struct {
        const char* line;
        K kind;
        const char* caption;
        const char* text;
        BoxKind box;
    } cases[] = {
        {"ERROR", K::Box, "Fehler", "", BoxKind::Error},
        {"ERROR\tA\tB", K::Box, "Fehler", "\r\nA\r\nB", BoxKind::Error},
        {"ERROR\t\t", K::Box, "Fehler", "\r\n\r\n", BoxKind::Error},
        {"MESSAGE\tm", K::Box, "Info", "\r\nm", BoxKind::Information},
        {"PROGRESS", K::StatusText, "", "\t", BoxKind::Plain},
        {"OUTPUT\ta\tb", K::StatusText, "", "a\tb", BoxKind::Plain},
        {"SUCCESS\tx", K::Succeeded, "", "Kompilierung erfolgreich abgeschlossen ...",
         BoxKind::Plain},
        {"\tERROR", K::Nothing, "", "", BoxKind::Plain},
        {"Success", K::Box, "Info", "\r\nSuccess", BoxKind::Plain},
        {"X\tY\tZ", K::Box, "Info", "\r\nX\r\nY\r\nZ", BoxKind::Plain},
    };
    for (const auto& c : cases) {
        const quillon::AnswerAction a = quillon::interpret_answer(c.line);
        EXPECT_EQ(a.kind, c.kind) << c.line;
        EXPECT_EQ(a.caption, c.caption) << c.line;
        EXPECT_EQ(a.text, c.text) << c.line;
        if (a.kind == K::Box) {
            EXPECT_EQ(a.box, c.box) << c.line;
        }
    }
}
