/*
 * Picks the quote service from the aWord start-up setting, fetches it under the start-request
 * deadline, and reads the quote member from the JSON answer. The service's fixed line is used when
 * the answer is empty.
 */
#include "update/daily_quote.h"

#include "core/encoding.h"
#include "core/settings.h"
#include "net/json_document.h"

namespace bw::update {

QuoteService ChooseQuoteService(std::string_view a_word, const UpdateEndpoints& endpoints) {
  // The match is exact and case-sensitive. Any other value, including an empty one, uses the same
  // first service with a different fallback line.
  if (a_word == "Hitokoto") {
    return {endpoints.hitokoto, "hitokoto", "刷机千万条，备份第一条。新机不备份，你流两行泪。"};
  }
  if (a_word == "Rechrd") return {endpoints.rechrd, "value", "将军，我想你了"};
  return {endpoints.hitokoto, "hitokoto", "人生的道路虽然漫长，但紧要处往往只有几步。"};
}

std::string AWordSetting(const std::vector<std::string>& startup_option_lines) {
  // kAWordLine counts from 1; with too few lines the value is empty, which selects the default
  // service.
  if (startup_option_lines.size() < core::kAWordLine) return {};
  return core::OptionValue(startup_option_lines[core::kAWordLine - 1]);
}

std::string QuoteFromAnswer(const QuoteService& service, std::string_view body) {
  const std::string text = core::Utf8ToText(body);
  // Only an empty text gives the fallback. A non-empty text that is not JSON gives an empty quote.
  if (text.empty()) return service.fallback;
  net::JsonDocument json;
  if (!json.Parse(text)) return {};
  return json.GetText(service.member);
}

std::string LoadDailyQuote(const std::vector<std::string>& startup_option_lines,
                           const UpdateEndpoints& endpoints, net::WebClient& web,
                           const std::optional<core::CancelToken>& cancel) {
  const QuoteService service = ChooseQuoteService(AWordSetting(startup_option_lines), endpoints);
  net::WebRequestOptions options;
  options.cancel = cancel;
  options.deadline_ms = kStartRequestDeadlineMs;
  const net::WebResponse response = web.WebRequest(service.url, options);
  // An incomplete answer counts as failed, so a truncated body never reaches the parser and the
  // fallback line is shown.
  const bool answered = response.status_text.rfind('2', 0) == 0 && response.complete;
  return QuoteFromAnswer(service, answered ? response.bytes : std::string());
}

}  // namespace bw::update
