// What the CD player can make of a file named to it as a disc image, told before any drive is
// opened on it: an image it plays, a cue sheet that is one but cannot be played (it still
// joins as a drive that is not ready, so that mending the sheet and closing the tray brings it
// in), or no disc image at all (it is left out). Each with the reason, for the user.
#pragma once

#include <string>
#include <variant>

#include "shared/cd_audio/cue_image.h"

namespace platform::cd {

enum class ImageVerdict { Playable, NotPlayable, NoImage };

struct ImageCheck {
    ImageVerdict verdict = ImageVerdict::Playable;
    std::string reason;  // why not, worded to follow the file's name; empty when playable
};

// Looks at the file under path: its kind by the name (.cue or .toc, in any case), whether it
// is there and a plain file, and for a sheet (a cue sheet or a .toc) its text and data files.
// Never waits on a pipe.
ImageCheck check_disc_image(const std::string& path);

// The image of a cue sheet or a .toc (by its name's ending), the sheet read through the
// family's plain-file reader and its files found beside it; the error says why it cannot be
// played, worded to follow the sheet's name.
std::variant<cd_audio::CueImage, std::string> read_disc_image(const std::string& path);

}  // namespace platform::cd
