/*
 * Returns a registration that adds the about and update pages and a start gate. The pages are
 * built lazily by their build callbacks, so each is reached through a shared slot whose pointer
 * stays null until that page is built. With worker threads, the gate runs the risk check first.
 * Only on its go-ahead does it probe the versions, run the silent update check, start the quote
 * and open the window. Closing stops the gate, the quote and the update page.
 */
#include "update/ui/update_area.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "core/page_animators.h"
#include "core/tool_versions.h"
#include "shell/background_jobs.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "update/ui/about_page.h"
#include "update/ui/start_notices.h"
#include "update/ui/update_page.h"

namespace bw::update::ui {
namespace {

// Duration of the about panel's slide, passed to StartSlide.
constexpr int kPageMs = 180;

// Probes the tools' versions off the UI thread and puts them on the about page; closing cancels the probe.
class VersionProbe : public QObject {
 public:
  VersionProbe(QObject* parent, const shell::AreaContext& context) : QObject(parent), context_(context) {}

  void Start(QLabel* label) {
    // The QPointer becomes null if the label is destroyed before the probe answers, and the
    // caption is then dropped.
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
  return [endpoints](shell::Frame& frame, const shell::AreaContext& context, shell::AreaRegistry& registry) {
    // The shared slots let the callbacks below, which capture them by value, see pages built
    // later.
    auto update_page = std::make_shared<UpdatePage*>(nullptr);
    auto about_page = std::make_shared<AboutPage*>(nullptr);
    shell::PageSpec about;
    about.id = shell::kAboutPage;
    about.slide_in = [&frame, about_page] {
      QWidget* panel = (*about_page)->panel();
      // Starts the panel off the left edge: at x = -800, the 786-wide panel's right edge is at
      // -14, fully out of sight.
      panel->move(-800, panel->y());
      frame.SelectPage(shell::kAboutPage);
      frame.StartSlide(core::PageAnimators::kSlideFirstStage, panel, -500, 7, kPageMs,
                       [&frame] { frame.ShowBackButton(); });
    };
    about.build = [&frame, &context, update_page, about_page](QWidget* page) {
      *about_page = new AboutPage(frame, context, page, [update_page](QPushButton* button) {
        // The about page can be built before the update page; a click before that does nothing.
        if (*update_page != nullptr) (*update_page)->CheckForUpdate(button);
      });
    };
    registry.AddPage(std::move(about));

    shell::PageSpec update;
    update.id = shell::kUpdatePage;
    update.build = [&frame, &context, endpoints, update_page](QWidget* page) {
      *update_page = new UpdatePage(frame, context, endpoints, page);
    };
    registry.AddPage(std::move(update));

    auto* probe = new VersionProbe(frame.widget(), context);
    auto* quote = new DailyQuote(frame, context, endpoints);
    auto* gate = new RiskGate(frame, context, endpoints);
    // The risk notice may end the program: device work waits for it.
    registry.SetStartGate(
        [probe, quote, gate, update_page, about_page](bool start_threads, std::function<void()> open) {
          // Without worker threads the gate is skipped and the window opens at once.
          if (!start_threads) {
            open();
            return;
          }
          gate->Start([probe, quote, update_page, about_page, open = std::move(open)] {
            // The page slots are dereferenced directly here, which relies on both pages having
            // been built before the gate answers.
            probe->Start((*about_page)->versions());
            (*update_page)->CheckForUpdate(nullptr);
            quote->Start();
            open();
          });
        });
    registry.OnClosing([gate, quote, update_page] {
      gate->Stop();
      quote->Stop();
      // Only the update page is null-checked, since it may never have been built.
      if (*update_page != nullptr) (*update_page)->Stop();
    });
  };
}

void RegisterUpdateArea(shell::Frame& frame, const shell::AreaContext& context,
                        shell::AreaRegistry& registry) {
  RegisterUpdateAreaWith(BuildEndpoints())(frame, context, registry);
}

}  // namespace bw::update::ui
