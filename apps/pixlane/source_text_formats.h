// The two source-text exports of a picture: PureBasic data (PBI) and flat-assembler data
// (ASM). Each row of the picture is one data line of 96 one-character values, "1" for black
// and "0" for white, separated by ",".
//
// PBI:  "DataSection", TAB label ":", 28 lines "\t\tData.b v,v,...", "EndDataSection"
// ASM:  TAB label ":", 28 lines "\t\tdb v,v,..."
// Every line ends with CR LF.
//
// The readers are deliberately simple, so they accept what the writers produce and little
// more: a row's values are the characters at the first one after the keyword and every second
// one after it. Lines end at CR, LF or CR LF; rows that are missing stay white.
#pragma once

#include <string>
#include <string_view>

#include "apps/pixlane/bw_picture.h"

namespace pixlane {

// The label of a saved file: its name without the folder (the system's separators), up to its
// first ".".
std::string label_for_path(std::string_view path);

std::string write_pbi(const BwPicture& picture, std::string_view label);
std::string write_asm(const BwPicture& picture, std::string_view label);

BwPicture read_pbi(std::string_view text);
BwPicture read_asm(std::string_view text);

}  // namespace pixlane
