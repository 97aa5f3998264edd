#include "update/ui/update_area.h"

#include <QLabel>
#include <QPointer>
#include <memory>

#include "core/page_animators.h"
#include "core/tool_versions.h"
#include "shell/background_jobs.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"
#include "update/ui/about_page.h"
#include "update/ui/start_notices.h"
#include "update/ui/update_page.h"

namespace bw::update::ui {
namespace {

constexpr int kPageMs = 180;

// Probes the tools' versions off the UI thread and puts them on the about page; closing cancels the probe.
class VersionProbe : public QObject {
 public:
  VersionProbe(QObject* parent, const shell::AreaContext& context) : QObject(parent), context_(context) {}

  void Start(QLabel* label) {
    QPointer<QLabel> target(label);
    jobs_.Run(
        [&runner = *context_.runner, tool_dir = context_.tool_dir()](const core::RunControl& control) {
          return core::VersionCaption(core::ProbeVersions(runner, tool_dir, control));
        },
        [target](const std::string& caption) {
          if (target) target->setText(QString::fromStdString(caption));
        });
  }

 private:
  const shell::AreaContext& context_;
  shell::BackgroundJobs jobs_{this, core::kVersionProbeLimit};
};

}  // namespace

shell::AreaRegistration RegisterUpdateAreaWith(UpdateEndpoints endpoints) {
  return [endpoints](shell::MainWindow& window, const shell::AreaContext& context,
                     shell::AreaRegistry& registry) {
    auto update_page = std::make_shared<UpdatePage*>(nullptr);
    shell::PageSpec about;
    about.id = shell::kAboutPage;
    about.slide_in = [&window] {
      QWidget* panel = window.Control<QWidget>("关于界面EX");
      panel->move(-800, panel->y());
      window.SelectPage(shell::kAboutPage);
      window.StartSlide(core::PageAnimators::kSlideFirstStage, panel, -500, 7, kPageMs,
                        [&window] { window.ShowBackButton(); });
    };
    about.build = [&window, &context, update_page](QWidget* page) {
      new AboutPage(&window, page, context.input_prompt, [update_page] {
        if (*update_page != nullptr) (*update_page)->CheckForUpdate(true);
      });
    };
    registry.AddPage(std::move(about));

    shell::PageSpec update;
    update.id = shell::kUpdatePage;
    update.build = [&window, &context, endpoints, update_page](QWidget* page) {
      *update_page = new UpdatePage(&window, context, endpoints, page);
    };
    registry.AddPage(std::move(update));

    auto* probe = new VersionProbe(&window, context);
    auto* quote = new DailyQuote(&window, context, endpoints);
    registry.OnCreated([probe, quote, update_page, endpoints, &window, &context](bool start_threads) {
      if (!start_threads) return;
      if (!ShowRiskNotice(window, context, endpoints)) return;
      probe->Start(window.Control<QLabel>("标签_关于_程序版本"));
      (*update_page)->CheckForUpdate(false);
      quote->Start();
    });
    registry.OnClosing([quote, update_page] {
      quote->Stop();
      if (*update_page != nullptr) (*update_page)->Stop();
    });
  };
}

void RegisterUpdateArea(shell::MainWindow& window, const shell::AreaContext& context,
                        shell::AreaRegistry& registry) {
  RegisterUpdateAreaWith(BuildEndpoints())(window, context, registry);
}

}  // namespace bw::update::ui
