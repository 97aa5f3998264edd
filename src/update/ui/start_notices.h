// What the update area does when the main window comes up: the risk-control notice (start-up waits for it,
// before any device work) and the daily quote. Both requests run on workers.
#pragma once

#include <QObject>

#include "shell/area.h"
#include "shell/background_jobs.h"
#include "update/update_check.h"

namespace bw::shell {
class Frame;
}

namespace bw::update::ui {

// Fetches riskcontrol.json with a short time-out on a worker, waits for it in a local event loop, and shows
// its notice. "disable": after the box no run
// starts any more, the window never appears and the program ends as soon as its loop runs; returns false.
// Otherwise true (start-up continues).
bool ShowRiskNotice(shell::Frame& frame, const shell::AreaContext& context, const UpdateEndpoints& endpoints);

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
