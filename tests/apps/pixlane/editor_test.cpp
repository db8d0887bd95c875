// The editor's menu items with a scripted user: requesters answered from a list, message
// boxes and the display recorded.
#include "apps/pixlane/editor.h"

#include <gtest/gtest.h>

#include <deque>

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_files.h"
#include "apps/pixlane/swr_format.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/apps/pixlane/test_pictures.h"
#include "tests/support/picture_layouts.h"

namespace pixlane {
namespace {

struct ScriptedEditorPorts : EditorPorts {
    std::deque<std::optional<std::string>> answers;
    struct Request {
        bool save;
        std::string title, pattern;
    };
    std::vector<Request> requests;
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<RgbImage> shown;

    // Every request is recorded before it is answered, so cancelled ones are counted too. Answers
    // are taken first in, first out, so queued paths must follow the order in which the requesters
    // open.
    std::optional<std::string> answer(bool save, const std::string& t, const std::string& p) {
        requests.push_back({save, t, p});
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ask_open(const std::string& t, const std::string& p) override {
        return answer(false, t, p);
    }
    std::optional<std::string> ask_save(const std::string& t, const std::string& p) override {
        return answer(true, t, p);
    }
    void show_error(const std::string& c, const std::string& t) override {
        errors.push_back({c, t});
    }
    void show_picture(const RgbImage& d) override { shown.push_back(d); }
};

class EditorTest : public testing::Test {
  protected:
    void SetUp() override {
        swr_ = folder_.file("start.swr");
        write_whole_file(swr_, write_swr(checker_with_frame()));
    }
    // If the item opens no requester, as a save before any load does, the path stays queued and
    // goes to the next requester instead.
    void load(int item, const std::string& path) {
        ports_.answers.push_back(path);
        editor_.run_item(item);
    }
    TempFolder folder_;
    std::string swr_;
    ScriptedEditorPorts ports_;
    // Members are built in declaration order, so ports_ exists before editor_ is constructed from
    // it.
    Editor editor_{ports_};
};

TEST_F(EditorTest, RequestersCarryTheTitlesAndPatterns) {
    // Nothing is queued, so each requester that opens is cancelled.
    for (int id = 0; id < 12; ++id) editor_.run_item(id);  // all cancelled
    // Saves before any load ask nothing (see SaveBeforeLoad), so only the six loads ask.
    ASSERT_EQ(ports_.requests.size(), 6u);
    // The title is split into separate literals so that the hex escape stops at \xF6 and does not
    // take the following "ff" as more hex digits.
    EXPECT_EQ(ports_.requests[0].title,
              "BMP-Bild zum \xF6"
              "ffnen ausw\xE4hlen");
    // The same patterns for loading and saving within a menu (PNG loads by its content).
    EXPECT_EQ(ports_.requests[0].pattern, "Bitmap-Bilder|*.bmp");
    EXPECT_EQ(ports_.requests[1].pattern, "JPEG-Bilder|*.jpg");
    EXPECT_EQ(ports_.requests[2].pattern, "SwartzWeissRaw-Bilder|*.swr");
    EXPECT_EQ(ports_.requests[4].pattern, "PureBasicInclude-Bilder|*.pbi;*.pb");
    EXPECT_EQ(ports_.requests[5].title,
              "ASM-Bild zum \xF6"
              "ffnen ausw\xE4hlen");
    for (const auto& r : ports_.requests) EXPECT_FALSE(r.save);
    EXPECT_TRUE(ports_.shown.empty());
    EXPECT_FALSE(editor_.working_picture());

    // Requests 0 to 5 now belong to items 1, 3, 5, 7, 9 and 11, so index 1 is the JPEG save, 3 the
    // raw save and 5 the assembler save.
    load(4, swr_);
    ports_.requests.clear();
    for (int id = 1; id < 12; id += 2) editor_.run_item(id);
    ASSERT_EQ(ports_.requests.size(), 6u);
    EXPECT_TRUE(ports_.requests[1].save);
    EXPECT_EQ(ports_.requests[1].title, "JPG-Bild zum speichern ausw\xE4hlen");
    EXPECT_EQ(ports_.requests[0].pattern, "Bitmap-Bilder|*.bmp");
    EXPECT_EQ(ports_.requests[1].pattern, "JPEG-Bilder|*.jpg");
    EXPECT_EQ(ports_.requests[3].pattern, "Raw-Bilder|*.*");
    EXPECT_EQ(ports_.requests[5].pattern, "FlatAssemblerInclude-Bilder|*.inc;*.asm");
}

TEST_F(EditorTest, LoadShowsTheFiveTimesEnlargedPicture) {
    load(4, swr_);
    ASSERT_TRUE(editor_.working_picture());
    EXPECT_EQ(*editor_.working_picture(), checker_with_frame());
    ASSERT_EQ(ports_.shown.size(), 1u);
    const RgbImage& d = ports_.shown[0];
    // The 96 × 28 board enlarged five times gives 480 × 140, and each board pixel fills a 5 × 5
    // block.
    ASSERT_EQ(d.width, 480);
    ASSERT_EQ(d.height, 140);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 480; ++x)
            ASSERT_EQ(d.pixel(x, y)[1], checker_with_frame().at(x / 5, y / 5) ? 0 : 255)
                << x << "," << y;
}

TEST_F(EditorTest, SaveBeforeLoadTellsTheUserAndWritesNothing) {
    const std::string target = folder_.file("never.swr");
    // No requester opens, so the queued target is never used and only the error box appears.
    for (int id = 1; id < 12; id += 2) {
        ports_.answers.push_back(target);
        editor_.run_item(id);
    }
    EXPECT_EQ(ports_.errors.size(), 6u);
    EXPECT_EQ(ports_.errors[0].first, "Fehler");
    EXPECT_NE(ports_.errors[0].second.find("kein Bild"), std::string::npos);
    EXPECT_TRUE(ports_.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(EditorTest, UnreadablePictureKeepsTheWorkingPictureAndSaysSo) {
    // Loads a good picture first, so the test can check that it survives every failed load.
    load(4, swr_);
    // Black pictures: had any of them been taken, the working picture would change.
    const platform::DecodedPicture black{96, 28, std::vector<uint8_t>(96 * 28 * 3, 0)};
    auto half = [](std::vector<uint8_t> file) {
        file.resize(file.size() / 2);
        return file;
    };
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"cut.jpg", half(platform::encode_jpeg(black, 90))},
        {"cut.bmp", half(write_bmp({96, 28, 0}))},
        {"cut.jp2",
         half(test_support::encode_jpeg2000(black, test_support::Jpeg2000Container::Jp2, 0))},
        {"notes.bmp", {'h', 'i'}},
        {"broken-rle.bmp", rle_bmp(8, 96, 28, {{0, 0, 0}}, {200, 0, 0, 1})},  // run past the row
    };
    std::vector<std::string> paths = {folder_.file("missing.bmp"), folder_.file("")};
    for (const auto& [name, bytes] : files) {
        paths.push_back(folder_.file(name));
        write_whole_file(paths.back(), bytes);
    }

    // Items 0 and 2 are the BMP and JPEG loads. Each must raise exactly one error that names the
    // path and leaves the working picture unchanged.
    for (const std::string& path : paths)
        for (int item : {0, 2}) {
            SCOPED_TRACE(path);
            ports_.errors.clear();
            load(item, path);
            ASSERT_EQ(ports_.errors.size(), 1u);
            EXPECT_EQ(ports_.errors[0].first, "Fehler");
            EXPECT_NE(ports_.errors[0].second.find(path), std::string::npos);
            EXPECT_NE(ports_.errors[0].second.find("konnte nicht gelesen werden"),
                      std::string::npos);
            EXPECT_EQ(*editor_.working_picture(), checker_with_frame());
        }
    // The checks above leave shown unchanged, so the single display must come from the first load.
    EXPECT_EQ(ports_.shown.size(), 1u);  // only the first, good load was shown
}

// With a missing file, items 4, 8 and 10 must give a blank picture and item 6 an all-black one,
// with no error box.
TEST_F(EditorTest, MissingFilesOfTheOtherKinds) {
    BwPicture all_black;
    all_black.black.fill(true);
    const std::string missing = folder_.file("nothing-here");
    struct Case {
        int item;
        BwPicture expected;
    };
    const Case cases[] = {{4, BwPicture{}}, {6, all_black}, {8, BwPicture{}}, {10, BwPicture{}}};
    for (const Case& c : cases) {
        load(c.item, missing);
        ASSERT_TRUE(editor_.working_picture()) << c.item;
        EXPECT_EQ(*editor_.working_picture(), c.expected) << c.item;
    }
    EXPECT_TRUE(ports_.errors.empty());
}

// A PNG from a pixel editor, at the board's size, through both picture items; its see-through
// parts are white.
TEST_F(EditorTest, ThePictureItemsLoadPng) {
    const BwPicture p = checker_with_frame();
    // The colour is always black, and only the alpha is 255 for board pixels that are black and 0
    // for the rest, so white can come only from the transparent parts.
    platform::RgbaPicture png{kPictureWidth, kPictureHeight, {}};
    for (int i = 0; i < kPixelCount; ++i)
        png.rgba.insert(png.rgba.end(), {0, 0, 0, static_cast<uint8_t>(p.black[i] ? 255 : 0)});
    const std::string path = folder_.file("drawn.png");
    ASSERT_TRUE(platform::write_png_rgba(path, png));
    for (int item : {0, 2}) {
        SCOPED_TRACE(item);
        // Clearing to a white picture first means the PNG load must itself make the black pixels.
        load(4, folder_.file("missing.swr"));  // a white picture in between
        load(item, path);
        EXPECT_TRUE(ports_.errors.empty());
        EXPECT_EQ(*editor_.working_picture(), p);
    }
}

TEST_F(EditorTest, CancelledRequesterChangesNothing) {
    load(4, swr_);
    // A cancelled load (item 6) and a cancelled save (item 5) must keep the picture, the display
    // count and the error list unchanged.
    ports_.answers.push_back(std::nullopt);
    editor_.run_item(6);
    ports_.answers.push_back(std::nullopt);
    editor_.run_item(5);
    EXPECT_EQ(*editor_.working_picture(), checker_with_frame());
    EXPECT_EQ(ports_.shown.size(), 1u);
    EXPECT_TRUE(ports_.errors.empty());
}

TEST_F(EditorTest, EverySaveReadsBackIntoTheSamePicture) {
    const std::string blank = folder_.file("blank.swr");
    write_whole_file(blank, std::vector<uint8_t>{});
    load(4, swr_);
    struct Case {
        int save_item, load_item;
        const char* name;
    };
    const Case cases[] = {
        {1, 0, "pic.bmp"}, {3, 2, "pic.jpg"},     {5, 4, "pic.swr"},
        {7, 6, "pic.raw"}, {9, 8, "logo.v2.pbi"}, {11, 10, "logo.inc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.file(c.name);
        // Removing any old file first means the exists check proves that this save wrote it.
        std::filesystem::remove(path);
        load(4, swr_);
        ports_.answers.push_back(path);
        editor_.run_item(c.save_item);
        ASSERT_TRUE(std::filesystem::exists(path));
        load(4, blank);  // something else in between, so the load below must do the work
        ASSERT_EQ(*editor_.working_picture(), BwPicture{});
        load(c.load_item, path);
        EXPECT_EQ(*editor_.working_picture(), checker_with_frame());
    }
    EXPECT_EQ(file_bytes(folder_.file("pic.swr")), file_bytes(swr_));
    // The temporary vector from file_bytes lives until the end of the full expression, so data()
    // stays valid while the string copies 31 bytes. Only the first 21 are compared.
    const std::string pbi(
        reinterpret_cast<const char*>(file_bytes(folder_.file("logo.v2.pbi")).data()), 31);
    EXPECT_EQ(pbi.substr(0, 21), "DataSection\r\n\tlogo:\r\n");
}

TEST_F(EditorTest, SavedJpegIsBaselineThreeComponentsQuality100) {
    load(4, swr_);
    const std::string path = folder_.file("q.jpg");
    ports_.answers.push_back(path);
    editor_.run_item(3);
    const std::vector<uint8_t> f = file_bytes(path);
    // Baseline frame header (SOF0) with three components.
    bool sof0 = false;
    int components = 0, quant_max = 0;
    // The bound i + 9 < size keeps the read of f[i + 9] inside the file.
    for (size_t i = 2; i + 9 < f.size(); ++i) {
        if (f[i] != 0xFF) continue;
        if (f[i + 1] == 0xC0) {
            sof0 = true;
            // The component count sits 9 bytes after the marker: 2 marker bytes, 2 for the length,
            // 1 for the precision, 2 for the height and 2 for the width.
            components = f[i + 9];
        }
        if (f[i + 1] == 0xDB) {  // quantisation tables: all ones at quality 100
            // The segment length counts its own two bytes, so the data runs from i + 4 to i + 2 +
            // len.
            const size_t len = f[i + 2] << 8 | f[i + 3];
            for (size_t k = i + 5; k < i + 2 + len && k < f.size(); ++k)
                if ((k - (i + 4)) % 65 != 0) quant_max = std::max<int>(quant_max, f[k]);
        }
    }
    EXPECT_TRUE(sof0);
    EXPECT_EQ(components, 3);
    EXPECT_EQ(quant_max, 1);
}

TEST_F(EditorTest, SavesReplaceExistingFiles) {
    load(4, swr_);
    const std::string path = folder_.file("old.swr");
    // The old file holds 5000 bytes, more than the SWR output, so equal contents show the file was
    // replaced rather than partly overwritten.
    write_whole_file(path, std::vector<uint8_t>(5000, 9));
    ports_.answers.push_back(path);
    editor_.run_item(5);
    EXPECT_EQ(file_bytes(path), write_swr(checker_with_frame()));
}

}  // namespace
}  // namespace pixlane
