// What a skin's style sheet may make the program read: pictures carried inside the skin, that is regular
// files in the skin folder. Any other url() (a path outside, a fifo, a device such as /dev/stdin, a link that
// leads out) would be opened by the toolkit whenever the sheet applies, and could hang or read anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::appearance {

struct ConfinedSheet {
  std::string sheet;                 // the sheet to apply: kept pictures named by their resolved full path
  std::vector<std::string> dropped;  // each dropped declaration's url text (or the whole rule), as written
};

// Keeps each url() of sheet that resolves (relative paths from skin_folder, links followed) to a regular file
// inside skin_folder, and drops every declaration (and @import rule) that names anything else, or names a
// picture in a form this reading cannot follow (escapes in the url, a comment inside it). The rest of the
// sheet stays as written. Opens no file: the checks read only names and file types.
ConfinedSheet ConfineSheetToSkin(std::string_view sheet, const std::string& skin_folder);

// The one notice for a skin whose sheet lost pictures: which ones (a few, shortened) and why.
std::string DroppedPicturesText(const std::vector<std::string>& dropped);

}  // namespace bw::appearance
