// A lenient JSON reader for server answers and local files: parse once, then read texts and counts by path
// ("Toolkit[2].url", "list[0].appid"). Accepts single-quoted strings, trailing commas and literals followed
// by letters (true1 is true). Text in and out is UTF-8; positions are byte offsets. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bw::net {

enum class JsonKind : uint8_t { kNull, kInteger, kFloating, kBoolean, kString, kArray, kObject };

// Parse error codes (0 = success).
inline constexpr int kJsonNoStorage = -3;      // memory ran out; the tree holds what was read
inline constexpr int kJsonNameNotString = -4;  // a member name is not a string
inline constexpr int kJsonSyntaxError = -6;    // unexpected token, bad number, misspelt literal, empty text
inline constexpr int kJsonTooLarge = -7;       // the text is longer than the limit; nothing was read
inline constexpr int kJsonTooDeep = -8;        // containers nest deeper than the limit

// Mode bit 0: member names may be bare words.
inline constexpr int kJsonBareNames = 1;

// Bounds for text from outside; 0 = none. A refused text costs no more than its length to look at.
struct JsonLimits {
  size_t max_bytes = 0;  // the most bytes of text (before the first NUL)
  size_t max_depth = 0;  // the most containers open at once (the top-level one counts)
};

struct JsonError {
  int code = 0;
  size_t position = 0;  // byte offset of the offending token (the text's length when it ran out)
  size_t length = 0;    // its length in bytes
};

class JsonDocument {
 public:
  JsonDocument() = default;
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // Drops the tree; the root becomes an empty object. Then parses `text` when one is given.
  bool Reset();
  bool Reset(std::string_view text, int mode = 0, JsonError* error = nullptr);

  // Parses text into the root (replacing its content). Everything up to the first NUL byte counts; what
  // follows the first complete value is ignored. On failure the members and elements read before the
  // fault stay readable. Empty text fails and leaves the tree unchanged.
  bool Parse(std::string_view text, int mode = 0, JsonError* error = nullptr);

  // Text of the value at path: strings decoded (\uXXXX only when decode_unicode), numbers as written,
  // booleans "true"/"false"; empty for null, containers and paths that lead nowhere. Always valid UTF-8.
  std::string GetText(std::string_view path, bool decode_unicode = false) const;

  // Members or elements of the container at path; 0 for anything else.
  int GetCount(std::string_view path) const;

  // Releases the tree; every read then gives empty text or 0.
  void Clear();

  // The bounds every later Parse applies (none by default).
  void SetLimits(const JsonLimits& limits) { limits_ = limits; }

 private:
  struct Node {
    JsonKind kind = JsonKind::kNull;
    uint32_t first = 0;  // strings, numbers: offset in text_; containers: first slot in their pool
    uint32_t count = 0;  // strings, numbers: length; booleans: 0 or 1; containers: children
  };
  struct Member {
    uint32_t name_offset;
    uint32_t name_length;
    uint32_t value;
  };
  struct Frame;
  class Builder;
  static constexpr uint32_t kNone = UINT32_MAX;

  uint32_t Resolve(std::string_view path) const;
  uint32_t FindMember(uint32_t object, std::string_view name) const;
  std::string_view NameOf(const Member& member) const {
    return std::string_view(text_).substr(member.name_offset, member.name_length);
  }

  bool has_root_ = false;
  JsonLimits limits_;
  std::string text_;                // the parsed text; strings and numbers point into it
  std::vector<Node> nodes_;         // nodes_[0] is the root
  std::vector<uint32_t> elements_;  // children of arrays, each array's run contiguous
  std::vector<Member> members_;     // members of objects in insertion order, each object's run contiguous
  // Hash indexes of the larger objects, built on their first lookup.
  mutable std::unordered_map<uint32_t, std::unordered_map<std::string_view, uint32_t>> indexes_;
};

}  // namespace bw::net
