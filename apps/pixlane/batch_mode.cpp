#include "apps/pixlane/batch_mode.h"

#include "apps/pixlane/picture_files.h"
#include "shared/text/cp1252.h"

namespace pixlane {

const char kUsage[] =
    "Aufruf:\n"
    "  pixlane                  \xF6"
    "ffnet das Fenster des Bildeditors\n"
    "  pixlane EINGABE AUSGABE  wandelt ein Bild ohne Fenster um\n"
    "  pixlane --help           zeigt diese Hilfe\n"
    "  pixlane --version        zeigt die Version\n"
    "\n"
    "EINGABE wird nach seiner Endung gelesen: .swr, .raw, .pbi/.pb, .inc/.asm; jede andere\n"
    "Datei als Bild (BMP, JPEG oder JPEG 2000, am Inhalt erkannt), das auf 96 x 28 Punkte\n"
    "verkleinert und in Schwarz und Wei\xDF umgesetzt wird.\n"
    "AUSGABE bestimmt mit seiner Endung die Art: .bmp, .jpg/.jpeg, .swr, .raw, .pbi/.pb,\n"
    ".inc/.asm. Eine vorhandene Datei wird ersetzt.\n"
    "\n"
    "Exit-Status: 0 bei Erfolg, 1 wenn die Eingabe nicht gelesen oder die Ausgabe nicht\n"
    "geschrieben werden konnte, 2 bei falschem Aufruf.\n";

namespace {

BatchResult usage_error(std::string why) {
    return {2, {}, "pixlane: " + why + "\nHilfe: pixlane --help\n"};
}

}  // namespace

BatchResult run_batch(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage_error("erwartet werden genau zwei Dateinamen.");
    const std::string& input = args[0];
    const std::string& output = args[1];
    const std::string input_name = platform::utf8_to_cp1252(input);
    const std::string output_name = platform::utf8_to_cp1252(output);

    const std::optional<FileKind> out_kind = kind_for_name(output);
    if (!out_kind)
        return usage_error("die Endung von \"" + output_name +
                           "\" nennt keine Bildart (.bmp, .jpg, .jpeg, .swr, .raw, .pbi, .pb, "
                           ".inc, .asm).");

    const std::optional<std::vector<uint8_t>> content = read_whole_file(input);
    if (!content)
        return {1,
                {},
                "pixlane: Die Datei \"" + input_name +
                    "\" konnte nicht ge\xF6"
                    "ffnet werden.\n"};
    // Names without a text or raw extension are pictures, whatever their extension says.
    FileKind in_kind = kind_for_name(input).value_or(FileKind::Bmp);
    if (in_kind == FileKind::Jpeg) in_kind = FileKind::Bmp;
    std::string reason;
    const std::optional<BwPicture> picture = load_picture(in_kind, *content, &reason);
    if (!picture)
        return {1,
                {},
                "pixlane: Die Datei \"" + input_name + "\" konnte nicht gelesen werden (" + reason +
                    ").\n"};

    bool encoded = true;
    const std::vector<uint8_t> bytes =
        save_picture(*out_kind, *picture, label_for_save(output), &encoded);
    if (!encoded || !write_whole_file(output, bytes))
        return {
            1, {}, "pixlane: Die Datei \"" + output_name + "\" konnte nicht geschrieben werden.\n"};
    return {};
}

}  // namespace pixlane
