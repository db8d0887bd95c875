// The batch mode through the real program: `pixlane INPUT OUTPUT` and `pixlane --help`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "apps/pixlane/area_scale.h"
#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/picture_files.h"
#include "apps/pixlane/source_text_formats.h"
#include "apps/pixlane/swr_format.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/apps/pixlane/test_pictures.h"

namespace pixlane {
namespace {

// status is the exit code, or -1 when the program did not exit normally. out and err hold
// everything the program wrote to standard output and standard error.
struct ProgramRun {
    int status;
    std::string out, err;
};

// Copies a file whole into a string through its stream buffer, so bytes such as UTF-8 sequences
// are kept unchanged.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps a string in single quotes for the shell. Each quote inside it becomes '\'' (close, an
// escaped quote, reopen), so spaces and other special characters reach the program as one
// argument. For example, it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// With a time limit, a program that does not end in time is killed (and its status is not 1).
ProgramRun run_pixlane(const TempFolder& folder, const std::vector<std::string>& args,
                       std::chrono::seconds time_limit = std::chrono::seconds{0}) {
    std::string command = quoted(PIXLANE_PROGRAM);
    // With a limit, the run goes through timeout -s KILL N, so a program that blocks is killed
    // after N seconds instead of hanging the test.
    if (time_limit.count() > 0)
        command = "timeout -s KILL " + std::to_string(time_limit.count()) + " " + command;
    for (const std::string& a : args) command += " " + quoted(a);
    const std::string out = folder.file("stdout.txt"), err = folder.file("stderr.txt");
    // Both output streams go to files in the test folder. Standard input comes from /dev/null, so
    // the program can never wait on the terminal.
    command += " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode. Any ending by
    // signal is collapsed to -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

class BatchTest : public testing::Test {
  protected:
    // The 384 × 112 picture is the board's 96 × 28 scaled up four times, so each board pixel
    // becomes a solid 4 × 4 block. Area averaging back to board size then gives pure black or
    // white, and the threshold reproduces checker_with_frame exactly.
    void SetUp() override {
        // A 4× picture of the test pattern as BMP and JPEG.
        RgbImage big(384, 112, 255);
        const BwPicture p = checker_with_frame();
        for (int y = 0; y < 112; ++y)
            for (int x = 0; x < 384; ++x)
                if (p.at(x / 4, y / 4)) std::fill_n(big.pixel(x, y), 3, 0);
        bmp_ = folder_.file("in.bmp");
        write_whole_file(bmp_, write_bmp(big));
        jpeg_ = folder_.file("photo.JPG");
        // The same picture saved as a JPEG at quality 100. The tests expect it to convert back to
        // exactly the same pattern as the BMP.
        write_whole_file(jpeg_, platform::encode_jpeg({big.width, big.height, big.rgb}, 100));
    }
    TempFolder folder_;
    std::string bmp_, jpeg_;
};

// Each output name chooses the kind by its extension. The cases include upper case (.RAW), a name
// with an earlier dot (logo.v2.pbi), .pb as Pbi and .inc as Asm. The expected bytes come from
// save_picture with label_for_path of that name, so the label handed over follows the output name.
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
    // Both inputs must give byte-identical results for every kind. Any JPEG loss therefore must
    // not push a single board pixel across the threshold.
    for (const std::string& input : {bmp_, jpeg_})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << input << " → " << c.name);
            const std::string out = folder_.file(c.name);
            const ProgramRun r = run_pixlane(folder_, {input, out});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;
            const std::vector<uint8_t> bytes = file_bytes(out);
            EXPECT_EQ(bytes, save_picture(c.kind, checker_with_frame(), label_for_path(c.name)));
        }
}

// SWR and RAW inputs are written by their own writers, PBI and ASM through save_picture with the
// label "a". Each must come back as an SWR identical to write_swr(p).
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
        EXPECT_EQ(file_bytes(folder_.file("back.swr")), write_swr(p));
    }
}

TEST_F(BatchTest, FailuresGiveAClearErrorAndNonZeroStatus) {
    // A JPEG cut to its first 300 bytes and a two-byte file named .bmp serve as inputs that cannot
    // be read.
    std::vector<uint8_t> cut = file_bytes(jpeg_);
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
    // Status 1 is for files that cannot be read or written, and status 2 for a wrong command line:
    // an unknown output kind or a wrong number of names. folder_.file("") names the folder itself,
    // and its expected message assumes the folder's path contains "pixlane-test".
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
        // out itself must still not exist after every case, including those that name a different
        // output.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Each way an input fails to be read has its own line on standard error, naming the file.
TEST_F(BatchTest, EachUnreadableInputSaysWhy) {
    // Every case compares all of standard error with one exact line, so no extra text may appear.
    const std::string out = folder_.file("out.swr");
    write_whole_file(folder_.file("notes.png"), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    write_whole_file(folder_.file("empty"), std::vector<uint8_t>{});
    const std::string locked = folder_.file("locked.bmp");
    write_whole_file(locked, file_bytes(bmp_));
    // With every permission bit removed, only a process that ignores permissions can still open
    // the file. The open attempt below decides whether that case is run.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Root reads it anyway: then that case has nothing to show.
    const bool locked_readable = std::ifstream(locked).is_open();
    struct Case {
        const char* name;
        std::string input;
        std::string line;  // UTF-8, as on the terminal
    };
    // The same ending serves the PNG-named text file and the empty file alike, so a .png name
    // alone does not make the contents a picture.
    const std::string unknown =
        "\" ist kein Bild einer bekannten Art (BMP, PNG, JPEG oder JPEG 2000).\n";
    std::vector<Case> cases = {
        {"missing", folder_.file("nope.png"),
         "pixlane: Die Datei \"" + folder_.file("nope.png") + "\" gibt es nicht.\n"},
        {"a folder", folder_.file("sub"),
         "pixlane: \"" + folder_.file("sub") + "\" ist ein Ordner, keine Datei.\n"},
        {"unknown kind", folder_.file("notes.png"),
         "pixlane: Die Datei \"" + folder_.file("notes.png") + unknown},
        {"empty", folder_.file("empty"), "pixlane: Die Datei \"" + folder_.file("empty") + unknown},
        {"a device", "/dev/null",
         "pixlane: \"/dev/null\" ist keine gew\xC3\xB6hnliche Datei (eine Pipe, ein "
         "Ger\xC3\xA4t oder ein Socket) und wird nicht gelesen.\n"},
    };
    // The no-permission case is added only when this process really cannot read the file.
    // Otherwise it would have no refusal to show.
    if (!locked_readable)
        cases.push_back({"no read permission", locked,
                         "pixlane: Die Datei \"" + locked +
                             "\" darf nicht gelesen werden (keine Leseberechtigung).\n"});
    // "sub" must exist before the loop runs, so that its case meets a folder rather than a missing
    // file.
    std::filesystem::create_directory(folder_.file("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run_pixlane(folder_, {c.input, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.line);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Gives the file back its rights once the cases are done, so it can be read and removed again.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// PNG pictures by their content, under any name, transparent parts white.
TEST_F(BatchTest, ReadsPngPicturesByTheirContent) {
    // Pixels are appended four bytes at a time in row order, so rgba ends up width × height × 4
    // bytes long.
    RgbImage big(384, 112, 255);
    const BwPicture p = checker_with_frame();
    platform::RgbaPicture opaque{big.width, big.height, {}}, see_through = opaque;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            const uint8_t level = p.at(x / 4, y / 4) ? 0 : 255;
            opaque.rgba.insert(opaque.rgba.end(), {level, level, level, 255});
            // Black where the picture is white, but transparent there.
            see_through.rgba.insert(see_through.rgba.end(), {0, 0, 0, uint8_t(255 - level)});
        }
    // board.dat carries no picture extension, so it can only be recognised by its contents.
    ASSERT_TRUE(platform::write_png_rgba(folder_.file("board.dat"), opaque));
    ASSERT_TRUE(platform::write_png_rgba(folder_.file("cut-out.png"), see_through));
    for (const char* name : {"board.dat", "cut-out.png"}) {
        SCOPED_TRACE(name);
        const ProgramRun r = run_pixlane(folder_, {folder_.file(name), folder_.file("out.swr")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(file_bytes(folder_.file("out.swr")), write_swr(p));
    }
    // A damaged one is refused with the decoder's reason.
    std::vector<uint8_t> cut = file_bytes(folder_.file("board.dat"));
    cut.resize(cut.size() / 2);
    write_whole_file(folder_.file("cut.png"), cut);
    const ProgramRun r = run_pixlane(folder_, {folder_.file("cut.png"), folder_.file("o.swr")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("konnte nicht gelesen werden (damaged PNG"), std::string::npos) << r.err;
}

// A picture named as its own output, under any name, is left as it is: nothing is written.
TEST_F(BatchTest, TheInputAsOutputIsRefusedUnderEveryName) {
    // The photo's bytes are kept to prove, after each refused run, that the input was not touched.
    const std::vector<uint8_t> photo = file_bytes(jpeg_);
    std::filesystem::create_directory(folder_.file("sub"));
    std::filesystem::create_symlink(jpeg_, folder_.file("link.jpg"));
    std::filesystem::create_hard_link(jpeg_, folder_.file("hard.jpg"));
    struct Case {
        const char* name;
        std::string output;
    };
    // Four spellings of one file: the same string, a detour through sub/.., a symbolic link and a
    // hard link. The hard link shares no part of the name, so only the identity of the file can
    // reveal that it is the input.
    const std::vector<Case> cases = {
        {"the same name", jpeg_},
        {"another path", folder_.file("sub/../photo.JPG")},
        {"a symbolic link", folder_.file("link.jpg")},
        {"a hard link", folder_.file("hard.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run_pixlane(folder_, {jpeg_, c.output});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("ist dieselbe Datei wie"), std::string::npos) << r.err;
        // Exactly one newline, so the refusal is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(file_bytes(jpeg_), photo);
        // The link is still a link, so it was not replaced by a newly written file.
        EXPECT_TRUE(std::filesystem::is_symlink(folder_.file("link.jpg")));
    }
    // Another file of the same folder is written as usual.
    EXPECT_EQ(run_pixlane(folder_, {jpeg_, folder_.file("small.jpg")}).status, 0);
    EXPECT_EQ(file_bytes(jpeg_), photo);
}

// Nobody writes into the pipe: opening it to read would wait for ever.
TEST_F(BatchTest, APipeAsInputIsRefusedAtOnce) {
    // A named pipe with a .bmp name and no writer. The program must refuse it by its file type
    // before trying to open it. The 30-second kill limit ends a blocked run, and the 10-second
    // check fails the test well before that.
    const std::string pipe = folder_.file("pipe.bmp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string out = folder_.file("out.swr");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun r = run_pixlane(folder_, {pipe, out}, std::chrono::seconds{30});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{10});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pixlane: \"" + pipe +
                         "\" ist keine gew\xC3\xB6hnliche Datei (eine Pipe, ein Ger\xC3\xA4t oder "
                         "ein Socket) und wird nicht gelesen.\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(BatchTest, HelpExplainsTheBatchMode) {
    // --help alone, without file names, exits with status 0 and writes to standard output, not
    // standard error.
    const ProgramRun r = run_pixlane(folder_, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pixlane [OPTIONEN] EINGABE AUSGABE"), std::string::npos);
    EXPECT_NE(r.out.find(".inc/.asm"), std::string::npos);
    EXPECT_NE(r.out.find("Wei\xC3\x9F"), std::string::npos);  // UTF-8 on the terminal
}

// The options on small exact fixtures. The ramp is 96 × 28 with column x at level x·255/95,
// so its averages are its own pixels: columns 0..47 lie below 127, 48..95 at or above it.
class BatchOptionsTest : public BatchTest {
  protected:
    // Saves the image as a BMP in the test folder and returns its path.
    std::string picture(const std::string& name, const RgbImage& image) {
        const std::string path = folder_.file(name);
        write_whole_file(path, write_bmp(image));
        return path;
    }
    // Integer division in x·255/95: column 47 gets 11985/95 = 126, column 48 gets 12240/95 = 128,
    // and column 95 gets 255.
    std::string ramp() {
        RgbImage image(kPictureWidth, kPictureHeight);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                std::fill_n(image.pixel(x, y), 3, static_cast<uint8_t>(x * 255 / 95));
        return picture("ramp.bmp", image);
    }
    // Every call gets its own file name from the counter (solid1.bmp, solid2.bmp, …), so a fixture
    // made earlier in the same test is never overwritten.
    std::string solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
        RgbImage image(width, height);
        for (int i = 0; i < width * height; ++i) {
            image.rgb[i * 3] = r;
            image.rgb[i * 3 + 1] = g;
            image.rgb[i * 3 + 2] = b;
        }
        return picture("solid" + std::to_string(++solids_) + ".bmp", image);
    }
    // The picture pixlane makes of `input` with the options; fails the test on an error.
    BwPicture convert(const std::string& input, std::vector<std::string> options) {
        const std::string out = folder_.file("out.swr");
        std::filesystem::remove(out);
        options.push_back(input);
        options.push_back(out);
        const ProgramRun r = run_pixlane(folder_, options);
        EXPECT_EQ(r.status, 0) << r.err;
        // A failed run is only recorded by EXPECT. Reading then goes on from whatever file is
        // present, limited to kMaxPictureFileBytes.
        return read_swr(platform::read_regular_file(out, kMaxPictureFileBytes).bytes);
    }
    // Rows of '#' (black) and '.' (white).
    static BwPicture drawn(const std::function<bool(int, int)>& black) {
        BwPicture p;
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) p.set(x, y, black(x, y));
        return p;
    }
    // '#' marks black. Each of the kPictureHeight strings must have at least kPictureWidth
    // characters.
    static BwPicture rows(const char* const (&pattern)[kPictureHeight]) {
        return drawn([&](int x, int y) { return pattern[y][x] == '#'; });
    }
    int solids_ = 0;
};

// The editor's way is decode_picture, then area_scale to the board's size, then threshold. The
// batch run must write exactly those SWR bytes, and an explicit --threshold 127 must change
// nothing, so 127 is the default.
TEST_F(BatchOptionsTest, DefaultsConvertAsTheEditorByteForByte) {
    const std::string ramp_bmp = ramp();
    for (const std::string& input : {ramp_bmp, bmp_, jpeg_}) {
        SCOPED_TRACE(input);
        const std::vector<uint8_t> content = file_bytes(input);
        const BwPicture editor = threshold(
            area_scale(decode_picture(content, true).value(), kPictureWidth, kPictureHeight));
        const std::string out = folder_.file("out.swr");
        ASSERT_EQ(run_pixlane(folder_, {input, out}).status, 0);
        EXPECT_EQ(file_bytes(out), write_swr(editor));
        EXPECT_EQ(convert(input, {"--threshold", "127"}), editor);
    }
    // By default columns 0 to 47 (levels up to 126) turn black, and from 48 (level 128) they turn
    // white.
    EXPECT_EQ(convert(ramp_bmp, {}), drawn([](int x, int) { return x < 48; }));
}

TEST_F(BatchOptionsTest, ThresholdMovesTheEditorsRule) {
    const std::string ramp_bmp = ramp();
    // The first white column of the ramp for each threshold.
    const std::pair<const char*, int> cases[] = {
        {"0", 0}, {"128", 48}, {"129", 49}, {"200", 75}, {"=255", 95}};
    for (const auto& [n, first_white] : cases) {
        SCOPED_TRACE(n);
        std::vector<std::string> options = {"--threshold", n};
        // A value starting with '=' exercises the joined form, --threshold=255, given as one
        // argument.
        if (n[0] == '=') options = {std::string("--threshold") + n};
        const int w = first_white;
        EXPECT_EQ(convert(ramp_bmp, options), drawn([w](int x, int) { return x < w; }));
    }
    // Every part of a colour counts, as in the editor: 200, 200, 100 is white up to 100.
    const std::string yellowish = solid(96, 28, 200, 200, 100);
    EXPECT_EQ(convert(yellowish, {"--threshold", "100"}), BwPicture{});
    EXPECT_EQ(convert(yellowish, {"--threshold", "101"}), drawn([](int, int) { return true; }));
}

// With options too, a PNG's levels over white are averaged before anything is rounded. Two
// grey pixels per board pixel, 44 at alpha 188 (level 99.439) and 19 at alpha 168 (99.518):
// their mean 99.478 rounds to 99, although the pixels rounded first (99 and 100) would give
// 99.5 and so 100.
TEST_F(BatchOptionsTest, PngLevelsAreAveragedBeforeTheyAreRounded) {
    // The picture is twice the board's width, so each board pixel averages one pixel of each kind.
    platform::RgbaPicture png{2 * kPictureWidth, kPictureHeight, {}};
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            png.rgba.insert(png.rgba.end(), x % 2 == 0
                                                ? std::initializer_list<uint8_t>{44, 44, 44, 188}
                                                : std::initializer_list<uint8_t>{19, 19, 19, 168});
    const std::string path = folder_.file("half-transparent.png");
    ASSERT_TRUE(platform::write_png_rgba(path, png));
    const BwPicture all_black = drawn([](int, int) { return true; });
    // The averaged level of 99 lies below 100 and so turns black, but reaches 99 and so turns
    // white.
    EXPECT_EQ(convert(path, {"--threshold", "100"}), all_black);
    EXPECT_EQ(convert(path, {"--threshold", "99"}), BwPicture{});
    // Fitted, twice as wide as the board: 96 × 14 in the middle rows, each of 2 × 2 pixels.
    EXPECT_EQ(convert(path, {"--threshold", "100", "--fit"}),
              drawn([](int, int y) { return y >= 7 && y < 21; }));
}

// Inverting also works on an SWR input, which has only black and white and no levels.
TEST_F(BatchOptionsTest, InvertSwapsBlackAndWhiteOfAnyInput) {
    const BwPicture p = checker_with_frame();
    write_whole_file(folder_.file("in.swr"), write_swr(p));
    BwPicture inverted;
    for (int i = 0; i < kPixelCount; ++i) inverted.black[i] = !p.black[i];
    EXPECT_EQ(convert(folder_.file("in.swr"), {"--invert"}), inverted);
    // On the ramp, inverting makes columns 48 and beyond black.
    EXPECT_EQ(convert(ramp(), {"--invert"}), drawn([](int x, int) { return x >= 48; }));
}

// clang-format off
const char* const kFloydSteinbergRamp[kPictureHeight] = {
    "############################.###.##.##.#.#.#.#.#.#.#.#.#..#..#..#...............................",
    "###############.##.##.#.#.#.##.##.##.##.##.##.#.#.#.#..#.#.#..#..#.#.#.#.#.#..#.................",
    "###########.########.########.#.##.##.#.#.#.#.#.#.#..#.#..#.#..#....#...........#.#..#..........",
    "#########.####.##.#####.#.#.####.##.#.##.#.#.#.#.#.#.#..#....#..#.#...#.#.#.#...................",
    "###################.##.#####.#.##.##.#.##.##.#.#.#.#.#.#.##.#.#..#..#.........#.........#.......",
    "#######.####.##.########.#.####.##.##.#.#.#.#.#.#.#.#.#.#..#...#..#..#.#.#..#...#..#..#.........",
    "#################.##.#.####.#.##.##.##.##.#.#.#.#.#..#..#.#.#.#..#........#.....................",
    "###############.########.####.#.#.##.##.#.##.#.#.#.#.#.#.....#..#..#.#.#.....#..#...#...........",
    "#########.##.#####.#.#.##.#.######.#.#.#.#.#.#.#.#.#.#..##.#..#..#....#..#.#......#.........#...",
    "#######.########.###########.#.#.#.##.##.##.#.#.#.#.#.#..#.#.#.#..#.#.........#..........#......",
    "#############.######.##.#.#.###.###.##.#.#.#.#.#.#.#.#.#..#...#..#...#.#.#..#...#.....#.........",
    "###########.#####.####.#####.#.##.##.#.##.#.#.#.#.#.#..#.#.#.#..#..#......#........#............",
    "###############.###.####.#.####.##.#.##.#.##.##.#.#..#.#..#...#...#..#.#.....#..#...............",
    "#######.#############.#####.#.##.#.##.#.##.#.#.#.#.#.#.#.#.#.#.#.#......#.#.....................",
    "##########.##.##.##.###.#.####.####.#.##.#.#.#.#.#.#.#..#..#....#..#.#......#.#..#..#..#........",
    "#####################.####.#.##.#.#.##.#.#.#.#.#.#.#..#.#.#.#.#...#...#.#.#................#....",
    "########.#####.##.#.###.#####.##.###.#.##.#.#.#.#.#.#.#..#...#.#.#..#........#..#...............",
    "######.#####.###########.#.#.##.##.#.##.#.##.#.#.#.#.#.#..#.#...#..#..#.#.#........#..#.........",
    "################.###.#.######.##.#.##.#.##.#.#.#.#.#..#.#.#..#.#....#.......#..#................",
    "##############.###.#####.#.#.##.###.##.#.#.#.##.#.#.#.#.#..#..#..#.#..#.#.#.......#......#......",
    "##########.##########.########.##.##.##.#.#.#.#.#.#.#..#.#.#.#..#....#.......#..#.....#.........",
    "########.####.###.##.##.#.#.#.##.#.#.#.##.##.#.#.#.#.#.#..#...#..#.#...#..#.........#...........",
    "############################.##.###.##.#.#.#.#.#.#..#.#.#..#.#.#....#...#...#.#...#.............",
    "######.#######.##.#.#.#.#.#.####.#.##.##.##.#.#.#.#.#..#.#..#...#.#..#....#.....#...............",
    "###########.#################.#.###.##.#.#.#.#.#.#.#.#.#..#..#.#...#..#.#.....#.........#.......",
    "###############.##.##.#.#.#.##.##.##.#.##.#.#.#.#.#.#.#.#.#.#...#.#.......#.#.......#.......#...",
    "#########.###.##############.##.##.#.##.#.##.#.#.#.#..#..#..#.#..#..#.#.#.......#...............",
    "################.##.#.##.#.##.##.##.#.#.##.#.#.#.#.#.#.#..#..#.#...#......#..#....#...#.........",
};
const char* const kAtkinsonRamp[kPictureHeight] = {
    "#####################################.##.##.##..#..#..#..#......................................",
    "#########################.##.##..#..##.##.#..##.##.##..#..##.##..#..#...........................",
    "####################.##.####.#######.##.#.##..##..#..#.##......#..#...#..#......................",
    "##################.#######.###.##.##.##.##.##..#..#..#...#..#..#..#........#..#.................",
    "################.#####.#####.##.##.##..#.#..##.###.##.##..##..#.....##..#.......................",
    "########################..###.##.##.####.##..##..#..#...#....#..##........#.....................",
    "###################.#######.####.##.#.#.#.##..#..##..##..##..#.....#..#......#..................",
    "#####################.######.##.##.##.#.#.###.###..#..##...#..##...#....#..#.....#..............",
    "###############.##.####.##.###.##.##.####...##..#..##...##..#...##...#..........................",
    "#########################.###.###.##.#..###..##..##..##...#..#.........#..#....#................",
    "####################.######.###.##.####..###..##.#..#..##..#..##..##............................",
    "#################.####.#####.##.##.##.###..##..##..##..#...#....#....#..#..#..#.................",
    "########################..####.##.##..##.##.##..#.##.#..##..##....#.............................",
    "###############.####.######.##.##.####..##..###..#...##...#...##....#.#..#......................",
    "######################.#####.#####..###.#.##..##.#.##..#..#.....##.........#....................",
    "##################.#####.#.###..####..###.##..#.##..#..##..##......#...#.....#...#..............",
    "####################.########.##..####..##..##..#.#..##..#...##..#..#....#......................",
    "################.#####.##.##.#####..###..##.##.#..##..#..#...#..#.....#....#....................",
    "###########################.##.#####..###.##..##.#..#..##..##..#..#..#..#......#................",
    "###############.###.###.###.###..#####.##..##.#.##..##....#....#...#......#.....................",
    "#####################.###.###.###..#.#.#.##.#.#...##..##.##..#..#..#..#......#..................",
    "##################.##########.######.##..##.##.##..#..#....#..#...#.....#.......................",
    "######################.###..###..##.###.##.#.#..##..##..##..#..#....#.....#.....................",
    "################.#######.#####.##.##..###..#.##..##..#.#..#..#..##....#.....#...#...............",
    "####################.#######.####.####..###.#..##..#..##..#..#.....#....#.......................",
    "###############.######.##.##.##.##..##.#..#.##.#..##..#..#..#..#..#..#....#....#................",
    "###################.######.###.#####.###.##..##..##.##..#..#..#..#.....#........................",
    "#####################.##.#####.#..##.#.##..##.#.##..#..##..#..#..#..#....#...#..................",
};
const char* const kOrderedRamp[kPictureHeight] = {
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
    "####.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#....................................",
    "#############################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#.........",
    "##########.###.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#..............................",
    "###################################.###.###.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...#...#...#...",
};
// clang-format on

TEST_F(BatchOptionsTest, EachDitherTurnsTheRampIntoItsKnownPattern) {
    // Each dither is pinned to a full-picture table, so any change to how a dither spreads its
    // error or orders its dots changes the output. "--dither=ordered" also covers the joined form.
    const std::string ramp_bmp = ramp();
    EXPECT_EQ(convert(ramp_bmp, {"--dither", "floyd-steinberg"}), rows(kFloydSteinbergRamp));
    EXPECT_EQ(convert(ramp_bmp, {"--dither", "atkinson"}), rows(kAtkinsonRamp));
    EXPECT_EQ(convert(ramp_bmp, {"--dither=ordered"}), rows(kOrderedRamp));
}

// Pure black and pure white leave no error to spread, so every dither must keep them uniform.
TEST_F(BatchOptionsTest, DithersKeepBlackWhiteAndMidGreyAsTheyAre) {
    const std::string black = solid(96, 28, 0, 0, 0), white = solid(96, 28, 255, 255, 255);
    for (const char* dither : {"floyd-steinberg", "atkinson", "ordered"}) {
        SCOPED_TRACE(dither);
        EXPECT_EQ(convert(black, {"--dither", dither}), drawn([](int, int) { return true; }));
        EXPECT_EQ(convert(white, {"--dither", dither}), BwPicture{});
    }
    // The Bayer pattern at mid grey is a checkerboard; at a quarter, one dot in four is white.
    EXPECT_EQ(convert(solid(96, 28, 128, 128, 128), {"--dither", "ordered"}),
              drawn([](int x, int y) { return (x + y) % 2 == 1; }));
    // At level 64, a pixel is black whenever x or y is odd, so only pixels where both are even,
    // one in four, are white.
    EXPECT_EQ(convert(solid(96, 28, 64, 64, 64), {"--dither", "ordered"}),
              drawn([](int x, int y) { return x % 2 == 1 || y % 2 == 1; }));
    // Error diffusion keeps the mean: half of a mid-grey picture comes out white.
    int white_dots = 0;
    // The white dots are counted, since BwPicture stores true for black. Their number must lie
    // within 28 of the pixel count scaled by 128/255.
    for (bool b : convert(solid(96, 28, 128, 128, 128), {"--dither", "floyd-steinberg"}).black)
        white_dots += !b;
    EXPECT_NEAR(white_dots, kPixelCount * 128 / 255, 28);
}

TEST_F(BatchOptionsTest, FitKeepsTheAspectRatioWithWhiteBars) {
    // Twice as wide as the board: 96 × 14 in the middle rows.
    const std::string wide = solid(192, 28, 0, 0, 0);
    // 192 × 28 scaled by one half is 96 × 14, and (28 − 14) / 2 = 7 white rows above it, so rows 7
    // to 20 are black.
    EXPECT_EQ(convert(wide, {"--fit"}), drawn([](int, int y) { return y >= 7 && y < 21; }));
    // Half as wide as high: 14 × 28 in the middle columns.
    const std::string tall = solid(28, 56, 0, 0, 0);
    // 28 × 56 scaled by one half is 14 × 28, and (96 − 14) / 2 = 41, so columns 41 to 54 are
    // black.
    EXPECT_EQ(convert(tall, {"--fit"}), drawn([](int x, int) { return x >= 41 && x < 55; }));
    // The default stretches, as the editor does.
    EXPECT_EQ(convert(tall, {}), drawn([](int, int) { return true; }));
    // A picture of the board's own shape fills it either way.
    const std::string ramp_bmp = ramp();
    // The ramp already has the board's shape, so fitting adds no bars and the result matches
    // stretching.
    EXPECT_EQ(convert(ramp_bmp, {"--fit"}), convert(ramp_bmp, {}));
}

TEST_F(BatchOptionsTest, AWrongOptionOrValueIsOneLineAndStatus2) {
    const std::string out = folder_.file("out.swr");
    const std::vector<std::vector<std::string>> cases = {
        {"--threshold", "256"},
        {"--threshold", "-1"},
        {"--threshold", "12a"},
        {"--threshold", ""},
        {"--dither", "bayer"},
        {"--dither=Atkinson"},
        {"--bogus"},
        {"--fit=yes"},
        {"-x"},
    };
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        // The option's name is cut at '=', so for "--dither=Atkinson" the message need only name
        // "--dither". The value Atkinson is refused because of its capital letter.
        const std::string option = args[0].substr(0, args[0].find('='));
        args.push_back(bmp_);
        args.push_back(out);
        const ProgramRun r = run_pixlane(folder_, args);
        EXPECT_EQ(r.status, 2);
        // The only newline is the last character, so the error is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A value missing at the end of the line.
    const ProgramRun r = run_pixlane(folder_, {bmp_, out, "--dither"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--dither"), std::string::npos) << r.err;
}

TEST_F(BatchOptionsTest, HelpNamesTheOptions) {
    const ProgramRun r = run_pixlane(folder_, {"--help"});
    EXPECT_EQ(r.status, 0);
    // Each option, and each dither name, must appear in the help text.
    for (const char* word : {"--threshold N", "--invert", "--dither", "floyd-steinberg", "atkinson",
                             "ordered", "--fit"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace pixlane
