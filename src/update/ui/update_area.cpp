#include "update/ui/update_area.h"

#include <QLabel>
#include <QPointer>
#include <thread>

#include "core/page_animators.h"
#include "core/tool_versions.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"
#include "update/ui/about_page.h"

namespace bw::update::ui {
namespace {

constexpr int kPageMs = 180;

// Probes the tools' versions on a thread of its own and puts them on the about page.
class VersionProbe : public QObject {
 public:
  VersionProbe(QObject* parent, const shell::AreaContext& context) : QObject(parent), context_(context) {}
  ~VersionProbe() override {
    if (thread_.joinable()) thread_.join();
  }

  void Start(QLabel* label) {
    QPointer<QLabel> target(label);
    thread_ = std::thread([this, target] {
      const std::string caption =
          core::VersionCaption(core::ProbeVersions(*context_.runner, context_.tool_dir()));
      QMetaObject::invokeMethod(
          this,
          [target, caption] {
            if (target) target->setText(QString::fromStdString(caption));
          },
          Qt::QueuedConnection);
    });
  }

 private:
  const shell::AreaContext& context_;
  std::thread thread_;
};

}  // namespace

void RegisterUpdateArea(shell::MainWindow& window, const shell::AreaContext& context,
                        shell::AreaRegistry& registry) {
  shell::PageSpec about;
  about.id = shell::kAboutPage;
  about.slide_in = [&window] {
    QWidget* panel = window.Control<QWidget>("关于界面EX");
    panel->move(-800, panel->y());
    window.SelectPage(shell::kAboutPage);
    window.StartSlide(core::PageAnimators::kSlideFirstStage, panel, -500, 7, kPageMs,
                      [&window] { window.ShowBackButton(); });
  };
  about.build = [&window, &context](QWidget* page) { new AboutPage(&window, page, context.input_prompt); };
  registry.AddPage(std::move(about));

  shell::PageSpec update;
  update.id = shell::kUpdatePage;
  update.build = [](QWidget* page) {
    shell::PlaceTitle(page, "标签_检查更新_标题", QString::fromUtf8("发现新版本"), QRect(72, 0, 600, 36))
        ->setAlignment(Qt::AlignCenter);
    shell::PlacePanel(page, "更新页面", QRect(48, 48, 704, 404));
  };
  registry.AddPage(std::move(update));

  auto* probe = new VersionProbe(&window, context);
  registry.OnCreated([probe, &window](bool start_threads) {
    if (start_threads) probe->Start(window.Control<QLabel>("标签_关于_程序版本"));
  });
}

}  // namespace bw::update::ui
