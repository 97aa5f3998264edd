// Regular expressions for the network layer: the charset probe of web pages and blank-line removal. Patterns
// use Perl syntax (classes, \s, \w, groups, lazy quantifiers), matched over UTF-8 text; invalid UTF-8 bytes
// in a subject never match but do not stop the search. Nothing here throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::net {

class RegexMatcher {
 public:
  RegexMatcher() = default;
  RegexMatcher(const RegexMatcher&) = delete;
  RegexMatcher& operator=(const RegexMatcher&) = delete;

  // Compiles the pattern and collects the matches in the subject (all of them when global, else the first).
  // quote_placeholder turns every "#引号" of the pattern into a double quote first. Returns false only when
  // the pattern does not compile; a subject without matches still gives true.
  bool Execute(std::string_view pattern, std::string_view subject, bool case_sensitive = false,
               bool multi_line = true, bool global = true, bool quote_placeholder = false);

  // The pattern of the last Execute (after placeholder expansion), empty before the first.
  std::string GetPattern() const { return pattern_; }

  // The subject of the last Execute with its matches replaced; the replacement understands $$, $&, $`, $'
  // and $1…$99. Empty before a successful Execute.
  std::string Replace(std::string_view replacement) const;

  int MatchCount() const { return static_cast<int>(matches_.size()); }
  // Text of match n (1-based); empty when there is no such match.
  std::string MatchText(int match) const;
  // Text of group g (1-based) of match n (1-based); empty when either does not exist or the group took no
  // part in the match.
  std::string SubMatchText(int match, int group) const;
  // Number of groups of the first match; 0 without matches.
  int SubMatchCount() const;

 private:
  struct Span {
    size_t start = 0;
    size_t length = 0;
    bool set = false;
  };
  using Match = std::vector<Span>;  // [0] is the whole match, then the groups

  std::string SpanText(const Span& span) const;

  std::string pattern_;
  std::string subject_;
  std::vector<Match> matches_;
  bool valid_ = false;
};

}  // namespace bw::net
