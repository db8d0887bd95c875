/*
 * Runs a conversion without the window. read_call sorts the arguments into options and file names.
 * run_batch then checks that there are exactly two names, that the output's extension names a
 * format and that the output is not the input file. It reads the input as a regular file, loads it
 * as a 96 × 28 black-and-white picture with the threshold, dither and fit options, inverts it on
 * request and writes the output. Nothing is printed here: every outcome is a BatchResult with
 * status 0, 1 or 2 and Windows-1252 text for the terminal.
 */
#include "apps/pixlane/batch_mode.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "apps/pixlane/black_and_white.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/picture_files.h"
#include "platform/os/regular_file.h"
#include "shared/text/cp1252.h"

namespace pixlane {

#ifdef _WIN32
// The Windows build has no JPEG 2000 decoder (the system has none): such files are refused.
#define PIXLANE_PICTURE_KINDS                                                                \
    "Datei als Bild (BMP, PNG oder JPEG, am Inhalt erkannt; JPEG 2000 liest diese Ausgabe\n" \
    "nicht), das auf 96 x 28\n"
#else
// The text in both branches ends where kUsage continues, with the sentence about shrinking to 96 x
// 28.
#define PIXLANE_PICTURE_KINDS \
    "Datei als Bild (BMP, PNG, JPEG oder JPEG 2000, am Inhalt erkannt), das auf 96 x 28\n"
#endif

// A string literal is split after an escape such as "\xF6" or "\xDF" whenever the next letter is a
// hex digit. Without the split, "\xF6ffnet" would read the "ff" as part of the escape.
const char kUsage[] =
    "Aufruf:\n"
    "  pixlane                  \xF6"
    "ffnet das Fenster des Bildeditors\n"
    "  pixlane [OPTIONEN] EINGABE AUSGABE\n"
    "                           wandelt ein Bild ohne Fenster um\n"
    "  pixlane --help           zeigt diese Hilfe\n"
    "  pixlane --version        zeigt die Version\n"
    "\n"
    "EINGABE wird nach seiner Endung gelesen: .swr, .raw, .pbi/.pb, .inc/.asm; jede "
    "andere\n" PIXLANE_PICTURE_KINDS
    "Punkte verkleinert und in Schwarz und Wei\xDF umgesetzt wird; durchsichtige Teile eines\n"
    "PNG-Bildes z\xE4hlen als wei\xDF.\n"
    "AUSGABE bestimmt mit seiner Endung die Art: .bmp, .jpg/.jpeg, .swr, .raw, .pbi/.pb,\n"
    ".inc/.asm. Eine vorhandene Datei wird ersetzt.\n"
    "\n"
    "Optionen f\xFCr Bilder (ohne sie wie im Fenster):\n"
    "  --threshold N   ein Punkt wird wei\xDF, wenn Rot, Gr\xFCn und Blau je mindestens N\n"
    "                  sind (0 bis 255; ohne die Option 127)\n"
    "  --dither ART    rastert die 96 x 28 Mittelwerte, statt sie nur zu vergleichen:\n"
    "                  floyd-steinberg, atkinson oder ordered (4 x 4 Bayer-Muster)\n"
    "  --fit           beh\xE4lt das Seitenverh\xE4ltnis bei, mit wei\xDF"
    "en R\xE4ndern (ohne die\n"
    "                  Option wird das Bild auf 96 x 28 gestreckt)\n"
    "F\xFCr jede Eingabe:\n"
    "  --invert        vertauscht Schwarz und Wei\xDF\n"
    "\n"
    "Exit-Status: 0 bei Erfolg, 1 wenn die Eingabe nicht gelesen oder die Ausgabe nicht\n"
    "geschrieben werden konnte (eine Zeile nennt die Datei und den Grund), 2 bei falschem\n"
    "Aufruf.\n";

namespace {

// A wrong call as a whole gives status 2, an empty out and a second line that points to --help.
BatchResult usage_error(std::string why) {
    return {2, {}, "pixlane: " + why + "\nHilfe: pixlane --help\n"};
}

// A wrong option or value: one line that names it.
BatchResult option_error(const std::string& why) {
    // This has the same status as usage_error, but the hint goes in parentheses on the same line.
    return {2, {}, "pixlane: " + why + " (Hilfe: pixlane --help)\n"};
}

// Why an input could not be read, one line naming it: status 1, as for any input that is not
// read. `name` is the input as given, in Windows-1252.
BatchResult input_error(const std::string& name, platform::ReadStatus status) {
    struct Reason {
        platform::ReadStatus status;
        const char* before;  // the text before the quoted name, then after it
        const char* after;
    };
    // "\xF6" is ö, "\xE4" ä, "\xFC" ü and "\xDF" ß in Windows-1252.
    static constexpr Reason kReasons[] = {
        {platform::ReadStatus::NotFound, "Die Datei ", " gibt es nicht."},
        {platform::ReadStatus::Folder, "", " ist ein Ordner, keine Datei."},
        {platform::ReadStatus::NotRegular, "",
         " ist keine gew\xF6hnliche Datei (eine Pipe, ein Ger\xE4t oder ein Socket) und wird "
         "nicht gelesen."},
        {platform::ReadStatus::NoPermission, "Die Datei ",
         " darf nicht gelesen werden (keine Leseberechtigung)."},
        {platform::ReadStatus::TooLarge, "Die Datei ", " ist zu gro\xDF f\xFCr ein Bild."},
    };
    // Statuses without an entry in kReasons fall through to the general "could not be opened"
    // message below. Either way the status is 1.
    for (const Reason& r : kReasons)
        if (r.status == status)
            return {
                1, {}, std::string("pixlane: ") + r.before + "\"" + name + "\"" + r.after + "\n"};
    return {1,
            {},
            "pixlane: Die Datei \"" + name +
                "\" konnte nicht ge\xF6"
                "ffnet werden.\n"};
}

// 0..255 written in decimal digits only.
std::optional<int> threshold_value(const std::string& text) {
    // Allowing at most three characters, all digits, means std::stoi can neither throw nor
    // overflow. Empty text, signs and spaces are refused. "0255" fails on its length, and "300"
    // passes this check but fails at the next test.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(text);
    if (n > 255) return std::nullopt;
    return n;
}

// The settings in `how` start at their defaults: threshold 127, no dither and stretching. Each
// option overrides them, and a later occurrence overrides an earlier one.
struct BatchCall {
    std::vector<std::string> names;
    BlackAndWhite how;
    bool invert = false;
    bool help = false;
};

// The options (anywhere, "--name VALUE" or "--name=VALUE") and the names; an error result
// for anything wrong.
std::variant<BatchCall, BatchResult> read_call(const std::vector<std::string>& args) {
    BatchCall call;
    bool options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and any text not starting with '-' count as names. After "--", every argument
        // is a name, so a file called "-x" can be given as "-- -x".
        if (options_end || a.size() < 2 || a[0] != '-') {
            call.names.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        // The split is at the first '=': "--threshold=80" gives the name "--threshold" and the
        // value "80". Without '=', the value stays empty and take_value may use the next argument.
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        std::optional<std::string> value;
        if (eq != std::string::npos) value = a.substr(eq + 1);
        // Advancing i here keeps the argument it takes from being read again as a name. For
        // "--threshold --fit", "--fit" becomes the threshold's text and is refused.
        const auto take_value = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        const std::string shown = text::utf8_to_cp1252(name);
        // Setting help does not stop the loop, so an option error after "--help" is still
        // returned.
        if (name == "--help" || name == "-h") {
            call.help = true;
        } else if ((name == "--invert" || name == "--fit") && !value) {
            (name == "--invert" ? call.invert : call.how.fit) = true;
        } else if (name == "--threshold") {
            const auto text = take_value();
            const auto n = text ? threshold_value(*text) : std::nullopt;
            // The rejected text is quoted only if there was one. A --threshold at the end of the
            // arguments only names what is expected.
            if (!n)
                return option_error(
                    "--threshold erwartet eine Zahl von 0 bis 255" +
                    (text ? ", nicht \"" + text::utf8_to_cp1252(*text) + "\"" : std::string()) +
                    ".");
            call.how.threshold = *n;
        } else if (name == "--dither") {
            const auto text = take_value();
            const auto dither = text ? dither_named(*text) : std::nullopt;
            if (!dither)
                return option_error(
                    "--dither erwartet floyd-steinberg, atkinson oder ordered" +
                    (text ? ", nicht \"" + text::utf8_to_cp1252(*text) + "\"" : std::string()) +
                    ".");
            call.how.dither = *dither;
        } else if (name == "--invert" || name == "--fit") {
            return option_error(shown + " nimmt keinen Wert.");
        } else {
            return option_error("unbekannte Option \"" + text::utf8_to_cp1252(a) + "\".");
        }
    }
    return call;
}

}  // namespace

BatchResult run_batch(const std::vector<std::string>& args) {
    auto read = read_call(args);
    // Option errors come before --help is checked, so "--help --bogus" reports the unknown option
    // with status 2.
    if (auto* error = std::get_if<BatchResult>(&read)) return *error;
    const BatchCall& call = std::get<BatchCall>(read);
    // Help wins over the name count: "--help a b c" still prints the usage with status 0.
    if (call.help) return {0, kUsage, {}};
    if (call.names.size() != 2) return usage_error("erwartet werden genau zwei Dateinamen.");
    const std::string& input = call.names[0];
    const std::string& output = call.names[1];
    // The Windows-1252 copies serve only the messages. The file functions receive the names as
    // given.
    const std::string input_name = text::utf8_to_cp1252(input);
    const std::string output_name = text::utf8_to_cp1252(output);

    const std::optional<FileKind> out_kind = kind_for_name(file_name(output));
    if (!out_kind)
        return usage_error("die Endung von \"" + output_name +
                           "\" nennt keine Bildart (.bmp, .jpg, .jpeg, .swr, .raw, .pbi, .pb, "
                           ".inc, .asm).");

    // The output replaces its file whole: were it the input under any name (the same path,
    // another path, a link), the picture would be lost for its 96 x 28 conversion.
    std::error_code ignored;
    // With the error_code overload, a missing output makes equivalent return false rather than
    // throw. The check therefore only stops two paths that reach the same existing file.
    if (std::filesystem::equivalent(file_system_path(input), file_system_path(output), ignored))
        return {2,
                {},
                "pixlane: \"" + output_name + "\" ist dieselbe Datei wie \"" + input_name +
                    "\"; es wird nichts geschrieben.\n"};

    // Only a plain file is read: a pipe or a device under the name would hold the batch.
    const platform::FileContents content = platform::read_regular_file(input, kMaxPictureFileBytes);
    // input_error turns the read status into its own line with status 1, before any decoding is
    // tried.
    if (!content) return input_error(input_name, content.status);
    // Names without a text or raw extension are pictures, whatever their extension says.
    FileKind in_kind = kind_for_name(file_name(input)).value_or(FileKind::Bmp);
    // Here FileKind::Bmp stands for any picture recognised by content, so a .jpg input takes the
    // same path and its bytes decide the decoder.
    if (in_kind == FileKind::Jpeg) in_kind = FileKind::Bmp;
    // Only the picture path is checked against the known kinds. The text and raw kinds go straight
    // to load_picture.
    if (in_kind == FileKind::Bmp && picture_kind(content.bytes) == PictureKind::Unknown)
        return {1,
                {},
                "pixlane: Die Datei \"" + input_name +
                    "\" ist kein Bild einer bekannten Art (BMP, PNG, JPEG oder JPEG 2000).\n"};
    std::string reason;
    // call.how carries the threshold, dither and fit settings into loading. On failure, reason
    // holds the text shown in parentheses.
    std::optional<BwPicture> picture = load_picture(in_kind, content.bytes, &reason, call.how);
    if (!picture)
        return {1,
                {},
                "pixlane: Die Datei \"" + input_name + "\" konnte nicht gelesen werden (" + reason +
                    ").\n"};

    // The inversion comes after loading, so it applies to every input kind, as the help text says.
    if (call.invert)
        for (bool& black : picture->black) black = !black;

    // save_picture can clear `encoded`. An encoding failure and a failed write share one message
    // with status 1.
    bool encoded = true;
    const std::vector<uint8_t> bytes =
        save_picture(*out_kind, *picture, label_for_save(output), &encoded);
    if (!encoded || !write_whole_file(output, bytes))
        return {
            1, {}, "pixlane: Die Datei \"" + output_name + "\" konnte nicht geschrieben werden.\n"};
    // The default BatchResult means success: status 0 and no text.
    return {};
}

}  // namespace pixlane
