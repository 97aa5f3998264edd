/*
 * Builds a JsonDocument's flat tree from text with an explicit stack instead of recursion. Parse
 * screens the text (NUL cut, size limit, blank text, offset range), copies it into text_, and
 * hands it to a Builder that pulls tokens from a Lexer over that copy. Each open container gets a
 * Frame, and finished children collect in shared pending vectors. When a container closes, its
 * children move into the document's element or member pool, so every container's children end up
 * contiguous. Strings, numbers and names stay as offsets into text_. On a failure the open frames
 * are still closed, so what was read stays linked.
 */
#include "net/json_document.h"

#include <new>

#include "net/json_lexer.h"

namespace bw::net {

using json::Lexer;
using json::Token;
using json::TokenKind;

namespace {

// Objects with at most this many members are de-duplicated by a linear scan; larger ones use a
// hash map of names.
constexpr size_t kLinearDedupeLimit = 16;

// Checks only which characters a number word holds, not their order: a sign or digit first, then
// digits with at most one dot, one exponent letter and one further sign. The lexer hands over only
// words whose first byte is a sign, digit or exponent letter, so word[0] exists.
bool ValidNumber(std::string_view word) {
  char first = word[0];
  if (!(first == '+' || first == '-' || (first >= '0' && first <= '9'))) return false;
  int dots = 0, exponents = 0, signs = 0;
  for (char c : word.substr(1)) {
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      ++dots;
    } else if (c == 'e' || c == 'E') {
      ++exponents;
    } else if (c == '+' || c == '-') {
      ++signs;
    } else {
      return false;
    }
  }
  // Example: "-1.5e+3" has one dot, one exponent and one sign after its first character and
  // passes; "1.2.3" fails on its second dot.
  return dots <= 1 && exponents <= 1 && signs <= 1;
}

}  // namespace

// One open container on the builder's stack.
struct JsonDocument::Frame {
  uint32_t node;
  bool is_object;
  size_t mark;            // where this container's pending children start
  std::string_view name;  // object member name waiting for its value
};

// Builds the tree without recursion, so nesting depth is bounded only by memory and the depth limit.
class JsonDocument::Builder {
 public:
  // Only the kJsonBareNames bit of mode is read; a max_depth of 0 means no depth limit.
  Builder(JsonDocument& doc, int mode, size_t max_depth)
      : doc_(doc), bare_names_((mode & kJsonBareNames) != 0), max_depth_(max_depth) {}

  // Turns a std::bad_alloc anywhere in parsing into kJsonNoStorage. It first tries to close the
  // open frames so the members and elements read so far stay reachable; if that also runs out of
  // memory, the tree falls back to a lone empty object root.
  bool Run(JsonError* error) {
    try {
      return Parse(error);
    } catch (const std::bad_alloc&) {
      *error = JsonError{kJsonNoStorage, 0, 0};
      try {
        while (!frames_.empty()) Close();
      } catch (const std::bad_alloc&) {
        doc_.nodes_.assign(1, Node{JsonKind::kObject, 0, 0});
        doc_.elements_.clear();
        doc_.members_.clear();
      }
      return false;
    }
  }

 private:
  enum class State { kElementOrClose, kAfterValue, kNameOrClose, kColon, kMemberValue };
  enum class Begun { kFailed, kTooDeep, kLeaf, kContainer };

  // Records the error at the offending token, then closes every open container so the partial tree
  // is linked from the root before returning false.
  bool Fail(JsonError* error, int code, const Token& token) {
    *error = JsonError{code, token.position, token.length};
    while (!frames_.empty()) Close();
    return false;
  }

  // Used when the text ends inside containers: they are closed as if their closing brackets were
  // present, and the parse counts as a success.
  bool Finish() {
    while (!frames_.empty()) Close();
    return true;
  }

  // The lexer reads doc_.text_, not the caller's text, so every token view lies inside text_ and
  // Offset can turn it into a position. The first value fills the root node 0; a leaf there ends
  // the parse at once, and anything after it is never read.
  bool Parse(JsonError* error) {
    Lexer lexer(doc_.text_);
    Token token = lexer.Next();
    Begun begun = Begin(token, 0);
    if (begun == Begun::kFailed) return Fail(error, kJsonSyntaxError, token);
    if (begun == Begun::kTooDeep) return Fail(error, kJsonTooDeep, token);
    if (begun == Begun::kLeaf) return true;
    State state = StateAfterOpen();
    while (true) {
      token = lexer.Next();
      // Fetched again on each pass because Close and Begin change frames_, which can move its
      // elements.
      Frame& frame = frames_.back();
      switch (state) {
        // Right after '[' or ',' in an array: a ']' here closes the array, which is what permits
        // "[]" and "[1,]".
        case State::kElementOrClose:
          if (token.kind == TokenKind::kEnd) return Finish();  // the text ends where an element could start
          if (token.kind == TokenKind::kCloseArray) {
            if (Close()) return true;
            state = State::kAfterValue;
            continue;
          }
          // Falls out of the switch to the value handling below it.
          break;
        // After "name:" a '}' closes the object, and the waiting name is dropped without a member.
        case State::kMemberValue:
          if (token.kind == TokenKind::kCloseObject) {
            if (Close()) return true;
            state = State::kAfterValue;
            continue;
          }
          break;
        // After a value only the container's own closer or a comma is allowed; closing a nested
        // container leaves the state here for its parent.
        case State::kAfterValue: {
          TokenKind close = frame.is_object ? TokenKind::kCloseObject : TokenKind::kCloseArray;
          if (token.kind == close) {
            if (Close()) return true;
          } else if (token.kind == TokenKind::kComma) {
            state = frame.is_object ? State::kNameOrClose : State::kElementOrClose;
          } else {
            return Fail(error, kJsonSyntaxError, token);
          }
          continue;
        }
        // The end of text right after '{' or ',' finishes as in an array; a '}' here permits "{}"
        // and a trailing comma.
        case State::kNameOrClose:
          if (token.kind == TokenKind::kEnd) return Finish();
          if (token.kind == TokenKind::kCloseObject) {
            if (Close()) return true;
            state = State::kAfterValue;
          } else if (token.kind == TokenKind::kString ||
                     (bare_names_ && token.kind >= TokenKind::kTrueWord)) {
            // With kJsonBareNames any word token (true, false, null, number or plain word) also
            // serves as a name; every name is kept as written, escapes undecoded.
            frame.name = token.text;
            state = State::kColon;
          } else {
            return Fail(error, kJsonNameNotString, token);
          }
          continue;
        case State::kColon:
          if (token.kind != TokenKind::kColon) return Fail(error, kJsonSyntaxError, token);
          state = State::kMemberValue;
          continue;
      }
      // A value where the state allows one.
      Begun value = Begin(token, kNone);
      if (value == Begun::kFailed) return Fail(error, kJsonSyntaxError, token);
      if (value == Begun::kTooDeep) return Fail(error, kJsonTooDeep, token);
      // A new container switches to the state for its first child; a leaf goes straight to
      // kAfterValue.
      state = value == Begun::kContainer ? StateAfterOpen() : State::kAfterValue;
    }
  }

  State StateAfterOpen() const {
    return frames_.back().is_object ? State::kNameOrClose : State::kElementOrClose;
  }

  // Starts a value at the token: a leaf is attached at once, a container gets a frame. `slot` is the node
  // to fill (the root) or kNone for a new one.
  Begun Begin(const Token& token, uint32_t slot) {
    // Defaults to kNull with first and count 0, which the container case keeps until Close fills
    // first and count.
    Node node;
    switch (token.kind) {
      case TokenKind::kOpenObject:
      case TokenKind::kOpenArray: {
        // Counts the open frames, the top-level one included: with max_depth_ 2, "[[1]]" passes
        // and "[[[1]]]" fails at the third '['.
        if (max_depth_ != 0 && frames_.size() >= max_depth_) return Begun::kTooDeep;
        bool is_object = token.kind == TokenKind::kOpenObject;
        node.kind = is_object ? JsonKind::kObject : JsonKind::kArray;
        uint32_t index = Place(node, slot);
        // Where this container's children will start in the shared pending vector; Close moves
        // everything from there on.
        size_t mark = is_object ? pending_members_.size() : pending_elements_.size();
        frames_.push_back(Frame{index, is_object, mark, {}});
        return Begun::kContainer;
      }
      case TokenKind::kString:
        node = Node{JsonKind::kString, Offset(token.text), static_cast<uint32_t>(token.text.size())};
        break;
      case TokenKind::kNumberWord:
        if (!ValidNumber(token.text)) return Begun::kFailed;
        // Any '.', 'e' or 'E' makes the number floating, so "1e3" is kFloating and "-12" kInteger;
        // the text itself is kept, not a converted value.
        node.kind = token.text.find_first_of(".eE") == std::string_view::npos ? JsonKind::kInteger
                                                                              : JsonKind::kFloating;
        node.first = Offset(token.text);
        node.count = static_cast<uint32_t>(token.text.size());
        break;
      case TokenKind::kTrueWord:
        // Only the prefix is checked, so "true1" and "trueish" read as true while "tru" fails.
        if (!token.text.starts_with("true")) return Begun::kFailed;
        node = Node{JsonKind::kBoolean, 0, 1};
        break;
      case TokenKind::kFalseWord:
        if (!token.text.starts_with("false")) return Begun::kFailed;
        node = Node{JsonKind::kBoolean, 0, 0};
        break;
      case TokenKind::kNullWord:
        if (!token.text.starts_with("null")) return Begun::kFailed;
        node = Node{JsonKind::kNull, 0, 0};
        break;
      default:
        return Begun::kFailed;
    }
    Attach(Place(node, slot));
    return Begun::kLeaf;
  }

  // Valid only for views into text_; Parse refuses texts of kNone bytes or more, so the difference
  // fits in 32 bits.
  uint32_t Offset(std::string_view part) const {
    return static_cast<uint32_t>(part.data() - doc_.text_.data());
  }

  // Slot 0 is passed only for the root, which Parse creates beforehand; every other node is
  // appended.
  uint32_t Place(const Node& node, uint32_t slot) {
    if (slot != kNone) {
      doc_.nodes_[slot] = node;
      return slot;
    }
    doc_.nodes_.push_back(node);
    return static_cast<uint32_t>(doc_.nodes_.size() - 1);
  }

  // Hands a finished value to the open container (nothing to do at the top level).
  void Attach(uint32_t node) {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    if (frame.is_object) {
      // The member takes the name waiting in the frame, which is then cleared so each name is used
      // once.
      pending_members_.push_back(Member{Offset(frame.name), static_cast<uint32_t>(frame.name.size()), node});
    } else {
      pending_elements_.push_back(node);
    }
    frame.name = {};
  }

  // Moves the top container's children into the document and attaches it to its parent. Returns true when
  // it was the top-level value.
  bool Close() {
    // Copied because pop_back destroys the frame. Nested containers closed earlier, so their
    // children are already in the pools and only this container's slice from frame.mark is left in
    // pending.
    Frame frame = frames_.back();
    frames_.pop_back();
    Node& node = doc_.nodes_[frame.node];
    if (frame.is_object) {
      node.first = static_cast<uint32_t>(doc_.members_.size());
      AddMembers(frame.mark);
      node.count = static_cast<uint32_t>(doc_.members_.size() - node.first);
      // Truncating to mark drops this container's staging entries and leaves the parent's earlier
      // ones in place.
      pending_members_.resize(frame.mark);
    } else {
      node.first = static_cast<uint32_t>(doc_.elements_.size());
      doc_.elements_.insert(doc_.elements_.end(), pending_elements_.begin() + frame.mark,
                            pending_elements_.end());
      node.count = static_cast<uint32_t>(doc_.elements_.size() - node.first);
      pending_elements_.resize(frame.mark);
    }
    // The closed container becomes a finished child of its parent; at the top level Attach does
    // nothing.
    Attach(frame.node);
    return frames_.empty();
  }

  // A repeated name replaces the earlier member's value and keeps its position.
  void AddMembers(size_t mark) {
    // Example: {"a":1,"b":2,"a":3} yields two members, a then b, with a's value being the node of
    // 3.
    std::vector<Member>& out = doc_.members_;
    size_t begin = out.size();
    size_t count = pending_members_.size() - mark;
    // The linear path scans only the members already moved for this object, starting at begin.
    if (count <= kLinearDedupeLimit) {
      for (size_t i = mark; i < pending_members_.size(); ++i) {
        const Member& m = pending_members_[i];
        std::string_view name = doc_.NameOf(m);
        size_t j = begin;
        while (j < out.size() && doc_.NameOf(out[j]) != name) ++j;
        if (j < out.size()) {
          out[j].value = m.value;
        } else {
          out.push_back(m);
        }
      }
      return;
    }
    // Maps name views into text_ to their positions in out; it is cleared for each object and kept
    // to reuse its storage.
    seen_.clear();
    for (size_t i = mark; i < pending_members_.size(); ++i) {
      const Member& m = pending_members_[i];
      auto [it, added] = seen_.try_emplace(doc_.NameOf(m), out.size());
      if (added) {
        out.push_back(m);
      } else {
        out[it->second].value = m.value;
      }
    }
  }

  JsonDocument& doc_;
  bool bare_names_;
  size_t max_depth_;
  // Open containers, innermost last.
  std::vector<Frame> frames_;
  // Staging shared by all open arrays; each frame owns the tail from its mark.
  std::vector<uint32_t> pending_elements_;
  std::vector<Member> pending_members_;
  // Scratch map of AddMembers for objects above kLinearDedupeLimit members.
  std::unordered_map<std::string_view, size_t> seen_;
};

// Always succeeds and keeps no text, so the empty root object is the whole tree.
bool JsonDocument::Reset() {
  Clear();
  has_root_ = true;
  nodes_.push_back(Node{JsonKind::kObject, 0, 0});
  return true;
}

bool JsonDocument::Reset(std::string_view text, int mode, JsonError* error) {
  Reset();
  return Parse(text, mode, error);
}

bool JsonDocument::Parse(std::string_view text, int mode, JsonError* error) {
  // error may be null; results then go to a local that is discarded.
  JsonError local;
  JsonError& result = error ? *error : local;
  result = JsonError{};
  // Everything from the first NUL on is ignored before any limit is checked.
  text = text.substr(0, text.find('\0'));
  // Checked before anything is copied, so a refused text costs only the NUL search.
  if (limits_.max_bytes != 0 && text.size() > limits_.max_bytes) {
    result = JsonError{kJsonTooLarge, 0, 0};
    return false;
  }
  // Blank text is a syntax error positioned at its end, and the existing tree is left untouched
  // because Clear has not run yet.
  size_t first = 0;
  while (first < text.size()) {
    size_t space = json::WhiteSpaceLength(text, first);
    if (space == 0) break;
    first += space;
  }
  if (first == text.size()) {
    result = JsonError{kJsonSyntaxError, text.size(), 0};
    return false;
  }
  // Offsets and lengths are stored in 32 bits and kNone marks "no node", so texts of that size or
  // more are refused.
  if (text.size() >= kNone) {
    result = JsonError{kJsonNoStorage, 0, 0};
    return false;
  }
  // From here the old tree is gone; if copying the text fails the document is left empty with no
  // root.
  try {
    Clear();
    text_.assign(text);
    has_root_ = true;
    nodes_.push_back(Node{JsonKind::kObject, 0, 0});
  } catch (const std::bad_alloc&) {
    Clear();
    result = JsonError{kJsonNoStorage, 0, 0};
    return false;
  }
  Builder builder(*this, mode, limits_.max_depth);
  return builder.Run(&result);
}

// With has_root_ false Resolve finds nothing, so reads give empty text or 0 until Reset or Parse
// sets up a root again.
void JsonDocument::Clear() {
  has_root_ = false;
  text_.clear();
  nodes_.clear();
  elements_.clear();
  members_.clear();
  indexes_.clear();
}

}  // namespace bw::net
