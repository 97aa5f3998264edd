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

// Device work waits on the notice, so a server that does not answer, or trickles its answer, must not hold
// it back for long: seconds per step of the fetch, and the whole fetch.
inline constexpr int kRiskNoticeTimeoutSeconds = 3;
inline constexpr int kRiskNoticeDeadlineMs = 5000;

// GET alt_site + "/riskcontrol.json" within those limits; a failed, late, cut-short or cancelled request is
// no notice.
RiskNotice FetchRiskNotice(const std::string& alt_site, net::WebClient& web,
                           const std::optional<core::CancelToken>& cancel = {});

}  // namespace bw::update
