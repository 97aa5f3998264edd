// The daily quote on the home page: which service the aWord setting picks, and the line shown for its
// answer (a fallback line when the answer is empty).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/web_client.h"
#include "update/update_check.h"

namespace bw::update {

struct QuoteService {
  std::string url;
  std::string member;    // the answer's member that holds the quote
  std::string fallback;  // shown when the answer is empty
};

// "Hitokoto", "Rechrd", or anything else (Hitokoto with its own fallback line).
QuoteService ChooseQuoteService(std::string_view a_word, const UpdateEndpoints& endpoints);

// The aWord value: the text after "=" in the ninth start-up settings line; empty when there is none.
std::string AWordSetting(const std::vector<std::string>& startup_option_lines);

// The quote for an answer body: the fallback for an empty body, else the member's text (empty when the
// member is missing or the body is not JSON).
std::string QuoteFromAnswer(const QuoteService& service, std::string_view body);

// Fetches and reads the quote. A failed (or cancelled) request gives an empty body, hence the fallback line.
std::string LoadDailyQuote(const std::vector<std::string>& startup_option_lines,
                           const UpdateEndpoints& endpoints, net::WebClient& web,
                           const std::optional<core::CancelToken>& cancel = {});

}  // namespace bw::update
