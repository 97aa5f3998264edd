#include "update/ui/start_notices.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "core/run_control.h"
#include "shell/frame.h"
#include "update/daily_quote.h"
#include "update/risk_notice.h"

namespace bw::update::ui {

namespace mb = core::mb;

bool ShowRiskNotice(shell::Frame& frame, const shell::AreaContext& context,
                    const UpdateEndpoints& endpoints) {
  // Device work must not start before the notice is known, so start-up waits for its answer; the request
  // runs on a worker (the close ends it) while the window keeps handling its events.
  RiskNotice notice;
  {
    QEventLoop wait;
    bool answered = false;
    shell::BackgroundJobs jobs(&wait);
    jobs.Run([web = context.web, site = endpoints.alt_site](
                 const core::RunControl& control) { return FetchRiskNotice(site, *web, control.cancel); },
             [&](const RiskNotice& answer) {
               notice = answer;
               answered = true;
               wait.quit();
             });
    if (!answered) wait.exec();
  }
  // The program closed while it waited: nothing more starts.
  if (core::RunsShutDown()) return false;
  if (notice.level == RiskLevel::kWarning) {
    context.ui->MessageBox(notice.text, "风控提示", mb::kIconWarning | mb::kSystemModal | mb::kForeground);
  }
  if (notice.level != RiskLevel::kDisable) return true;
  context.ui->MessageBox(notice.text, "风控提示", mb::kIconError | mb::kSystemModal | mb::kForeground);
  // The hooks that follow must not reach a device: every run is refused from here on.
  core::ShutdownAllRuns();
  frame.widget()->setAttribute(Qt::WA_DontShowOnScreen);
  frame.widget()->hide();
  // The event loop has not started yet; ending it now would be forgotten.
  QTimer::singleShot(0, frame.widget(), [&frame] { frame.CloseProgram(); });
  return false;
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
