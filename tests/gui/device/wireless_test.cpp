// The wireless page, the devices page's WSA button and the connection made at start, on the real main window
// (offscreen): the fake tool folder plays adb with the answers real adb gives, the scripted service answers
// for the user.
#include "device/wireless.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/user_interaction.h"
#include "device/ui/wireless_page.h"
#include "fixtures/gui/window_harness.h"

using bw::core::MsgAnswer;
using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;
namespace device = bw::device;

namespace {

constexpr int kWaitMs = 30000;

// Builds the real main window through WindowHarness; by default it also starts it and clears the
// recorded UI calls, so each test sees only the message boxes its own actions cause.
struct Harness : bw::testing::WindowHarness {
  // Passing false leaves the window unbuilt, so a test can preset options first and create or
  // start the window itself, as the two auto-connect tests do.
  explicit Harness(bool start = true) {
    if (start) {
      Start(false);
      ui.ClearCalls();
    }
  }
  // Only the message boxes the scripted service was asked to show, in the order they were asked
  // for.
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  // The connect, pair and tcpip calls (the window's own start-up calls are left out).
  std::vector<Args> Wireless() const {
    // Keeps the connect and pair calls plus tcpip calls, dropping "devices" and any other call the
    // window makes on its own.
    std::vector<Args> ours;
    for (const Args& call : tools.CallsOf("adb")) {
      const bool host = !call.empty() && (call[0] == "connect" || call[0] == "pair");
      // tcpip is aimed at one device, so the verb sits third after "-s" and the serial: {"-s",
      // "X1", "tcpip", "5555"} has call[2] == "tcpip".
      const bool tcpip = call.size() > 2 && call[2] == "tcpip";
      if (host || tcpip) ours.push_back(call);
    }
    return ours;
  }
  // Sets the three fields by object name; an empty port or code stays empty, and the tests show an
  // empty port becoming 5555 and an empty code choosing connect rather than pair.
  void Fill(const char* ip, const char* port, const char* code) {
    Get<QLineEdit>("编辑框_IP地址框")->setText(QString::fromUtf8(ip));
    Get<QLineEdit>("端口号框")->setText(QString::fromUtf8(port));
    Get<QLineEdit>("编辑框_配对码")->setText(QString::fromUtf8(code));
  }
  // Clicks a button and waits until its work is over (it is enabled again).
  bool ClickAndWait(int page, const char* name) {
    window->SelectPage(page);
    auto* button = Get<QPushButton>(name);
    QTest::mouseClick(button, Qt::LeftButton);
    // Returns false if the button is still disabled after kWaitMs. Work rejected or finished
    // before this line leaves it enabled, and the wait then succeeds at once.
    const bool done = QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs);
    // One more pass of the event loop, so events posted with the re-enabling are handled before
    // the caller checks. Boxes may still come later, which is why callers use QTRY_COMPARE.
    QCoreApplication::processEvents();
    return done;
  }
  // What "adb devices" lists once adb has answered the connect.
  void Lists(const std::string& serial, const std::string& state) {
    tools.On("adb", {"devices"}).Prints("List of devices attached\n" + serial + "\t" + state + "\n\n");
  }
  bool Connect(const char* ip, const char* port, const char* code = "") {
    Fill(ip, port, code);
    return ClickAndWait(bw::shell::kWirelessPage, "按钮_尝试无线连接");
  }
};

class WirelessTest : public QObject {
  Q_OBJECT

 private slots:
  void ConnectsWithTheDefaultPortAndSaysSo() {
    Harness h;
    h.tools.On("adb", {"connect", "192.168.1.5:5555"}).Prints("connected to 192.168.1.5:5555\n");
    h.Lists("192.168.1.5:5555", "device");
    QVERIFY(h.Connect("192.168.1.5", ""));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"connect", "192.168.1.5:5555"}}));
    QCOMPARE(h.Boxes()[0].text, std::string(device::kConnectedText));
    QCOMPARE(h.Boxes()[0].title, std::string("提示"));
  }

  void RefusedConnectionGivesTheErrorBox() {
    Harness h;
    // Rule {"connect"} matches any connect whatever its address. The refusal gives one error box,
    // and the exact address with the typed port 40123 is checked below.
    h.tools.On("adb", {"connect"}).Prints("failed to connect to '192.168.1.5:40123': Connection refused\n");
    QVERIFY(h.Connect("192.168.1.5", "40123"));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"connect", "192.168.1.5:40123"}}));
    QCOMPARE(h.Boxes()[0].text, std::string(device::kConnectFailedText));
    QCOMPARE(h.Boxes()[0].title, std::string("错误"));
  }

  void AuthorisationThenSuccessOnRetry() {
    Harness h;
    h.tools.On("adb", {"connect"}).Prints("connected to 192.168.1.5:5555\n");
    // Two rules on connect: going by the expected calls, the Times(1) rule answers the first call,
    // and the general one answers after it is used up.
    h.tools.On("adb", {"connect"}).Prints("failed to authenticate to 192.168.1.5:5555\n").Times(1);
    h.Lists("192.168.1.5:5555", "device");
    // Box 0 asks with OK and Cancel. The OK answer makes the page retry, so there are two connects
    // and box 1 says connected.
    h.ui.AnswerNext(MsgAnswer::kOk);  // the user allowed the computer on the phone: try again
    QVERIFY(h.Connect("192.168.1.5", ""));
    QTRY_COMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Wireless().size(), size_t{2});
    QCOMPARE(h.Boxes()[0].text, std::string(device::kAuthoriseText));
    QCOMPARE(h.Boxes()[0].flags & bw::core::mb::kButtonMask, bw::core::mb::kOkCancel);
    QCOMPARE(h.Boxes()[1].text, std::string(device::kConnectedText));
  }

  // adb 29 answers the retry with "already connected" while the phone still asks: that is no success.
  void AlreadyConnectedButUnauthorizedIsNoSuccess() {
    // Trace: the first connect fails to authenticate and OK retries. The retry prints "already
    // connected", but devices lists "unauthorized", so the page asks again. Cancel stops, leaving
    // two authorise boxes and two connects.
    Harness h;
    h.tools.On("adb", {"connect"}).Prints("already connected to 192.168.1.5:5555\n");
    h.tools.On("adb", {"connect"}).Prints("failed to authenticate to 192.168.1.5:5555\n").Times(1);
    h.Lists("192.168.1.5:5555", "unauthorized");
    h.ui.AnswerNext(MsgAnswer::kOk);
    h.ui.AnswerNext(MsgAnswer::kCancel);  // the phone still asks: the user stops
    QVERIFY(h.Connect("192.168.1.5", ""));
    QTRY_COMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Wireless().size(), size_t{2});
    for (const UiCall& box : h.Boxes()) QCOMPARE(box.text, std::string(device::kAuthoriseText));

    // Allowed on the phone now: the same answer, a usable device, and only now success.
    h.Lists("192.168.1.5:5555", "device");
    // The Times(1) rule is spent, so this connect prints "already connected" at once. Devices now
    // lists "device", which is what turns the same text into the third box, a success.
    QVERIFY(h.Connect("192.168.1.5", ""));
    QTRY_COMPARE(h.Boxes().size(), size_t{3});
    QCOMPARE(h.Boxes()[2].text, std::string(device::kConnectedText));
  }

  // adb prints "connected to", but the devices list shows the serial offline. The page goes by the
  // list: an error box whose text starts with the failed text and names the offline state.
  void ReachedButOfflineIsAFailure() {
    Harness h;
    h.tools.On("adb", {"connect"}).Prints("connected to 192.168.1.5:5555\n");
    h.Lists("192.168.1.5:5555", "offline");
    QVERIFY(h.Connect("192.168.1.5", ""));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].title, std::string("错误"));
    QVERIFY(h.Boxes()[0].text.starts_with(device::kConnectFailedText));
    QVERIFY(h.Boxes()[0].text.find("离线") != std::string::npos);
  }

  void AuthorisationCanBeAbandoned() {
    Harness h;
    h.tools.On("adb", {"connect"}).Prints("failed to authenticate to 192.168.1.5:5555\n");
    h.ui.AnswerNext(MsgAnswer::kOk);
    // Every connect fails authentication. OK retries and Cancel ends it; the button comes back
    // enabled, and PendingAnswers of zero proves both scripted answers were used, so the page
    // asked exactly twice.
    h.ui.AnswerNext(MsgAnswer::kCancel);  // the phone never answers: stop
    QVERIFY(h.Connect("192.168.1.5", ""));
    QTRY_COMPARE(h.Boxes().size(), size_t{2});
    QVERIFY(h.Get<QPushButton>("按钮_尝试无线连接")->isEnabled());
    QCOMPARE(h.Wireless().size(), size_t{2});
    for (const UiCall& box : h.Boxes()) QCOMPARE(box.text, std::string(device::kAuthoriseText));
    QCOMPARE(h.ui.PendingAnswers(), size_t{0});
  }

  void BadInputRunsNothing() {
    struct Case {
      const char *ip, *port, *code;
    };
    // In order, the cases are: all empty; port 65536, one past the top of the range; an IP with
    // shell characters; a five-digit code; and a code with no port.
    for (const Case& c : {Case{"", "", ""}, Case{"192.168.1.5", "65536", ""}, Case{"1.2.3.4; rm", "", ""},
                          Case{"192.168.1.5", "37099", "12345"}, Case{"192.168.1.5", "", "123456"}}) {
      // A fresh window per case keeps the box count at zero. Checks follow the click with no wait,
      // so rejection shows its box before any adb run.
      Harness h;
      h.Fill(c.ip, c.port, c.code);
      h.window->SelectPage(bw::shell::kWirelessPage);
      QTest::mouseClick(h.Get<QPushButton>("按钮_尝试无线连接"), Qt::LeftButton);
      QCOMPARE(h.Boxes().size(), size_t{1});
      QCOMPARE(h.Boxes()[0].title, std::string("错误"));
      QVERIFY(h.Wireless().empty());
    }
  }

  void PairingSuccessEmptiesPortAndCode() {
    Harness h;
    // Pairing is chosen because a port and code are given. On success the port and code are
    // emptied while the IP stays, ready for a connect.
    h.tools.On("adb", {"pair"}).Prints("Successfully paired to 192.168.1.5:37099 [guid=adb-1A2B-x]\n");
    QVERIFY(h.Connect("192.168.1.5", "37099", "123456"));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"pair", "192.168.1.5:37099", "123456"}}));
    QCOMPARE(h.Boxes()[0].text, std::string(device::kPairedText));
    QCOMPARE(h.Get<QLineEdit>("编辑框_IP地址框")->text(), QString("192.168.1.5"));
    QVERIFY(h.Get<QLineEdit>("端口号框")->text().isEmpty());
    QVERIFY(h.Get<QLineEdit>("编辑框_配对码")->text().isEmpty());
  }

  void PairingOnAnAdbWithoutPair() {
    Harness h;
    // adb writes this to stderr. The page still recognises the unknown command and keeps the port
    // for another try.
    h.tools.On("adb", {"pair"}).PrintsToStderr("adb: unknown command pair\n");  // adb 29.0.6-debian
    QVERIFY(h.Connect("192.168.1.5", "37099", "123456"));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].text, std::string(device::kPairUnsupportedText));
    QCOMPARE(h.Get<QLineEdit>("端口号框")->text(), QString("37099"));  // kept for another try
  }

  void PairingFailureQuotesAdb() {
    Harness h;
    h.tools.On("adb", {"pair"}).Prints("Failed: Wrong password or connection was dropped.\n");
    QVERIFY(h.Connect("192.168.1.5", "37099", "123456"));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    // The failure box quotes adb's output verbatim after the fixed text, trailing newline
    // included.
    QCOMPARE(h.Boxes()[0].text,
             std::string(device::kPairFailedText) + "Failed: Wrong password or connection was dropped.\n");
  }

  void AHungPairingEndsAtItsDeadlineAndSaysSo() {
    Harness h;
    // Never answers: only the deadline can end it (a short one here; the page's own is a minute).
    h.tools.On("adb", {"pair"}).Holds();
    auto* page = h.window->findChild<bw::device::ui::WirelessPage*>();
    QVERIFY(page != nullptr);
    // The 300 ms limit replaces the page's deadline on the connector. The rfind(..., 0) == 0 below
    // is a prefix test, and busy() being false shows the connector was released.
    page->connector().SetCallLimit(std::chrono::milliseconds(300));
    QVERIFY(h.Connect("192.168.1.5", "37099", "123456"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QVERIFY2(h.Boxes()[0].text.rfind(device::kPairFailedText, 0) == 0, h.Boxes()[0].text.c_str());
    QVERIFY(!page->connector().busy());
  }

  void TcpipWithoutADeviceIsGuarded() {
    Harness h;
    // No current device is set, so the guard answers the click at once with no page switch or
    // waiting, and no tcpip call runs.
    QTest::mouseClick(h.Get<QPushButton>("超级按钮_开启无线调试"), Qt::LeftButton);
    QCOMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].text, std::string("请先连接一台设备！"));
    QVERIFY(h.Wireless().empty());
  }

  void TcpipNamesTheCurrentSerial() {
    Harness h;
    // Serial X1 in state device becomes current; its serial goes after -s, and 5555 is the port
    // passed to tcpip.
    h.globals.Current.Set({"X1", "device", false});
    h.tools.On("adb", {"-s", "X1", "tcpip", "5555"}).Prints("restarting in TCP mode port: 5555\n");
    QVERIFY(h.ClickAndWait(bw::shell::kWirelessPage, "超级按钮_开启无线调试"));
    QTRY_COMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"-s", "X1", "tcpip", "5555"}}));
    QCOMPARE(h.Boxes()[0].text, std::string(device::kTcpipText));
  }

  void WsaButtonConnectsTheEmulatorAfterItsMessage() {
    Harness h;
    h.tools.On("adb", {"connect", "127.0.0.1:5555"}).Prints("connected to 127.0.0.1:5555\n");
    h.Lists("127.0.0.1:5555", "device");
    QVERIFY(h.ClickAndWait(bw::shell::kDevicesPage, "一键连接WSA"));
    QTRY_COMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Boxes()[0].text, std::string(device::kNoWsaText));
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"connect", "127.0.0.1:5555"}}));
    QCOMPARE(h.Boxes()[1].text, std::string(device::kConnectedText));
  }

  void ConnectingKeepsTheWindowAliveAndCanBeCancelled() {
    Harness h;
    h.tools.On("adb", {"connect"}).Holds();
    h.Fill("192.168.1.5", "", "");
    h.window->SelectPage(bw::shell::kWirelessPage);
    auto* button = h.Get<QPushButton>("按钮_尝试无线连接");
    QTest::mouseClick(button, Qt::LeftButton);
    // The held connect has started once it is recorded. The button stays disabled meanwhile, and
    // the window's cancel button must be visible.
    QTRY_COMPARE(h.Wireless().size(), size_t{1});
    QVERIFY(!button->isEnabled());
    auto* cancel = h.window->findChild<QPushButton*>(QString::fromUtf8("按钮_进度_取消"));
    QVERIFY(cancel != nullptr && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling releases the held call; the button's return is the sign that the run is over.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWaitMs);
    QVERIFY(h.Boxes().empty());  // a cancelled run tells nothing
  }

  void AutoConnectWaitsForTheShownWindow() {
    Harness h(false);
    // Preset before the window exists, so creation reads it.
    h.PresetOption(bw::core::kAutoConnectLine, "AutoConnect=192.168.1.9:40000");
    h.tools.On("adb", {"connect", "192.168.1.9:40000"}).Prints("connected to 192.168.1.9:40000\n");
    h.Lists("192.168.1.9:40000", "device");
    h.window = std::make_unique<bw::shell::MainWindow>(h.Services());
    h.window->Create(false);
    QCoreApplication::processEvents();
    // Two rounds of events after Create without show, and still no connect: the start-up
    // connection waits for show().
    QCoreApplication::processEvents();
    QVERIFY(h.Wireless().empty());
    h.window->show();
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"connect", "192.168.1.9:40000"}}));
    QCOMPARE(h.Boxes()[0].text, std::string(device::kConnectedText));
  }

  void AutoConnectWsaTakesTheEmulatorWithoutMessage() {
    Harness h(false);
    // Unlike the WSA button, auto-connect shows no kNoWsaText box, only the connected one. The
    // switch named 滑动按钮EX1 also ends checked.
    h.PresetOption(bw::core::kAutoConnectLine, "AutoConnect=WSA");
    h.tools.On("adb", {"connect", "127.0.0.1:5555"}).Prints("connected to 127.0.0.1:5555\n");
    h.Lists("127.0.0.1:5555", "device");
    h.Start(false);
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Wireless(), (std::vector<Args>{{"connect", "127.0.0.1:5555"}}));
    QCOMPARE(h.Boxes()[0].text, std::string(device::kConnectedText));
    QVERIFY(h.Get<QAbstractButton>("滑动按钮EX1")->isChecked());
  }
};

}  // namespace

// Builds the application and runs each private slot as a test; the moc include is needed because
// the Q_OBJECT class is defined in this source.
QTEST_MAIN(WirelessTest)
#include "wireless_test.moc"
