// The batch mode through the real program: `pixlane INPUT OUTPUT` and `pixlane --help`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_files.h"
#include "apps/pixlane/source_text_formats.h"
#include "apps/pixlane/swr_format.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/apps/pixlane/test_pictures.h"

namespace pixlane {
namespace {

// Result of one program run: the exit code when the program exited normally, otherwise -1, plus
// everything it wrote to stdout and stderr.
struct ProgramRun {
    int status;
    std::string out, err;
};

// Reads the whole file as bytes into a string. A file that cannot be opened yields an empty
// string, so a run that left no output file reads as silent.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps the text in single quotes for the shell. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's turns into 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the built program through the shell. Output and error go to files in the test folder, which
// are truncated on every run. Input comes from /dev/null so the program can never wait on a
// terminal. A death by signal gives status -1.
ProgramRun run_pixlane(const TempFolder& folder, const std::vector<std::string>& args) {
    std::string command = quoted(PIXLANE_PROGRAM);
    for (const std::string& a : args) command += " " + quoted(a);
    const std::string out = folder.file("stdout.txt"), err = folder.file("stderr.txt");
    command += " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

class BatchTest : public testing::Test {
  protected:
    // The 96 × 28 pattern is scaled up four times: pixel (x, y) takes the pattern bit at (x/4,
    // y/4), so (7, 3) uses bit (1, 0). Set bits become black.
    void SetUp() override {
        // A 4× picture of the test pattern as BMP and JPEG.
        RgbImage big(384, 112, 255);
        const BwPicture p = checker_with_frame();
        for (int y = 0; y < 112; ++y)
            for (int x = 0; x < 384; ++x)
                if (p.at(x / 4, y / 4)) std::fill_n(big.pixel(x, y), 3, 0);
        bmp_ = folder_.file("in.bmp");
        write_whole_file(bmp_, write_bmp(big));
        // The upper-case extension means the program must still recognise this input as JPEG.
        // Quality 100 keeps the lossy copy close enough to reduce back to the exact pattern.
        jpeg_ = folder_.file("photo.JPG");
        write_whole_file(jpeg_, platform::encode_jpeg({big.width, big.height, big.rgb}, 100));
    }
    TempFolder folder_;
    std::string bmp_, jpeg_;
};

// Both the enlarged BMP and the JPEG must shrink back to exactly the original pattern. Every
// output must then match, byte for byte, what the library saves for that kind and label.
TEST_F(BatchTest, ConvertsToEveryKindByTheOutputExtension) {
    struct Case {
        const char* name;
        FileKind kind;
    };
    const Case cases[] = {
        {"out.swr", FileKind::Swr}, {"out.RAW", FileKind::Raw},  {"logo.v2.pbi", FileKind::Pbi},
        {"out.pb", FileKind::Pbi},  {"out.inc", FileKind::Asm},  {"out.asm", FileKind::Asm},
        {"out.bmp", FileKind::Bmp}, {"out.jpg", FileKind::Jpeg}, {"out.jpeg", FileKind::Jpeg},
    };
    // There are 2 inputs × 9 output names, so 18 runs. The second input overwrites the files the
    // first one wrote.
    for (const std::string& input : {bmp_, jpeg_})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << input << " → " << c.name);
            const std::string out = folder_.file(c.name);
            const ProgramRun r = run_pixlane(folder_, {input, out});
            // Stopping here keeps read_whole_file(...).value() from running on a file that was
            // never written.
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;
            const std::vector<uint8_t> bytes = read_whole_file(out).value();
            EXPECT_EQ(bytes, save_picture(c.kind, checker_with_frame(), label_for_path(c.name)));
        }
}

// Each text or raw input is read by its extension and written again as SWR. The result must equal
// the SWR of the pattern itself.
TEST_F(BatchTest, ReadsTheTextAndRawKindsByTheInputExtension) {
    const BwPicture p = checker_with_frame();
    const std::pair<const char*, std::vector<uint8_t>> inputs[] = {
        {"a.swr", write_swr(p)},
        {"a.raw", write_raw(p)},
        {"a.pbi", save_picture(FileKind::Pbi, p, "a")},
        {"a.asm", save_picture(FileKind::Asm, p, "a")},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        write_whole_file(folder_.file(name), bytes);
        const ProgramRun r = run_pixlane(folder_, {folder_.file(name), folder_.file("back.swr")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_whole_file(folder_.file("back.swr")).value(), write_swr(p));
    }
}

// A JPEG cut to 300 bytes and a two-byte "BMP" give unreadable inputs. In the expected codes, 1
// marks a reading, decoding or writing failure and 2 marks a misuse of the arguments.
TEST_F(BatchTest, FailuresGiveAClearErrorAndNonZeroStatus) {
    std::vector<uint8_t> cut = read_whole_file(jpeg_).value();
    cut.resize(300);
    write_whole_file(folder_.file("cut.jpg"), cut);
    write_whole_file(folder_.file("text.bmp"), std::vector<uint8_t>{'n', 'o'});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string out = folder_.file("out.swr");
    const std::vector<Case> cases = {
        {"missing input", {folder_.file("nope.bmp"), out}, 1, "nope.bmp"},
        {"missing SWR input", {folder_.file("nope.swr"), out}, 1, "nope.swr"},
        {"a folder as input", {folder_.file(""), out}, 1, "pixlane-test"},
        {"truncated JPEG", {folder_.file("cut.jpg"), out}, 1, "konnte nicht gelesen werden"},
        {"not a picture", {folder_.file("text.bmp"), out}, 1, "text.bmp"},
        {"unknown output kind", {bmp_, folder_.file("out.gif")}, 2, "out.gif"},
        {"one name only", {bmp_}, 2, "--help"},
        {"three names", {bmp_, out, out}, 2, "--help"},
        {"output folder missing", {bmp_, folder_.file("no/such/dir/x.swr")}, 1, "x.swr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run_pixlane(folder_, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No case may leave out.swr behind, not even when out.swr is named twice. A failed run
        // must not create the output.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The help text goes to stdout with status 0 and must contain the usage line and the extension
// list.
TEST_F(BatchTest, HelpExplainsTheBatchMode) {
    const ProgramRun r = run_pixlane(folder_, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pixlane EINGABE AUSGABE"), std::string::npos);
    EXPECT_NE(r.out.find(".inc/.asm"), std::string::npos);
    EXPECT_NE(r.out.find("Wei\xC3\x9F"), std::string::npos);  // UTF-8 on the terminal
}

}  // namespace
}  // namespace pixlane
