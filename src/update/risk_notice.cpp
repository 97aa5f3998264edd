/*
 * Reads the risk-control JSON and maps its Status to a notice level with the matching text. The
 * fetch is a bounded GET whose failures all collapse to the empty notice.
 */
#include "update/risk_notice.h"

#include "core/encoding.h"
#include "net/json_document.h"

namespace bw::update {

RiskNotice ParseRiskNotice(std::string_view body) {
  net::JsonDocument json;
  if (!json.Parse(core::Utf8ToText(body))) return {};
  const std::string status = json.GetText("Status");
  if (status == "disable") return {RiskLevel::kDisable, json.GetText("disableText")};
  if (status == "warning") return {RiskLevel::kWarning, json.GetText("warningText")};
  return {};
}

RiskNotice FetchRiskNotice(const std::string& alt_site, net::WebClient& web,
                           const std::optional<core::CancelToken>& cancel) {
  net::WebRequestOptions options;
  options.cancel = cancel;
  options.timeout_seconds = kRiskNoticeTimeoutSeconds;
  options.deadline_ms = kRiskNoticeDeadlineMs;
  const net::WebResponse response = web.WebRequest(alt_site + "/riskcontrol.json", options);
  // Only a status line starting with '2' together with a complete body is parsed. An empty
  // status_text also fails this test.
  if (response.status_text.rfind('2', 0) != 0 || !response.complete) return {};
  return ParseRiskNotice(response.bytes);
}

}  // namespace bw::update
