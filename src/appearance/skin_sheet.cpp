#include "appearance/skin_sheet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/encoding.h"
#include "core/files.h"
#include "core/hex_digit.h"

namespace bw::appearance {
namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// When a comment (or, with strings, a quoted text) starts at text[i]: the index of its last byte (the text's
// end when it never closes). npos otherwise.
size_t EndOfSkipped(std::string_view text, size_t i, bool strings) {
  const char c = text[i];
  if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
    const size_t close = text.find("*/", i + 2);
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  if (strings && (c == '"' || c == '\'')) {
    for (++i; i < text.size() && text[i] != c; ++i) {
      if (text[i] == '\\') ++i;
    }
    return i;
  }
  return std::string_view::npos;
}

// One piece of the sheet between "{", "}" and ";" (outside comments, strings and brackets), and the byte
// that ended it (0 at the end of the text).
struct Piece {
  size_t begin = 0, end = 0;
  char delimiter = 0;
};

std::vector<Piece> SplitPieces(std::string_view sheet) {
  std::vector<Piece> pieces;
  size_t begin = 0;
  int depth = 0;
  for (size_t i = 0; i < sheet.size(); ++i) {
    const char c = sheet[i];
    if (const size_t end = EndOfSkipped(sheet, i, true); end != std::string_view::npos) {
      i = end;
    } else if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && (c == '{' || c == '}' || c == ';')) {
      pieces.push_back({begin, i, c});
      begin = i + 1;
    }
  }
  pieces.push_back({begin, sheet.size(), 0});
  return pieces;
}

// The piece as the style-sheet reader may see it: comments gone, escapes decoded, blanks gone, lower case.
// Anything that could spell "url(" or "@import" there does so here.
std::string Normalised(std::string_view piece) {
  std::string out;
  for (size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (const size_t end = EndOfSkipped(piece, i, false); end != std::string_view::npos) {
      i = end;
      continue;
    }
    if (c == '\\' && i + 1 < piece.size()) {
      size_t digits = 0;
      unsigned long code = 0;
      while (digits < 6 && i + 1 + digits < piece.size() &&
             core::HexDigitValue(static_cast<unsigned char>(piece[i + 1 + digits])) >= 0) {
        code = code * 16 + static_cast<unsigned long>(
                               core::HexDigitValue(static_cast<unsigned char>(piece[i + 1 + digits])));
        ++digits;
      }
      if (digits > 0) {
        i += digits;
        if (i + 1 < piece.size() && IsBlank(piece[i + 1])) ++i;
        out.push_back(code < 0x80 ? Lower(static_cast<char>(code)) : '?');
      } else {
        out.push_back(Lower(piece[++i]));
      }
      continue;
    }
    if (!IsBlank(c)) out.push_back(Lower(c));
  }
  return out;
}

size_t CountOf(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A url() written plainly: url(path), url("path") or url('path'), blanks allowed around the path, no escape.
struct PlainUrl {
  size_t begin = 0, end = 0;  // the whole url(...) within the piece
  std::string path;
};

// The plain urls of a piece (outside comments and strings); a url that is not plain is left out.
std::vector<PlainUrl> PlainUrls(std::string_view piece) {
  std::vector<PlainUrl> urls;
  for (size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (const size_t end = EndOfSkipped(piece, i, true); end != std::string_view::npos) {
      i = end;
      continue;
    }
    if (i + 4 > piece.size() || Lower(c) != 'u' || Lower(piece[i + 1]) != 'r' || Lower(piece[i + 2]) != 'l' ||
        piece[i + 3] != '(')
      continue;
    size_t j = i + 4;
    while (j < piece.size() && IsBlank(piece[j])) ++j;
    std::string path;
    if (j < piece.size() && (piece[j] == '"' || piece[j] == '\'')) {
      const char quote = piece[j];
      const size_t close = piece.find(quote, j + 1);
      if (close == std::string_view::npos) continue;
      path = std::string(piece.substr(j + 1, close - j - 1));
      j = close + 1;
      if (path.find('\\') != std::string::npos) continue;
    } else {
      const size_t start = j;
      while (j < piece.size() && piece[j] != ')' && !IsBlank(piece[j])) ++j;
      path = std::string(piece.substr(start, j - start));
      if (path.find_first_of("\\\"'(") != std::string::npos) continue;
    }
    while (j < piece.size() && IsBlank(piece[j])) ++j;
    if (j >= piece.size() || piece[j] != ')') continue;
    urls.push_back({i, j + 1, std::move(path)});
    i = j;
  }
  return urls;
}

// The resolved path of a picture inside the skin folder, or empty when it is anything else.
std::string InsideSkin(const std::string& path, const fs::path& folder) {
  if (path.empty()) return {};
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return {};
  }
  std::error_code error;
  const fs::path named = core::FsPath(path);
  // canonical() reads names and links only; is_regular_file() a file's type: neither opens the file.
  const fs::path resolved = fs::canonical(named.is_absolute() ? named : folder / named, error);
  if (error || !fs::is_regular_file(resolved, error) || error) return {};
  const auto [in_folder, in_path] =
      std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
  if (in_folder != folder.end()) return {};
  const std::string text = resolved.generic_string();
  if (text.find_first_of("\"\\") != std::string::npos || !core::IsValidUtf8(text)) return {};
  return text;
}

}  // namespace

ConfinedSheet ConfineSheetToSkin(std::string_view sheet, const std::string& skin_folder) {
  ConfinedSheet result;
  std::error_code error;
  const fs::path folder = fs::canonical(core::FsPath(skin_folder), error);
  for (const Piece& piece : SplitPieces(sheet)) {
    const std::string_view text = sheet.substr(piece.begin, piece.end - piece.begin);
    const std::string normalised = Normalised(text);
    const size_t named = CountOf(normalised, "url(");
    std::string kept(text);
    bool drop = normalised.find("@import") != std::string::npos;
    if (!drop && named > 0) {
      const std::vector<PlainUrl> urls = PlainUrls(text);
      drop = urls.size() != named || error;
      std::string rewritten;
      size_t at = 0;
      for (const PlainUrl& url : urls) {
        const std::string inside = drop ? std::string() : InsideSkin(url.path, folder);
        if (inside.empty()) {
          drop = true;
          break;
        }
        rewritten += std::string(text.substr(at, url.begin - at)) + "url(\"" + inside + "\")";
        at = url.end;
      }
      if (!drop) kept = rewritten + std::string(text.substr(at));
    }
    if (drop) {
      const std::vector<PlainUrl> urls = PlainUrls(text);
      result.dropped.push_back(urls.size() == 1 ? urls[0].path : std::string(text));
      // A rule whose selector was dropped must match nothing rather than become a rule for everything.
      kept = piece.delimiter == '{' ? "#skin_rule_dropped" : "";
    }
    result.sheet += kept;
    if (piece.delimiter != 0 && !(drop && piece.delimiter == ';')) result.sheet += piece.delimiter;
  }
  return result;
}

std::string DroppedPicturesText(const std::vector<std::string>& dropped) {
  constexpr size_t kShown = 5, kLength = 120;
  std::string text = "皮肤样式表中有 " + std::to_string(dropped.size()) +
                     " 处引用了皮肤文件夹之外的文件（或不是普通文件），已忽略，其余样式照常应用：";
  for (size_t i = 0; i < dropped.size() && i < kShown; ++i) {
    std::string line;
    for (char c : dropped[i]) line.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    if (line.size() > kLength) {
      size_t cut = kLength;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line = line.substr(0, cut) + "…";
    }
    text += "\n" + line;
  }
  if (dropped.size() > kShown) text += "\n…";
  return text;
}

}  // namespace bw::appearance
