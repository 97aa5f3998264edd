// Everything that asks or tells the user goes through this interface: message boxes, file and folder
// dialogs, the input prompt, tray notices, the clipboard and opening addresses. The Qt implementation shows
// the real thing; tests use a scripted one that records each call and answers from a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw::core {

// Message-box flags keep their Windows numbers so handlers read like the product's algorithms.
namespace mb {
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNoCancel = 0x3;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kIconError = 16;
inline constexpr unsigned kIconQuestion = 32;
inline constexpr unsigned kIconWarning = 48;
inline constexpr unsigned kIconInformation = 64;
inline constexpr unsigned kSystemModal = 0x1000;
inline constexpr unsigned kForeground = 0x10000;
inline constexpr unsigned kButtonMask = 0xF;
inline constexpr unsigned kIconMask = 0xF0;
}  // namespace mb

// Message-box answers, also with their Windows numbers.
enum class MsgAnswer : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

// Tray-notice kinds.
enum class NoticeKind : int { kNone = 0, kInformation = 1, kWarning = 2, kError = 3 };

struct TrayNoticeRequest {
  std::string title = "这里是标题";
  std::string text = "这里是内容";
  std::string icon_bytes;  // contents of an .ico file, or empty for no icon
  NoticeKind kind = NoticeKind::kNone;
  int timeout_seconds = 30;
};

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;

  // Shows a modal box; flags are the Windows numbers above. Returns which button closed it.
  virtual MsgAnswer MessageBox(const std::string& text, const std::string& title, unsigned flags) = 0;
  // filter is "description|pattern|description|pattern…"; returns the chosen path or "" when cancelled.
  virtual std::string ChooseOpenFile(const std::string& title = "打开文件",
                                     const std::string& filter = "所有文件(*.*)|*.*") = 0;
  // Returns the chosen folder or "" when cancelled.
  virtual std::string ChooseFolder(const std::string& prompt) = 0;
  // Asks for one line of text (masked when masked is true). Returns false when the user cancelled.
  virtual bool InputText(const std::string& prompt, const std::string& initial, bool masked,
                         std::string* answer) = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // Opens an address (or a file or folder) with the desktop's handler.
  virtual bool OpenUrl(const std::string& url) = 0;
  // Replaces any notice on show; the icon stays until the next notice or RemoveTrayNotice.
  virtual void ShowTrayNotice(const TrayNoticeRequest& request) = 0;
  virtual void RemoveTrayNotice() = 0;
};

// The pairs of a "description|pattern|…" filter, in order; the first is the one preselected. A trailing
// description without a pattern is dropped, and an empty piece ends the list.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter);

// The image bytes of the .ico entry to show: the first entry whose width byte is 16, else the first entry.
// Empty when the bytes are not a readable .ico file.
std::string PickIcoImage(std::string_view ico_bytes);

// One record of an .ico directory (width and height bytes are 0 for 256 pixels).
struct IcoEntry {
  unsigned width = 0;
  unsigned height = 0;
  unsigned colours = 0;
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t size = 0;    // bytes of the image
  uint32_t offset = 0;  // where the image starts in the file
};

// The entry PickIcoImage chooses. Entries whose directory record or image bytes lie outside the file are
// skipped; nullopt when none is left.
std::optional<IcoEntry> PickIcoEntry(std::string_view ico_bytes);

// The chosen entry as a one-image .ico file, which image loaders read whether the entry holds a bitmap
// (no file header of its own) or a PNG. Empty when PickIcoEntry finds nothing.
std::string PickIcoAsSingleIco(std::string_view ico_bytes);

// A message box's text split for showing: a long text (a tool's whole output quoted after the message) keeps
// its first line, then the line that names the failure ("Failure [...]", "error: ...", "Unknown package:
// ..."; else the last non-empty line); the whole text goes to the box's expandable details. A short text is
// shown whole with no details. Accepts \n line ends.
struct BoxText {
  std::string message;
  std::string details;  // empty = no details area
};
BoxText SplitBoxText(std::string_view text);

// The leading part of a UTF-8 text that fits in max_bytes, cut on a character boundary.
std::string CutUtf8(std::string_view text, size_t max_bytes);

// Title and text of a notice cut to the limits of the system's notice record (64 and 256 bytes).
inline constexpr size_t kNoticeTitleLimit = 64;
inline constexpr size_t kNoticeTextLimit = 256;

}  // namespace bw::core
