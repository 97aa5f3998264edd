/*
 * Runs two start-up requests on BackgroundJobs owned by each object. RiskGate fetches the notice
 * and decides whether start-up goes on, and DailyQuote loads the quote and sets it on the home
 * label. Both destructors and both Stop methods shut their jobs down.
 */
#include "update/ui/start_notices.h"

#include <QLabel>
#include <QWidget>

#include "core/run_control.h"
#include "shell/frame.h"
#include "update/daily_quote.h"
#include "update/risk_notice.h"

namespace bw::update::ui {

namespace mb = core::mb;

RiskGate::RiskGate(shell::Frame& frame, const shell::AreaContext& context, UpdateEndpoints endpoints)
    : QObject(frame.widget()), frame_(frame), context_(context), endpoints_(std::move(endpoints)) {}

RiskGate::~RiskGate() { jobs_.Shutdown(); }

void RiskGate::Start(std::function<void()> go_on) {
  // The worker captures the web pointer and site by value, not this; the answer is delivered to
  // OnAnswer along with go_on.
  jobs_.Run([web = context_.web, site = endpoints_.alt_site](
                const core::RunControl& control) { return FetchRiskNotice(site, *web, control.cancel); },
            [this, go_on = std::move(go_on)](const RiskNotice& notice) { OnAnswer(notice, go_on); });
}

void RiskGate::Stop() { jobs_.Shutdown(); }

void RiskGate::OnAnswer(const RiskNotice& notice, const std::function<void()>& go_on) {
  // The program closed while the answer was on its way: nothing more starts.
  if (core::RunsShutDown()) return;
  if (notice.level == RiskLevel::kWarning) {
    context_.ui->MessageBox(notice.text, "风控提示", mb::kIconWarning | mb::kSystemModal | mb::kForeground);
  }
  if (notice.level != RiskLevel::kDisable) {
    // Checked again because the warning box is modal, and closing may have begun while it was
    // open.
    if (!core::RunsShutDown()) go_on();
    return;
  }
  // Before the box: what already runs (a tool-package download) ends, and nothing starts while it is open.
  core::ShutdownAllRuns();
  // Hiding the window first leaves only the error box on screen; CloseProgram runs once MessageBox
  // returns.
  frame_.widget()->hide();
  context_.ui->MessageBox(notice.text, "风控提示", mb::kIconError | mb::kSystemModal | mb::kForeground);
  frame_.CloseProgram();
}

DailyQuote::DailyQuote(shell::Frame& frame, const shell::AreaContext& context, UpdateEndpoints endpoints)
    : QObject(frame.widget()), frame_(frame), context_(context), endpoints_(std::move(endpoints)) {}

DailyQuote::~DailyQuote() { jobs_.Shutdown(); }

void DailyQuote::Start() {
  jobs_.Run(
      [lines = context_.globals->StartupOptionLines, endpoints = endpoints_, web = context_.web](
          const core::RunControl& control) { return LoadDailyQuote(lines, endpoints, *web, control.cancel); },
      [this](const std::string& quote) { frame_.home_quote()->setText(QString::fromStdString(quote)); });
}

void DailyQuote::Stop() { jobs_.Shutdown(); }

}  // namespace bw::update::ui
