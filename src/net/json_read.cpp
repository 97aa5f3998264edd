// Reading a parsed JSON document by path.
#include <charconv>

#include "core/encoding.h"
#include "net/json_document.h"

namespace bw::net {

namespace {

// Objects with at most this many members are searched linearly; larger ones get a cached hash
// index.
constexpr uint32_t kLinearLookupLimit = 8;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "\uXXXX" starting at text[pos] (the backslash), or -1 when it is not one.
long UnicodeEscapeAt(std::string_view text, size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  long value = 0;
  for (size_t i = pos + 2; i < pos + 6; ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::string DecodeString(std::string_view source, bool decode_unicode) {
  std::string out;
  out.reserve(source.size());
  size_t i = 0;
  while (i < source.size()) {
    size_t slash = source.find('\\', i);
    // A backslash as the last byte is copied as written.
    if (slash == std::string_view::npos || slash + 1 == source.size()) {
      out.append(source.substr(i));
      break;
    }
    out.append(source.substr(i, slash - i));
    char e = source[slash + 1];
    i = slash + 2;
    switch (e) {
      case '\\':
        out.push_back('\\');
        continue;
      case '/':
        out.push_back('/');
        continue;
      case '"':
        out.push_back('"');
        continue;
      case 'b':
        out.push_back('\b');
        continue;
      case 't':
        out.push_back('\t');
        continue;
      case 'n':
        out.push_back('\n');
        continue;
      case 'r':
        out.push_back('\r');
        continue;
      case 'f':
        out.push_back('\f');
        continue;
      default:
        break;
    }
    long unit = e == 'u' && decode_unicode ? UnicodeEscapeAt(source, slash) : -1;
    if (unit < 0) {  // kept as written; the character after the backslash is read again as plain text
      out.push_back('\\');
      i = slash + 1;
      continue;
    }
    i = slash + 6;
    if (unit == 0) continue;  // "\u0000" is dropped
    char32_t code_point = static_cast<char32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      long low = UnicodeEscapeAt(source, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code_point =
            0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
        i += 6;
      }
    }
    core::AppendUtf8(out, code_point);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

// Walks a path step by step: names (with \. \[ \] \\ escapes), and [n] indexes ([] is -1).
class PathReader {
 public:
  explicit PathReader(std::string_view path) : path_(path) {}

  enum class Kind { kEnd, kName, kIndex, kInvalid };
  // Empty names from leading, doubled or trailing dots are skipped, so "a..b" reads as "a" then
  // "b".
  Kind Next() {
    name_.clear();
    while (pos_ < path_.size()) {
      char c = path_[pos_];
      if (c == '.') {
        ++pos_;
        if (!name_.empty()) return Kind::kName;
      } else if (c == '[') {
        if (!name_.empty()) return Kind::kName;  // the index comes on the next call
        return ReadIndex();
      } else if (c == '\\' && pos_ + 1 < path_.size() &&
                 (path_[pos_ + 1] == '.' || path_[pos_ + 1] == '[' || path_[pos_ + 1] == ']' ||
                  path_[pos_ + 1] == '\\')) {
        name_.push_back(path_[pos_ + 1]);
        pos_ += 2;
      } else {
        // A backslash before any other character is kept as a literal backslash.
        name_.push_back(c);
        ++pos_;
      }
    }
    return name_.empty() ? Kind::kEnd : Kind::kName;
  }

  const std::string& name() const { return name_; }
  long long index() const { return index_; }

 private:
  // The text between '[' and the next ']' must be a whole decimal number, optionally led by '+';
  // "[x]", "[1 ]", an unclosed bracket or a value too large for long long make the path invalid.
  Kind ReadIndex() {
    size_t close = path_.find(']', pos_);
    if (close == std::string_view::npos) return Kind::kInvalid;
    std::string_view digits = path_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    if (digits.empty()) {
      // Resolve rejects negative indexes, so "[]" never finds anything.
      index_ = -1;
      return Kind::kIndex;
    }
    if (digits[0] == '+') digits.remove_prefix(1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index_);
    if (ec != std::errc() || end != digits.data() + digits.size()) return Kind::kInvalid;
    return Kind::kIndex;
  }

  std::string_view path_;
  size_t pos_ = 0;
  std::string name_;
  long long index_ = 0;
};

}  // namespace

// Names match byte for byte against member names as written in the text, escapes undecoded.
uint32_t JsonDocument::FindMember(uint32_t object, std::string_view name) const {
  const Node& node = nodes_[object];
  if (node.count <= kLinearLookupLimit) {
    for (uint32_t i = node.first; i < node.first + node.count; ++i) {
      if (NameOf(members_[i]) == name) return members_[i].value;
    }
    return kNone;
  }
  // Built on the first lookup in this object and kept in the mutable indexes_ until Clear; each
  // name occurs once because the builder merged repeats.
  auto [it, added] = indexes_.try_emplace(object);
  if (added) {
    it->second.reserve(node.count);
    for (uint32_t i = node.first; i < node.first + node.count; ++i) {
      it->second.emplace(NameOf(members_[i]), members_[i].value);
    }
  }
  auto hit = it->second.find(name);
  return hit == it->second.end() ? kNone : hit->second;
}

// An empty path gives the root. Example: "list[0].appid" looks up member list, takes its first
// element, then that element's member appid.
uint32_t JsonDocument::Resolve(std::string_view path) const {
  if (!has_root_) return kNone;
  uint32_t current = 0;
  PathReader reader(path);
  while (true) {
    PathReader::Kind step = reader.Next();
    if (step == PathReader::Kind::kEnd) return current;
    if (step == PathReader::Kind::kInvalid) return kNone;
    const Node& node = nodes_[current];
    if (step == PathReader::Kind::kName) {
      if (node.kind != JsonKind::kObject) return kNone;
      current = FindMember(current, reader.name());
    } else {
      long long index = reader.index();
      // An index on an object picks a member by position, in the order of each name's first
      // appearance.
      if (index < 0 || index >= node.count) return kNone;
      if (node.kind == JsonKind::kArray) {
        current = elements_[node.first + index];
      } else if (node.kind == JsonKind::kObject) {
        current = members_[node.first + index].value;
      } else {
        return kNone;
      }
    }
    // FindMember gives kNone for a missing name.
    if (current == kNone) return kNone;
  }
}

std::string JsonDocument::GetText(std::string_view path, bool decode_unicode) const {
  uint32_t found = Resolve(path);
  if (found == kNone) return {};
  const Node& node = nodes_[found];
  std::string_view source = std::string_view(text_).substr(node.first, node.count);
  switch (node.kind) {
    case JsonKind::kString: {
      // Strings without a backslash are copied as they are, skipping the decoder.
      std::string text = source.find('\\') == std::string_view::npos ? std::string(source)
                                                                     : DecodeString(source, decode_unicode);
      // Bytes that are not valid UTF-8 are converted by core::Utf8ToText instead of being returned
      // as they are.
      return core::IsValidUtf8(text) ? text : core::Utf8ToText(text);
    }
    case JsonKind::kInteger:
    case JsonKind::kFloating:
      return std::string(source);  // numbers are ASCII-only by their grammar
    case JsonKind::kBoolean:
      // count holds 1 for true and 0 for false.
      return node.count ? "true" : "false";
    default:
      return {};
  }
}

int JsonDocument::GetCount(std::string_view path) const {
  uint32_t found = Resolve(path);
  if (found == kNone) return 0;
  const Node& node = nodes_[found];
  // Objects report their merged member count, so a repeated name counts once.
  return node.kind == JsonKind::kArray || node.kind == JsonKind::kObject ? static_cast<int>(node.count) : 0;
}

}  // namespace bw::net
