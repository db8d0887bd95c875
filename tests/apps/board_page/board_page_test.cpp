// The boards' web page in a real browser: headless Chromium loads the page (the web preset's
// build/web) from a server on this machine with a script in its address, as a shared link
// does. The board picture the page offers for download and the answers it shows must equal,
// pixel for pixel and line for line, what vantrel-send gives for the same script from the
// native modules; and every request of the page must go to the page's own server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/picture_editing.h"
#include "apps/lumadex/swr_picture.h"
#include "platform/picture_codecs/png_file.h"
#include "shared/text/cp1252.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"

namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
using namespace std::chrono_literals;

constexpr auto kBrowserTime = 90s;
constexpr int kBrowserAttempts = 2;
// How long the page may take to load its core and run the script, in the browser's own time.
constexpr int kPageBudgetMs = 15000;

// A script's text for an address: every byte but the unreserved ones as %XX.
std::string percent_encoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string base64_encoded(const std::vector<std::uint8_t>& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The LCD board's command lines of the board console's drawing of a picture, as a script for
// vantrel-send: what the console sends its board when it draws the picture.
std::string console_drawing(const lumadex::SwrPicture& picture) {
    class ScriptPort final : public lumadex::ModulePort {
      public:
        explicit ScriptPort(std::string* script) : script_(script) {}
        void init() override {}
        void start(std::int32_t, std::int32_t) override {}
        void command(const std::string& line) override {
            if (script_) *script_ += line + "\n";
        }
        bool display_up() override { return true; }

      private:
        std::string* script_;
    };
    class NoPauses final : public lumadex::ClockPort {
      public:
        void sleep_ms(int) override {}
    };
    std::string script;
    ScriptPort lcd(&script), led(nullptr);
    NoPauses clock;
    lumadex::TextCursor cursor;
    lumadex::BoardOutput out(lcd, led, clock, cursor);
    lumadex::draw_picture(out, picture);
    return script;
}

std::vector<std::uint8_t> base64_decoded(const std::string& text) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t digit = kDigits.find(c);
        if (digit == std::string::npos) continue;  // padding
        bits = bits << 6 | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

// Text as Chromium serializes it in an element.
std::string html_text(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, std::string(entity).size(), plain);
    return text;
}

struct PageRun {
    std::string dom;      // the page as it stood when the browser ended
    std::string net_log;  // the browser's record of its requests (NetLog, one event a line)
    std::string errors;
};

// What the page answered, one entry per line that has an answer, in order.
std::vector<std::string> page_answers(const std::string& dom) {
    std::vector<std::string> answers;
    static const std::regex answer(R"re(<span class="answer[^"]*">\n([^<]*)</span>)re");
    for (std::sregex_iterator it(dom.begin(), dom.end(), answer), end; it != end; ++it)
        answers.push_back(html_text((*it)[1]));
    return answers;
}

// The board picture the page offers for download, as 0x00RRGGBB pixels.
std::optional<picture::RgbPicture> page_picture(const std::string& dom) {
    static const std::regex link(R"re(href="data:image/png;base64,([A-Za-z0-9+/=]+)")re");
    std::smatch m;
    if (!std::regex_search(dom, m, link)) return std::nullopt;
    const auto png = base64_decoded(m[1]);
    const auto rgba = platform::decode_png_rgba(png);
    if (!rgba) return std::nullopt;
    picture::RgbPicture out;
    out.create(rgba->width, rgba->height, 0);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] =
            picture::rgb(rgba->rgba[4 * i], rgba->rgba[4 * i + 1], rgba->rgba[4 * i + 2]);
    return out;
}

// The URLs the page asked for: requests whose initiator is the page's site or that are made for
// a frame of it (its site for cookies). The browser's own traffic (updates, form-field queries
// about the page) has neither.
std::vector<std::string> page_requests(const std::string& net_log, const std::string& site) {
    std::vector<std::string> urls;
    static const std::regex url(R"re("url":"([^"]*)")re");
    size_t begin = 0;
    for (size_t end; (end = net_log.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = net_log.substr(begin, end - begin);
        if (line.find("\"initiator\":\"") == std::string::npos) continue;
        const bool of_the_page = line.find("\"initiator\":\"" + site) != std::string::npos ||
                                 line.find("SiteForCookies: {site=" + site) != std::string::npos;
        std::smatch m;
        if (of_the_page && std::regex_search(line, m, url)) urls.push_back(m[1]);
    }
    return urls;
}

class BoardPageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The page's own server, on a port the system picks, on this machine only.
        server_ = test_support::start_child({"/bin/sh", "-c",
                                             "exec '" PYTHON3_PATH
                                             "' -u -m http.server 0 --bind 127.0.0.1 "
                                             "--directory '" BOARD_PAGE_SITE "' 2>/dev/null"})
                      .release();
        if (!server_) return;
        test_support::OutputLines lines(*server_);
        const auto said = lines.next(10s);
        static const std::regex port(R"(port (\d+))");
        std::smatch m;
        if (said && std::regex_search(*said, m, port)) origin_ = "http://127.0.0.1:" + m[1].str();
    }
    static void TearDownTestSuite() {
        test_support::EndChild()(server_);
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(read_file(BOARD_PAGE_SITE "/board_core.wasm").empty())
            << "no page in " BOARD_PAGE_SITE ": cmake --preset web && cmake --build --preset web";
        ASSERT_FALSE(origin_.empty()) << "the page's server did not start";
    }

    // The page with the script for the board (lcd or led) and the options in its address
    // ("&fast=1"), in headless Chromium, until the page has run it.
    PageRun open_page(const std::string& board, const std::string& script,
                      const std::string& options = "") {
        return open_address("board=" + board + options + "&script=" + percent_encoded(script));
    }

    // The page with `fragment` as its address's fragment. Headless Chromium now and then stalls
    // before its virtual time runs out on a loaded machine and never ends: such a browser is
    // started once more. A page that itself hangs does so both times.
    PageRun open_address(const std::string& fragment) {
        for (int attempt = 0; attempt < kBrowserAttempts; ++attempt)
            if (std::optional<PageRun> run = run_browser(fragment, attempt)) return *run;
        return {};
    }

    // Nothing when the browser did not end in time (it is ended then). Each attempt has a
    // profile of its own, so a stalled browser's cannot hold the next one.
    std::optional<PageRun> run_browser(const std::string& fragment, int attempt) {
        const std::string url = origin_ + "/index.html#" + fragment;
        const auto browser = test_support::start_child(
            {"/bin/sh", "-c",
             "exec '" CHROMIUM_PATH
             "' --headless --no-sandbox --disable-gpu --user-data-dir=profile-" +
                 std::to_string(attempt) +
                 " --no-first-run "
                 "--disable-background-networking --disable-component-update --disable-sync "
                 "--disable-default-apps --disable-extensions --log-net-log=net.json "
                 "--virtual-time-budget=" +
                 std::to_string(kPageBudgetMs) + " --dump-dom '" + url + "' > dom 2> err"},
            folder_.path());
        if (!browser) return PageRun{};
        const std::optional<int> status = browser->wait_for_exit(kBrowserTime);
        if (!status) return std::nullopt;
        if (*status != 0) return PageRun{};
        return PageRun{read_file(folder_.path() / "dom"), read_file(folder_.path() / "net.json"),
                       read_file(folder_.path() / "err")};
    }

    struct NativeRun {
        int status = -1;
        std::vector<std::string> lines;  // what it printed, line by line
        std::optional<picture::RgbPicture> picture;
    };

    // vantrel-send with the options (shell words, the environment before it) and the script.
    NativeRun run_native(const std::string& module, const std::string& script,
                         const std::string& options = "", const std::string& environment = "") {
        write_file(folder_.path() / "script", script);
        const auto child = test_support::start_child(
            {"/bin/sh", "-c",
             environment + " '" VANTREL_SEND_PATH "' " + options + " --png native.png '" + module +
                 "' < script > out 2> send-err"},
            folder_.path());
        NativeRun run;
        if (!child) return run;
        run.status = child->wait_for_exit(60s).value_or(-1);
        const std::string out = read_file(folder_.path() / "out");
        for (size_t begin = 0, end; (end = out.find('\n', begin)) != std::string::npos;
             begin = end + 1)
            run.lines.push_back(out.substr(begin, end - begin));
        run.picture = platform::read_png((folder_.path() / "native.png").string());
        return run;
    }

    static inline platform::ChildProcess* server_ = nullptr;
    static inline std::string origin_;
    ScratchFolder folder_{"board-page"};
};

TEST_F(BoardPageTest, ThePagesBoardAndAnswersEqualTheNativeModulesForEachScript) {
    // Scripts as vantrel-send reads them (Windows-1252); the page gets them as text.
    const struct {
        const char* what;
        const char* board;
        const char* module;
        std::string script;
        bool recorded = false;  // played as the recording vantrel-send makes of it
    } cases[] = {
        {"text with the light on", "lcd", PELMORA_PATH,
         "EnablePelmoraLight\nWriteMatrixText\t10\t25\tHallo Welt\t1\n"
         "WriteMatrixText\t0\t50\tGr\xFC\xDF"
         "e \x80 \xA7\t1\n!status\n"},
        {"lines in every direction", "lcd", PELMORA_PATH,
         "DrawMatrixLine\t0\t63\t128\t-64\t1\nDrawMatrixLine\t127\t0\t-128\t64\t1\n"
         "DrawMatrixLineX\t10\t5\t40\t1\nDrawMatrixLineY\t64\t0\t64\t1\n"
         "DrawMatrixLine\t5\t5\t3\t60\t1\n!ready\n"},
        {"boxes, cleared and scrolled", "lcd", PELMORA_PATH,
         "DrawMatrixBox\t9\t24\t109\t17\t1\nDrawMatrixBox\t20\t28\t20\t5\t0\n"
         "ScrollPelmoraUp\t3\nDrawMatrixBox\t-5\t-5\t10\t10\t1\n!progress\n!size\n"},
        {"the Array shown on the board", "lcd", PELMORA_PATH,
         "WriteArrayText\t0\t0\tCMD>\t1\nDrawArrayBox\t100\t40\t8\t4\t1\n"
         "WriteMAXArrayByte\t33\t$F0\nScrollLCDArrayDown\t2\nUpdateMatrixBoard\n!thread\n"},
        {"the LEDs", "led", QUISTEL_PATH,
         "SetLEDColor\t2\t255\nSetLEDState\t2\t1\nSetLEDColor\t5\t65280\nSetLEDState\t5\t1\n"
         "SetLEDColor\t7\t$FF00FF\nSetLEDState\t7\t1\nSetLEDState\t0\t1\n!status\n"
         "!start $1F -%101\n!move\n!thread\nSetLEDState\t1\t1\n"},
        {"hostile lines", "lcd", PELMORA_PATH,
         "WriteMatrixText\t0\t0\t" + std::string(5000, 'W') + "\t1\n" +
             "DrawMatrixBox\t99999999999999999999\t-99999999999\t$FFFFFFFFFF\t%1111\t1\n"
             "SetMatrixPixel\t\x01\x02\x1B\t4\t1\nWriteMatrixText\t3\t20\t\x01\x7F\x1F\t1\n"
             "NoSuchCommand\t1\t2\n\t\t\t\nDrawMatrixLine\t2147483647\t0\t-2147483648\t5\t1\n"
             "!remove 99999999999 -7\n!resize $7FFFFFFF x\n!writememory %101\n!getmessage\n"
             "!status\n"},
        {"a recorded session", "lcd", PELMORA_PATH,
         "EnablePelmoraLight\nWriteMatrixText\t4\t4\tAufnahme\t1\n"
         "DrawMatrixBox\t0\t40\t60\t10\t1\nScrollPelmoraDown\t2\n!status\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = c.script;
        if (c.recorded) {
            ASSERT_EQ(run_native(c.module, script, "", "VANTREL_RECORD=recording").status, 0);
            script = read_file(folder_.path() / "recording");
            ASSERT_EQ(script.rfind("@", 0), 0u) << script;
        }
        const NativeRun native = run_native(c.module, script, c.recorded ? "--fast" : "");
        ASSERT_EQ(native.status, 0) << read_file(folder_.path() / "send-err");
        ASSERT_TRUE(native.picture);
        // A script's answers come after the info line; a recording's lines answer nothing.
        std::vector<std::string> answers = native.lines;
        if (!c.recorded) answers.erase(answers.begin());

        const PageRun page =
            open_page(c.board, text::cp1252_to_utf8(script), c.recorded ? "&fast=1" : "");
        ASSERT_NE(page.dom.find("data-run=\"done\""), std::string::npos)
            << "the page did not finish the script\n"
            << page.errors;
        EXPECT_EQ(page_answers(page.dom), answers);
        const auto picture = page_picture(page.dom);
        ASSERT_TRUE(picture) << "no board picture on the page";
        ASSERT_EQ(picture->width, native.picture->width);
        ASSERT_EQ(picture->height, native.picture->height);
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < picture->pixels.size(); ++i)
            if (picture->pixels[i] != native.picture->pixels[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << "first at x " << first % picture->width << ", y "
                                 << first / picture->width;
    }
}

TEST_F(BoardPageTest, AnSwrPictureIsDrawnAsTheBoardConsoleDrawsIt) {
    // A picture with lit pixels at its corners and edges, a diagonal and a block, given to the
    // page in its address; the native board gets the console's own drawing of it.
    lumadex::SwrPicture picture;
    for (int x = 0; x < lumadex::SwrPicture::kWidth; ++x)
        for (int y = 0; y < lumadex::SwrPicture::kHeight; ++y) {
            const bool edge = x == 0 || y == 0 || x == lumadex::SwrPicture::kWidth - 1 ||
                              y == lumadex::SwrPicture::kHeight - 1;
            const bool block = x >= 60 && x < 80 && y >= 5 && y < 20;
            if (edge || x == 3 * y || block) picture.set_value(x, y, static_cast<uint8_t>(x + 1));
        }
    const NativeRun native = run_native(PELMORA_PATH, console_drawing(picture));
    ASSERT_EQ(native.status, 0) << read_file(folder_.path() / "send-err");
    ASSERT_TRUE(native.picture);

    const PageRun page =
        open_address("board=lcd&picture=" + percent_encoded(base64_encoded(picture.bytes())));
    ASSERT_NE(page.dom.find("data-run=\"done\""), std::string::npos) << page.errors;
    const auto shown = page_picture(page.dom);
    ASSERT_TRUE(shown) << "no board picture on the page";
    ASSERT_EQ(shown->width, native.picture->width);
    ASSERT_EQ(shown->height, native.picture->height);
    size_t differing = 0;
    for (size_t i = 0; i < shown->pixels.size(); ++i)
        differing += shown->pixels[i] != native.picture->pixels[i];
    EXPECT_EQ(differing, 0u);
    // Not a blank board that both sides left alone.
    EXPECT_NE(std::count(native.picture->pixels.begin(), native.picture->pixels.end(),
                         native.picture->pixels[0]),
              static_cast<std::ptrdiff_t>(native.picture->pixels.size()));
}

TEST_F(BoardPageTest, AFailedLineIsShownAtItsLineAndTheScriptGoesOn) {
    const PageRun page =
        open_page("lcd", "!bogus\n!status\nSetMatrixPixel\t1\t1\t1\n!png\n!nothing 1 2\n!thread\n");
    ASSERT_NE(page.dom.find("data-run=\"done\""), std::string::npos) << page.errors;
    // Each line's item carries its line number; a failed one says why, marked as failed.
    std::vector<std::pair<std::string, std::string>> failed;  // line number, message
    static const std::regex item(
        R"re(<li value="(\d+)"><span class="line">[^<]*</span><span class="answer failed">\n([^<]*)</span>)re");
    for (std::sregex_iterator it(page.dom.begin(), page.dom.end(), item), end; it != end; ++it)
        failed.emplace_back((*it)[1], html_text((*it)[2]));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1", "no export named \"bogus\""}, {"5", "no export named \"nothing\""}};
    EXPECT_EQ(failed, expected);
    const std::vector<std::string> answers = {"no export named \"bogus\"",
                                              "LCD-Matrix-Board-Modull is runing ...",
                                              "no export named \"nothing\"", "1"};
    EXPECT_EQ(page_answers(page.dom), answers);
}

TEST_F(BoardPageTest, ThePageAsksOnlyItsOwnServer) {
    const PageRun page = open_page("lcd", "WriteMatrixText\t1\t1\tHallo\t1\n!png\n");
    ASSERT_NE(page.dom.find("data-run=\"done\""), std::string::npos) << page.errors;
    const auto requests = page_requests(page.net_log, "http://127.0.0.1");
    // The page, its style, its two scripts and the core at least.
    EXPECT_GE(requests.size(), 5u);
    for (const std::string& url : requests)
        EXPECT_EQ(url.rfind(origin_ + "/", 0), 0u) << url << " is not the page's own server";
}

}  // namespace
