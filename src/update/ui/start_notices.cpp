#include "update/ui/start_notices.h"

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
  const RiskNotice notice = FetchRiskNotice(endpoints.alt_site, *context.web);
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
      [lines = context_.globals->StartupOptionLines, endpoints = endpoints_,
       web = context_.web](const core::RunControl&) { return LoadDailyQuote(lines, endpoints, *web); },
      [this](const std::string& quote) { frame_.home_quote()->setText(QString::fromStdString(quote)); });
}

void DailyQuote::Stop() { jobs_.Shutdown(); }

}  // namespace bw::update::ui
