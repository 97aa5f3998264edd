#include "net/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "core/text.h"

namespace bw::net {

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Start of the next UTF-8 character after pos, so an empty match never splits a character.
size_t NextCharacter(std::string_view text, size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

}  // namespace

bool RegexMatcher::Execute(std::string_view pattern, std::string_view subject, bool case_sensitive,
                           bool multi_line, bool global, bool quote_placeholder) {
  pattern_ = quote_placeholder ? core::ExpandQuotePlaceholder(pattern) : std::string(pattern);
  subject_.assign(subject);
  matches_.clear();
  valid_ = false;

  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (!case_sensitive) options |= PCRE2_CASELESS;
  if (multi_line) options |= PCRE2_MULTILINE;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()),
                                                              pattern_.size(), options, &error_code,
                                                              &error_offset, nullptr));
  if (!code) return false;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!data) return false;
  valid_ = true;

  uint32_t group_count = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &group_count);
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject_.data());
  size_t offset = 0;
  while (offset <= subject_.size()) {
    int rc = pcre2_match(code.get(), text, subject_.size(), offset, 0, data.get(), nullptr);
    if (rc < 0) break;  // no further match, or a match limit: keep what was found
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    Match match(group_count + 1);
    for (uint32_t g = 0; g <= group_count && g < static_cast<uint32_t>(rc); ++g) {
      if (ovector[2 * g] == PCRE2_UNSET) continue;
      match[g] = Span{ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g], true};
    }
    size_t end = ovector[1];
    bool empty = end == ovector[0];
    matches_.push_back(std::move(match));
    if (!global) break;
    offset = empty ? NextCharacter(subject_, end) : end;
  }
  return true;
}

std::string RegexMatcher::SpanText(const Span& span) const {
  return span.set ? subject_.substr(span.start, span.length) : std::string();
}

std::string RegexMatcher::MatchText(int match) const {
  if (match < 1 || match > MatchCount()) return {};
  return SpanText(matches_[match - 1][0]);
}

std::string RegexMatcher::SubMatchText(int match, int group) const {
  if (match < 1 || match > MatchCount()) return {};
  const Match& m = matches_[match - 1];
  if (group < 1 || group >= static_cast<int>(m.size())) return {};
  return SpanText(m[group]);
}

int RegexMatcher::SubMatchCount() const {
  return matches_.empty() ? 0 : static_cast<int>(matches_[0].size()) - 1;
}

std::string RegexMatcher::Replace(std::string_view replacement) const {
  if (!valid_) return {};
  std::string out;
  size_t copied = 0;
  for (const Match& m : matches_) {
    out.append(subject_, copied, m[0].start - copied);
    for (size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
      if (c != '$' || next == '\0') {
        out.push_back(c);
      } else if (next == '$') {
        out.push_back('$'), ++i;
      } else if (next == '&') {
        out.append(SpanText(m[0])), ++i;
      } else if (next == '`') {
        out.append(subject_, 0, m[0].start), ++i;
      } else if (next == '\'') {
        out.append(subject_, m[0].start + m[0].length), ++i;
      } else if (next >= '0' && next <= '9') {
        // Two digits when they name an existing group, else one; "$0" and unknown groups stay literal.
        size_t group = static_cast<size_t>(next - '0');
        size_t used = 1;
        char third = i + 2 < replacement.size() ? replacement[i + 2] : '\0';
        if (third >= '0' && third <= '9' && group * 10 + static_cast<size_t>(third - '0') < m.size()) {
          group = group * 10 + static_cast<size_t>(third - '0');
          used = 2;
        }
        if (group >= 1 && group < m.size()) {
          out.append(SpanText(m[group]));
          i += used;
        } else {
          out.push_back('$');
        }
      } else {
        out.push_back('$');
      }
    }
    copied = m[0].start + m[0].length;
  }
  out.append(subject_, copied);
  return out;
}

}  // namespace bw::net
