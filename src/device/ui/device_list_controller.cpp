#include "device/ui/device_list_controller.h"

#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/adb_commands.h"
#include "device/track_devices_reader.h"
#include "device/ui/device_icons.h"
#include "shell/readable_colour.h"

namespace bw::device::ui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kEntryModelRole = Qt::UserRole + 5;
constexpr int kEntryColourRole = Qt::UserRole + 6;  // the state's colour as listed, ARGB
// The pauses before the watcher starts again: doubled while it keeps ending soon, back to the first once it
// ran a while (the server was killed after serving for long).
constexpr std::chrono::milliseconds kWatcherFirstPause{500};
constexpr std::chrono::milliseconds kWatcherLongestPause{30000};
constexpr std::chrono::seconds kWatcherSteadyRun{60};
constexpr int kNoticeSeconds = 10;

void SetDeviceData(const core::DeviceChoice& device, const std::function<void(int, const QVariant&)>& set) {
  set(kEntrySerialRole, Q(device.serial));
  set(kEntryStateRole, Q(device.state));
  set(kEntryFastbootRole, device.fastboot);
}

core::DeviceChoice DeviceData(const std::function<QVariant(int)>& get) {
  return {get(kEntrySerialRole).toString().toStdString(), get(kEntryStateRole).toString().toStdString(),
          get(kEntryFastbootRole).toBool()};
}

// What the list's text is drawn on, as the window draws it: a list can be see-through over a gradient, and
// a palette does not say so. Read where no entry's text lies (the right edge and below the last entry, not
// the selection), the ground its own text reads worst on.
QColor GroundOf(QListWidget& list, const QColor& text) {
  list.doItemsLayout();  // a list just filled places its entries later; where they end is needed now
  QWidget* window = list.window();
  const QWidget* view = list.viewport();
  // Inside the rounded corners, where the list's border curves in.
  constexpr int kInset = 10;
  const QRect area =
      QRect(view->mapTo(window, QPoint(0, 0)), view->size()).adjusted(kInset, kInset, -kInset, -kInset);
  if (area.width() < 8 || area.height() < 8) return list.palette().color(QPalette::Base);
  // In the list's own units at any scale: a screen at 200 % gives a picture twice the size.
  const QImage picture = window->grab(area)
                             .toImage()
                             .scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
  int entries_end = 0;
  if (list.count() > 0)
    entries_end = std::max(0, list.visualItemRect(list.item(list.count() - 1)).bottom() + 1 - kInset);
  QColor worst = list.palette().color(QPalette::Base);
  double lowest = 22;
  std::vector<QRect> chosen;  // drawn on the selection's colour, which has its own text colour
  for (const QListWidgetItem* item : list.selectedItems())
    chosen.push_back(list.visualItemRect(item).translated(-kInset, -kInset));
  // Whatever lies over the list (a notice) is not its ground: the later siblings of the list and of each
  // widget it lies in are drawn after it.
  std::vector<QRect> over;
  for (const QWidget* branch = &list; branch->parentWidget() != nullptr; branch = branch->parentWidget()) {
    const QObjectList& siblings = branch->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(branch) + 1; i < siblings.size(); ++i) {
      const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
      if (sibling == nullptr || sibling->isWindow() || !sibling->isVisible()) continue;
      const QRect box(sibling->mapTo(window, QPoint(0, 0)) - area.topLeft(), sibling->size());
      if (box.intersects(picture.rect())) over.push_back(box);
    }
  }
  for (int y = 0; y < picture.height(); ++y) {
    if (std::any_of(chosen.begin(), chosen.end(),
                    [y](const QRect& r) { return y >= r.top() && y <= r.bottom(); }))
      continue;
    const int from = y >= entries_end ? 0 : picture.width() - 6;
    for (int x = from; x < picture.width(); x += 2) {
      if (std::any_of(over.begin(), over.end(), [x, y](const QRect& r) { return r.contains(x, y); }))
        continue;
      const QColor ground = QColor::fromRgb(picture.pixel(x, y));
      if (const double contrast = shell::ContrastRatio(ground, text); contrast < lowest) {
        std::tie(worst, lowest) = std::pair(ground, contrast);
      }
    }
  }
  return worst;
}

// The state colours suit a light list; on a dark theme red sank to 2.9:1, so each is shown as near to itself
// as reads on the list's ground.
void ShowColours(QListWidget& list) {
  std::vector<QListWidgetItem*> coloured;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->data(kEntryColourRole).isValid()) coloured.push_back(list.item(row));
  }
  if (coloured.empty()) return;
  const QColor text = list.palette().color(QPalette::Text);
  const QColor ground = GroundOf(list, text);
  for (QListWidgetItem* item : coloured) {
    const QColor wanted = QColor::fromRgba(item->data(kEntryColourRole).toUInt());
    item->setForeground(shell::ReadableColour(wanted, text, ground));
  }
}

bool Usable(const core::DeviceChoice& device) {
  return device.ready() || (device.fastboot && device.state == kFastbootState);
}

}  // namespace

DeviceListController::DeviceListController(core::Globals& globals, core::UserInteraction& ui,
                                           core::CommandRunner& runner, DevicePageControls controls,
                                           DevicePageHooks hooks, QObject* parent)
    : QObject(parent),
      globals_(globals),
      ui_(ui),
      runner_(runner),
      controls_(controls),
      hooks_(std::move(hooks)) {
  if (controls_.list != nullptr) {
    // Every click chooses, even on the entry already selected; Enter does the same from the keyboard.
    auto choose = [this](QListWidgetItem* item) {
      if (!filling_ && item != nullptr) SelectDevice(controls_.list->row(item));
    };
    connect(controls_.list, &QListWidget::itemClicked, this, choose);
    connect(controls_.list, &QListWidget::itemActivated, this, choose);
    connect(controls_.list, &QListWidget::itemDoubleClicked, this, &DeviceListController::OnDoubleClicked);
    controls_.list->installEventFilter(this);
  }
  if (controls_.device_combo != nullptr) {
    connect(controls_.device_combo, &QComboBox::activated, this, &DeviceListController::OnComboChosen);
  }
  // adb tells no watcher when a network device goes offline; the runs that meet it are told instead.
  run_end_observer_ =
      runner_.AddRunEndObserver([this](const core::Command& command, const core::CommandResult& result) {
        if (const auto device = core::UnreachableDeviceOf(command, result)) {
          QMetaObject::invokeMethod(
              this, [this, device = *device] { OnUnreachable(device); }, Qt::QueuedConnection);
        }
      });
}

DeviceListController::~DeviceListController() { Shutdown(); }

void DeviceListController::Shutdown() {
  if (run_end_observer_ != 0) runner_.RemoveRunEndObserver(std::exchange(run_end_observer_, 0));
  StopDeviceWatcher();
  watcher_.Shutdown();
  workers_.Shutdown();
}

DeviceTools DeviceListController::Tools() const { return DeviceTools{globals_.ToolDir, &runner_}; }

void DeviceListController::Post(std::function<void()> fn) {
  if (QThread::currentThread() == thread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
  }
}

void DeviceListController::StartWorker(std::function<void()> work) {
  // The work posts its own results; the job's token is not watched (the close ends its runs).
  workers_.Run(
      [work = std::move(work)](const core::RunControl&) {
        work();
        return true;
      },
      [](bool) {});
}

bool DeviceListController::RefreshDeviceList() {
  if (QThread::currentThread() == thread()) {
    RefreshDeviceListAsync();
    return true;
  }
  if (globals_.DeviceRefreshBusy.exchange(true)) return false;
  Post([this] {
    filling_ = true;
    if (controls_.list != nullptr) controls_.list->clear();
    filling_ = false;
    if (controls_.current_device != nullptr) controls_.current_device->setText("正在刷新设备列表");
  });
  for (;;) {
    rerun_requested_ = false;
    // Every device is shown at once and each entry completed as its probe answers. The current device is
    // decided where it is shown, so a choice the user makes meanwhile is not undone.
    BuildDeviceList(Tools(), globals_.VerifyDevice,
                    {[this](const DeviceList& listed) { Post([this, listed] { ShowList(listed); }); },
                     [this](size_t index, const DeviceEntry& entry) {
                       Post([this, index, entry] { ShowEntry(index, entry); });
                     }});
    globals_.DeviceRefreshBusy = false;
    Post([this] { emit Refreshed(); });
    // A device change seen meanwhile would otherwise be lost until the next one.
    if (!rerun_requested_ || globals_.DeviceRefreshBusy.exchange(true)) return true;
  }
}

void DeviceListController::RefreshDeviceListAsync() {
  StartWorker([this] { RefreshDeviceList(); });
}

void DeviceListController::ShowList(const DeviceList& list) {
  filling_ = true;
  const core::DeviceChoice old = globals_.Current.Get();
  const ChoiceAfterRefresh after = ChooseAfterRefresh(old, chosen_, list.entries);
  const int row = EntryIndexOf(after.device, list.entries);
  if (controls_.list != nullptr) {
    controls_.list->clear();
    for (const DeviceEntry& entry : list.entries) {
      auto* item = new QListWidgetItem(controls_.list);
      SetItem(item, entry);
      SetDeviceData(entry.device, [item](int role, const QVariant& value) { item->setData(role, value); });
    }
    controls_.list->setCurrentRow(row);
    ShowColours(*controls_.list);
  }
  const bool lost = LeavesNoDevice(after.change);
  const std::string model = row >= 0 ? list.entries[static_cast<size_t>(row)].model : std::string();
  SetCurrent(after.device, lost ? CaptionsAfterLoss(after.change) : CaptionsFor(after.device, model));
  FillCombo(list.adb_devices);
  filling_ = false;
  if (!startup_notice_removed_) {
    startup_notice_removed_ = true;
    ui_.RemoveTrayNotice();
  }
  // Told once: the next refresh starts with no current device and has nothing to lose.
  if (const std::string notice = LossNotice(old, after, list.entries); !notice.empty()) {
    ui_.ShowTrayNotice({"提示", notice, {}, core::NoticeKind::kWarning, kNoticeSeconds});
  }
  if (const std::string notice = BackNotice(after); !notice.empty()) {
    ui_.ShowTrayNotice({"提示", notice, {}, core::NoticeKind::kInformation, kNoticeSeconds});
  }
}

void DeviceListController::SetItem(QListWidgetItem* item, const DeviceEntry& entry) {
  item->setIcon(EntryIcon(entry.kind));
  item->setText(Q(entry.text));
  item->setData(kEntryKindRole, static_cast<int>(entry.kind));
  item->setData(kEntryModelRole, Q(entry.model));
  if (entry.colour != kDefaultColour) {
    item->setData(kEntryColourRole, entry.colour);
    item->setForeground(QColor::fromRgba(entry.colour));  // until the list's ground is known
  } else {
    item->setData(kEntryColourRole, QVariant());
    item->setData(Qt::ForegroundRole, QVariant());  // the list's own colour
  }
}

bool DeviceListController::eventFilter(QObject* watched, QEvent* event) {
  // A new theme repaints the list's ground: the state colours follow it.
  if (watched == controls_.list &&
      (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !recolour_queued_) {
    // Once the new look has settled: the list is drawn to see its ground.
    recolour_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          recolour_queued_ = false;
          if (controls_.list != nullptr) ShowColours(*controls_.list);
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void DeviceListController::ShowEntry(size_t index, const DeviceEntry& entry) {
  if (controls_.list == nullptr) return;
  QListWidgetItem* item = controls_.list->item(static_cast<int>(index));
  if (item == nullptr) return;
  // Only the entry this probe was started for: the list may have been rebuilt since.
  if (DeviceData([item](int role) { return item->data(role); }) != entry.device) return;
  SetItem(item, entry);
  if (entry.colour != kDefaultColour) ShowColours(*controls_.list);
  if (globals_.Current.Get() == entry.device) {
    const DeviceCaptions captions = CaptionsFor(entry.device, entry.model);
    if (controls_.current_device != nullptr) controls_.current_device->setText(Q(captions.device));
    if (controls_.tools_title != nullptr) controls_.tools_title->setText(Q(captions.tools));
  }
}

void DeviceListController::FillCombo(const std::vector<core::ListedDevice>& devices) {
  if (controls_.device_combo == nullptr) return;
  const bool was_filling = filling_;
  filling_ = true;
  QComboBox* combo = controls_.device_combo;
  combo->clear();
  const core::DeviceChoice current = globals_.Current.Get();
  int current_index = -1;
  for (const core::ListedDevice& listed : devices) {
    const int index = combo->count();
    // A tab is drawn as a wide gap that the list's width does not allow for: the state was cut off.
    combo->addItem(Q(ComboText(listed)).replace(QLatin1Char('\t'), QStringLiteral("  ")));
    const core::DeviceChoice device{listed.serial, ShownState(listed.state), false};
    SetDeviceData(
        device, [combo, index](int role, const QVariant& value) { combo->setItemData(index, value, role); });
    const std::string why =
        device.ready() ? std::string() : "（" + LookOfState(device.state).short_hint + "）";
    combo->setItemData(index, Q(device.serial + "  " + device.state + why), Qt::ToolTipRole);
    if (!current.fastboot && device.serial == current.serial) current_index = index;
  }
  combo->setCurrentIndex(current_index);
  filling_ = was_filling;
}

void DeviceListController::SetCurrent(const core::DeviceChoice& device, const DeviceCaptions& captions) {
  globals_.Current.Set(device);
  // The old halves, still read by pages that have not moved to Current: the bare serial only.
  if (controls_.current_device != nullptr) controls_.current_device->setText(Q(captions.device));
  if (controls_.tools_title != nullptr) controls_.tools_title->setText(Q(captions.tools));
}

bool DeviceListController::RequireDevice() { return Require(DeviceNeed::kAdb); }

bool DeviceListController::RequireFastbootDevice() { return Require(DeviceNeed::kFastboot); }

bool DeviceListController::Require(DeviceNeed need) {
  const GuardVerdict verdict = CheckDevice(globals_.Current.Get(), need);
  if (verdict.ok) return true;
  ui_.MessageBox(verdict.message, "提示", core::mb::kIconInformation | core::mb::kForeground);
  Post([this] {
    if (hooks_.show_devices_page) hooks_.show_devices_page();
  });
  return false;
}

void DeviceListController::FillDeviceCombo() {
  StartWorker([this] {
    const std::vector<core::ListedDevice> devices = ListAdbDevices(Tools());
    Post([this, devices] {
      FillCombo(devices);
      emit ComboFilled();
    });
  });
}

void DeviceListController::Choose(const core::DeviceChoice& device, const std::string& model) {
  if (Usable(device)) {
    chosen_ = device;
    SetCurrent(device, CaptionsFor(device, model));
    return;
  }
  const StateLook look = LookOfState(device.state);
  ui_.ShowTrayNotice({"提示",
                      "设备 " + device.serial + " 暂时无法使用（" + look.short_hint + "）",
                      {},
                      core::NoticeKind::kWarning,
                      kNoticeSeconds});
}

void DeviceListController::SelectDevice(int index) {
  if (controls_.list == nullptr || controls_.list->item(index) == nullptr) return;
  const QListWidgetItem* item = controls_.list->item(index);
  const core::DeviceChoice device = DeviceData([item](int role) { return item->data(role); });
  if (!device.serial.empty()) Choose(device, item->data(kEntryModelRole).toString().toStdString());
  // An entry not taken does not stay highlighted as if it were the current device.
  if (globals_.Current.Get() != device) HighlightCurrent();
  if (hooks_.load_device_info) hooks_.load_device_info();
}

void DeviceListController::HighlightCurrent() {
  const core::DeviceChoice current = globals_.Current.Get();
  int row = -1;
  for (int i = 0; !current.serial.empty() && i < controls_.list->count(); ++i) {
    const QListWidgetItem* item = controls_.list->item(i);
    const core::DeviceChoice entry = DeviceData([item](int role) { return item->data(role); });
    if (entry.serial == current.serial && entry.fastboot == current.fastboot) row = i;
  }
  filling_ = true;
  controls_.list->setCurrentRow(row);
  if (row < 0) controls_.list->clearSelection();
  filling_ = false;
}

void DeviceListController::OnDoubleClicked(QListWidgetItem*) {
  if (hooks_.load_device_info) hooks_.load_device_info();
  if (hooks_.show_tools_page) hooks_.show_tools_page();
  if (controls_.tools_title != nullptr) {
    controls_.tools_title->setText(Q(CaptionsFor(globals_.Current.Get(), {}).tools));
  }
}

void DeviceListController::OnComboChosen(int index) {
  QComboBox* combo = controls_.device_combo;
  if (filling_ || combo == nullptr || index < 0) return;
  core::DeviceChoice device = DeviceData([combo, index](int role) { return combo->itemData(index, role); });
  // A serial typed into the combo counts only as the listed device it names.
  const std::string serial =
      device.serial.empty() ? combo->itemText(index).trimmed().toStdString() : device.serial;
  std::string model;
  bool listed = false;
  for (int row = 0; controls_.list != nullptr && row < controls_.list->count(); ++row) {
    const QListWidgetItem* item = controls_.list->item(row);
    const core::DeviceChoice entry = DeviceData([item](int role) { return item->data(role); });
    if (entry.serial == serial && !entry.fastboot) {
      if (device.serial.empty()) device = entry;
      model = item->data(kEntryModelRole).toString().toStdString();
      listed = true;
    }
  }
  // An editable combo reports one Return twice; choosing the device that is current changes nothing.
  if (!device.serial.empty() && device == globals_.Current.Get()) return;
  if (device.serial.empty()) {
    if (!serial.empty() && !listed) {
      ui_.ShowTrayNotice({"提示",
                          "设备 " + serial + " 不在设备列表中，请先刷新设备列表。",
                          {},
                          core::NoticeKind::kWarning,
                          kNoticeSeconds});
    }
  } else {
    Choose(device, model);
  }
  const core::DeviceChoice current = globals_.Current.Get();
  if (device.serial.empty() || current != device) {
    // Not taken: the combo goes back to showing the current device.
    filling_ = true;
    combo->setCurrentIndex(combo->findData(Q(current.serial), kEntrySerialRole));
    filling_ = false;
    return;
  }
  if (hooks_.load_device_info) hooks_.load_device_info();
}

void DeviceListController::StartDeviceWatcher() {
  if (watcher_started_) return;
  watcher_started_ = true;
  // Until StopDeviceWatcher: it restarts adb's tracking whenever it ends.
  watcher_.Run(
      [this](const core::RunControl&) {
        WatchDevices();
        return true;
      },
      [](bool) {});
}

void DeviceListController::RequestRefresh() {
  // Asked before trying, so a refresh that is just ending still sees it.
  rerun_requested_ = true;
  if (!globals_.DeviceRefreshBusy) RefreshDeviceListAsync();
}

void DeviceListController::WatchDevices() {
  // Kept across restarts: the first listing of a new server is compared with what the old one said last.
  DeviceSetChanges changes;
  auto pause = kWatcherFirstPause;
  for (;;) {
    TrackDevicesReader reader;
    const auto observer = [&](std::string_view chunk) {
      const size_t out_of_step = reader.skipped_after_first_frame();
      bool changed = false;
      for (const std::string& listing : reader.Feed(chunk)) changed = changes.Take(listing) || changed;
      // Text between frames: the stream is out of step, so the list is read again rather than trusted.
      if (reader.skipped_after_first_frame() > out_of_step) changed = true;
      if (changed) {
        Post([this] { emit DeviceSetChanged(); });
        RequestRefresh();
      }
      return false;
    };
    const auto started = std::chrono::steady_clock::now();
    watcher_process_.Run(core::AdbTrackDevices(globals_.ToolDir), observer);
    if (watcher_process_.stopped()) return;
    // adb's server ended (killed, or another client won the race to start it): the next one may list
    // other devices.
    changes.Break();
    if (std::chrono::steady_clock::now() - started >= kWatcherSteadyRun) pause = kWatcherFirstPause;
    if (watcher_process_.WaitForStop(pause)) return;
    pause = std::min(pause * 2, kWatcherLongestPause);
  }
}

void DeviceListController::StopDeviceWatcher() { watcher_process_.Stop(); }

void DeviceListController::ApplicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive) {
    away_ = true;
  } else if (std::exchange(away_, false)) {
    RequestRefresh();
  }
}

void DeviceListController::OnUnreachable(const core::UnreachableDevice& device) {
  const core::DeviceChoice old = globals_.Current.Get();
  // An answer about a device that is no longer current (a later refresh or choice) changes nothing.
  if (old.fastboot || old.serial != device.serial) return;
  // Dropped as a refresh drops a device it finds offline or gone, told once; the refresh that follows
  // lists what adb now says of it.
  const bool offline = device.why == core::Unreachable::kOffline;
  const ChoiceAfterRefresh after{{}, offline ? ChoiceChange::kStateChanged : ChoiceChange::kGone};
  filling_ = true;
  if (controls_.list != nullptr) controls_.list->setCurrentRow(-1);
  if (controls_.device_combo != nullptr) controls_.device_combo->setCurrentIndex(-1);
  filling_ = false;
  SetCurrent({}, CaptionsAfterLoss(after.change));
  const std::string notice = offline
                                 ? "设备 " + device.serial + " 已离线：" + LookOfState("offline").short_hint +
                                       "。当前没有选中的设备，请在设备列表中重新选择。"
                                 : LossNotice(old, after, {});
  ui_.ShowTrayNotice({"提示", notice, {}, core::NoticeKind::kWarning, kNoticeSeconds});
  RequestRefresh();
}

QIcon DeviceListController::EntryIcon(EntryKind kind) { return QIcon(DrawDeviceIcon(kind)); }

}  // namespace bw::device::ui
