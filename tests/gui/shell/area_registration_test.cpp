// Areas plug into the shell through their registration alone: a dummy area's page and tools tab appear,
// navigation follows the registered back table, a missing service or a doubly registered page is refused,
// and the close sequence ends the program even while a tool that ignores SIGTERM hangs.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <stdexcept>

#include "fixtures/gui/window_harness.h"
#include "settings/ui/settings_area.h"
#include "shell/main_window_widgets.h"

using bw::testing::Args;
using bw::testing::WindowHarness;
namespace shell = bw::shell;

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

constexpr int kDummyTab = 4;

// What a new area looks like: one page (back to the tools page) and one tools tab whose button opens it.
struct DummyArea {
  int slide_ins = 0;

  shell::AreaRegistration Registration() {
    return [this](shell::Frame& frame, const shell::AreaContext&, shell::AreaRegistry& registry) {
      registry.AddToolsTab({kDummyTab, "试验",
                            [&frame](QWidget* tab) {
                              auto* open =
                                  shell::PlaceButton(tab, "按钮_试验", U("打开"), QRect(24, 60, 100, 30));
                              QObject::connect(open, &QPushButton::clicked, tab,
                                               [&frame] { frame.OpenPage(shell::kExtensionStorePage); });
                            },
                            "试验"});
      shell::PageSpec page;
      page.id = shell::kExtensionStorePage;
      page.back_target = shell::kToolsPage;
      page.slide_in = [this, &frame] {
        ++slide_ins;
        frame.SelectPage(shell::kExtensionStorePage);
      };
      page.build = [](QWidget* widget) {
        shell::PlaceLabel(widget, "标签_试验页", U("试验页"), QRect(48, 40, 300, 40));
      };
      registry.AddPage(std::move(page));
    };
  }
};

bool Called(const bw::testing::FakeToolFolder& tools, const Args& args) {
  for (const Args& call : tools.CallsOf("adb")) {
    if (call == args) return true;
  }
  return false;
}

}  // namespace

class AreaRegistrationTest : public QObject {
  Q_OBJECT

 private slots:
  void DummyAreaPageAndTabNavigateThroughTheBackTable() {
    DummyArea area;
    WindowHarness h;
    h.areas = {area.Registration()};
    h.Start(false);
    auto* tab = h.window->ToolsTab(kDummyTab);
    QCOMPARE(tab->windowTitle(), U("试验"));
    QCOMPARE(tab->findChild<QLabel*>(U("标签_工具页标题"))->text(), U("试验"));
    QVERIFY(h.window->Control<QLabel>("标签_试验页") != nullptr);

    // The tools list holds the entries the areas registered, and an entry leads to its own tab.
    h.window->SelectPage(shell::kToolsPage);
    QCOMPARE(h.Get<QListWidget>("工具选择")->count(), 1);
    QCOMPARE(h.Get<QListWidget>("工具选择")->item(0)->text(), U("试验"));
    h.ClickItem("工具选择", 0);
    QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), kDummyTab);
    QTest::mouseClick(h.Get<QPushButton>("按钮_试验"), Qt::LeftButton);
    QCOMPARE(area.slide_ins, 1);
    QCOMPARE(h.window->CurrentPage(), int{shell::kExtensionStorePage});
    QTRY_VERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
    QTest::mouseClick(h.Get<QPushButton>("按钮_返回按钮"), Qt::LeftButton);
    QCOMPARE(h.window->CurrentPage(), int{shell::kToolsPage});
    // An unregistered page goes home.
    QTest::mouseClick(h.Get<QPushButton>("按钮_返回按钮"), Qt::LeftButton);
    QCOMPARE(h.window->CurrentPage(), int{shell::kHomePage});
  }

  // Rows other areas give the settings page land in their section below its own rows, ordered by their
  // declared order; start-up hooks run by stage. Neither depends on the order the areas were registered in.
  void SettingsRowsAndStartHooksFollowTheirDeclaredOrder() {
    std::vector<std::string> ran;
    auto late = [&ran](shell::Frame&, const shell::AreaContext&, shell::AreaRegistry& registry) {
      registry.AddSettingsRow({shell::SettingsSection::kTools, 2, 40, [](QWidget* section, int top) {
                                 shell::PlaceButton(section, "按钮_第二行", U("二"), QRect(24, top, 100, 30));
                               }});
      registry.OnCreated(shell::StartStage::kPages, [&ran](bool) { ran.push_back("pages"); });
      registry.OnCreated(shell::StartStage::kGate, [&ran](bool) { ran.push_back("gate"); });
    };
    auto early = [&ran](shell::Frame&, const shell::AreaContext& context, shell::AreaRegistry& registry) {
      registry.AddSettingsRow({shell::SettingsSection::kTools, 1, 40, [](QWidget* section, int top) {
                                 shell::PlaceButton(section, "按钮_第一行", U("一"), QRect(24, top, 100, 30));
                               }});
      // Reads what the settings area (registered after this one) put into the globals at the first stage.
      registry.OnCreated(shell::StartStage::kLook, [&ran, &context](bool) {
        ran.push_back(context.globals->OptionLines.empty() ? "settings unread" : "after settings");
      });
    };
    WindowHarness h;
    h.areas = {late, early, bw::settings::ui::RegisterSettingsArea};
    h.Start(false);
    QCOMPARE(ran, (std::vector<std::string>{"after settings", "gate", "pages"}));
    auto* first = h.Get<QPushButton>("按钮_第一行");
    auto* second = h.Get<QPushButton>("按钮_第二行");
    QCOMPARE(first->parentWidget(), h.Get<QWidget>("选择夹_设置_页2"));
    QCOMPARE(second->parentWidget(), h.Get<QWidget>("选择夹_设置_页2"));
    // Below the section's own two switches, and in their declared order.
    QVERIFY(first->y() > h.Get<QWidget>("滑动按钮EX4")->y());
    QCOMPARE(second->y(), first->y() + 40);
  }

  void MissingServiceOrDoublePageIsRefused() {
    WindowHarness h;
    shell::MainWindowServices no_runner = h.Services();
    no_runner.context.runner = nullptr;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, shell::MainWindow window(std::move(no_runner)));

    DummyArea one, two;
    h.areas = {one.Registration(), two.Registration()};
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, shell::MainWindow window(h.Services()));
  }

  // The highlighted item of the tools list still answers when a sub-page of it is showing.
  void ClickOnTheHighlightedToolItemReturnsToItsPage() {
    WindowHarness h;
    h.Start(false);
    h.window->SelectPage(shell::kToolsPage);
    h.ClickItem("工具选择", 1);
    QTest::mouseClick(h.Get<QPushButton>("超级按钮_应用管理按钮1"), Qt::LeftButton);
    QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), 7);
    QCOMPARE(h.Get<QListWidget>("工具选择")->currentRow(), 1);
    h.ClickItem("工具选择", 1);
    QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), 1);
    QTest::mouseClick(h.Get<QPushButton>("超级按钮_后台管理按钮"), Qt::LeftButton);
    QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), 9);
    h.ClickItem("工具选择", 1);
    QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), 1);
  }

  // The tab an area marks for fastboot mode is the one shown, alone and whole, while a fastboot device is
  // current, also when the device changes with the tools page in view; a normal device brings back the list
  // and the tab of its highlighted entry.
  void AFastbootDeviceShowsOnlyTheTabRegisteredForFastbootMode() {
    WindowHarness h;
    h.Start(false);
    h.window->SelectPage(shell::kToolsPage);
    h.ClickItem("工具选择", 4);
    auto* list = h.Get<QListWidget>("工具选择");
    auto* tabs = h.Get<QStackedWidget>("选择夹_工具");
    QCOMPARE(tabs->currentIndex(), 4);
    h.globals.Current.Set({"F1", "fastboot", true});
    QTRY_VERIFY(list->isHidden());
    QCOMPARE(tabs->currentIndex(), int{shell::kFastbootToolsTab});
    // The tab's title, frame and controls all lie inside the stack, and the stack inside the window.
    const QRect stack(tabs->mapTo(h.window.get(), QPoint(0, 0)), tabs->size());
    QVERIFY(h.window->rect().contains(stack));
    for (QWidget* part : tabs->currentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(QRect(QPoint(0, 0), tabs->size()).contains(part->geometry()),
               qPrintable(part->objectName() + " " + QString::number(part->geometry().right())));
    }
    h.globals.Current.Set({"X1", "device", false});
    QTRY_VERIFY(!list->isHidden());
    QCOMPARE(tabs->currentIndex(), 4);
    QCOMPARE(list->currentRow(), 4);
    QCOMPARE(tabs->x(), shell::kToolsTabsLeft);
    // Chosen from its button with a normal device, the fastboot tab stays through a layout.
    h.window->ShowToolsTab(shell::kFastbootToolsTab);
    h.window->LayoutToolsPage();
    QCOMPARE(tabs->currentIndex(), int{shell::kFastbootToolsTab});
  }

  // A tab reached from another tab's button highlights that tab's entry, wherever the list stood.
  void ASubTabHighlightsTheEntryItIsReachedFrom() {
    WindowHarness h;
    h.Start(false);
    h.window->SelectPage(shell::kToolsPage);
    auto* list = h.Get<QListWidget>("工具选择");
    for (const int sub_tab : {7, 9}) {
      h.ClickItem("工具选择", 0);
      QCOMPARE(list->currentRow(), 0);
      h.window->ShowToolsTab(sub_tab);
      QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), sub_tab);
      QCOMPARE(list->currentRow(), 1);
      QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
    }
  }

  // A device refresh hung in "adb devices", a watcher and a foreground server, all ignoring SIGTERM and
  // never ending: the close button still ends the program at once.
  void CloseEndsWithinThreeSecondsWhileAToolIgnoresSigterm() {
    WindowHarness h;
    h.tools.On("adb", {"track-devices"}).IgnoresTerm().Prints("0000").Holds();
    h.tools.On("adb", {"nodaemon", "server"}).IgnoresTerm().Holds();
    h.tools.On("adb", {"devices"}).IgnoresTerm().Holds();
    h.Start();
    QTRY_VERIFY(Called(h.tools, {"devices"}));
    QTRY_VERIFY(Called(h.tools, {"track-devices"}));
    QTRY_VERIFY(Called(h.tools, {"nodaemon", "server"}));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(h.Get<QPushButton>("关闭"), Qt::LeftButton);
    h.window.reset();  // joins every thread the window started
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    QCOMPARE(h.exits, std::vector<int>{0});
    QVERIFY(bw::core::RunsShutDown());
  }
};

QTEST_MAIN(AreaRegistrationTest)
#include "area_registration_test.moc"
