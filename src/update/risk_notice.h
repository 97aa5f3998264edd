// The risk-control notice: riskcontrol.json may warn the user or stop this build from running.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/run_control.h"
#include "net/web_client.h"

namespace bw::update {

enum class RiskLevel { kNone, kWarning, kDisable };

struct RiskNotice {
  RiskLevel level = RiskLevel::kNone;
  std::string text;  // disableText or warningText

  bool operator==(const RiskNotice&) const = default;
};

// "Status" exactly "disable" or "warning" (case matters); anything else, a missing member or an unparsable
// body is no notice. Invalid UTF-8 in the texts is replaced.
RiskNotice ParseRiskNotice(std::string_view body);

// Seconds allowed per step of the fetch: start-up waits on it, so a server that does not answer must not
// hold the window back for long.
inline constexpr int kRiskNoticeTimeoutSeconds = 3;

// GET alt_site + "/riskcontrol.json" with the short time-out; a failed or cancelled request is no notice.
RiskNotice FetchRiskNotice(const std::string& alt_site, net::WebClient& web,
                           const std::optional<core::CancelToken>& cancel = {});

}  // namespace bw::update
