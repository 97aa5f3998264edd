// What the update area does when the main window comes up: the risk-control notice (device work waits for
// it) and the daily quote. Both requests run on workers.
#pragma once

#include <QObject>
#include <functional>

#include "shell/area.h"
#include "shell/background_jobs.h"
#include "update/risk_notice.h"
#include "update/update_check.h"

namespace bw::shell {
class Frame;
}

namespace bw::update::ui {

// The risk-control notice as the start gate: the window shows at once while riskcontrol.json is fetched on
// a worker within its deadline, and device work waits for the answer. "warning": a box, then start-up goes
// on. "disable": no run starts any more, a box says why and the program ends, whatever box is open then.
// No answer in time, or none at all, lets start-up go on.
class RiskGate : public QObject {
 public:
  RiskGate(shell::Frame& frame, const shell::AreaContext& context, UpdateEndpoints endpoints);
  ~RiskGate() override;
  // go_on runs once the answer allows start-up to continue; never after Stop.
  void Start(std::function<void()> go_on);
  void Stop();

 private:
  void OnAnswer(const RiskNotice& notice, const std::function<void()>& go_on);

  shell::Frame& frame_;
  const shell::AreaContext& context_;
  UpdateEndpoints endpoints_;
  shell::BackgroundJobs jobs_{this};
};

// Fetches the quote the aWord setting picks and puts it on 标签_一言.
class DailyQuote : public QObject {
 public:
  DailyQuote(shell::Frame& frame, const shell::AreaContext& context, UpdateEndpoints endpoints);
  ~DailyQuote() override;
  void Start();
  void Stop();

 private:
  shell::Frame& frame_;
  const shell::AreaContext& context_;
  UpdateEndpoints endpoints_;
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::update::ui
