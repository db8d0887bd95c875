// A source file's own line ending. The editor holds its lines with LF alone; the file keeps
// the ending it had, so a CR LF source neither shows a stray CR at every line end nor gets
// LF lines mixed in when it is saved.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

enum class LineEnding { CrLf, Lf, Cr };

// The ending of the first line break in `bytes`; CR LF, as the system's files have, when
// there is none.
LineEnding line_ending_of(std::string_view bytes);

// The lines as the editor holds them: every CR LF and every lone CR becomes LF.
std::string editor_lines(std::string_view bytes);

// The editor's lines as the file holds them: every LF becomes `ending`.
std::string file_lines(std::string_view text, LineEnding ending);

}  // namespace quillon
