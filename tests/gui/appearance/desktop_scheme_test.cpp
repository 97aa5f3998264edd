// The automatic theme follows a colour-scheme change of the desktop while the program runs: the settings
// portal's SettingChanged, sent on a private session bus of the test's own.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <string>

#include "appearance/ui/desktop.h"
#include "core/settings.h"
#include "fixtures/gui/window_harness.h"

namespace {

// Upper bound in milliseconds for every wait here: the daemon's start, its address line, its
// shutdown, and each polled comparison of the window's reaction.
constexpr int kWaitMs = 30000;

// A session bus for this test alone, ended with the test.
struct PrivateBus {
  // The dbus-daemon child process; it lives as long as this struct, so the bus stays up for every
  // slot of the test object.
  QProcess daemon;
  // Bus address printed by the daemon, trimmed; it stays empty if the daemon did not start or
  // printed no line within the wait, which initTestCase turns into a failure.
  QString address;

  // Starts a session-type daemon in the foreground; --print-address=1 makes it write its address
  // to stdout, and the first line read there becomes address.
  PrivateBus() {
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(kWaitMs)) return;
    // Loops until a whole line is buffered; it also stops when waitForReadyRead times out or the
    // process ends, and readLine then returns whatever is there, possibly nothing.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(kWaitMs)) {
    }
    address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  // Asks the daemon to end, kills it if it is still running after the wait, then waits again so
  // the process is gone before QProcess is destroyed.
  ~PrivateBus() {
    daemon.terminate();
    if (!daemon.waitForFinished(kWaitMs)) daemon.kill();
    daemon.waitForFinished(kWaitMs);
  }
};

// What the portal sends when the user changes the desktop's scheme (1 dark, 2 light).
void SendSchemeChange(const QString& address, const QString& name_space, const QString& key, unsigned value) {
  // connectToBus reuses an existing connection of the same name, so repeated calls share the one
  // connection named "bw-test-portal" on the private bus.
  QDBusConnection portal = QDBusConnection::connectToBus(address, QStringLiteral("bw-test-portal"));
  // No destination is set, so the signal is broadcast on the bus, with the path, interface and
  // member of the desktop portal's Settings signal.
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                   QStringLiteral("org.freedesktop.portal.Settings"),
                                                   QStringLiteral("SettingChanged"));
  // Arguments in the portal's order: namespace, key, then the value wrapped in a D-Bus variant, as
  // the portal itself sends it.
  signal << name_space << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
  // QVERIFY inside a void helper returns only from this helper on failure; the failure is recorded
  // and the calling test goes on.
  QVERIFY(portal.send(signal));
}

// Sets the application palette's Window colour to a dark or a light grey; the test relies on this
// palette to give the light-desktop theme at start.
void SetDesktop(bool dark) {
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x24) : QColor(0xf2, 0xf2, 0xf2));
  QApplication::setPalette(palette);
}

}  // namespace

// bus_ is a member, so the private daemon starts when QTEST_MAIN constructs this object, before
// any slot runs, and ends when the object is destroyed.
class DesktopSchemeTest : public QObject {
  Q_OBJECT

 private slots:
  // Fails the whole run if no address was read; otherwise every later use of the session bus in
  // this process, by the window or by the probe, goes to the private daemon.
  void initTestCase() {
    QVERIFY2(!bus_.address.isEmpty(), "dbus-daemon gave no address");
    // Before the first use of the session bus in this process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address.toUtf8());
  }

  // ColourSchemeFromSetting accepts 1 and 2 as a plain unsigned or wrapped in a QDBusVariant, but
  // only for org.freedesktop.appearance and color-scheme; 7, another key or another namespace give
  // nullopt.
  void TheSettingIsReadFromThePortalsSignal() {
    using bw::appearance::ui::ColourSchemeFromSetting;
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString scheme = QStringLiteral("color-scheme");
    QCOMPARE(ColourSchemeFromSetting(appearance, scheme, QVariant(1u)), std::optional<unsigned>(1));
    QCOMPARE(ColourSchemeFromSetting(appearance, scheme, QVariant::fromValue(QDBusVariant(QVariant(2u)))),
             std::optional<unsigned>(2));
    QCOMPARE(ColourSchemeFromSetting(appearance, scheme, QVariant(7u)), std::nullopt);
    QCOMPARE(ColourSchemeFromSetting(appearance, QStringLiteral("accent-color"), QVariant(1u)), std::nullopt);
    QCOMPARE(ColourSchemeFromSetting(QStringLiteral("org.gnome.desktop.interface"), scheme, QVariant(1u)),
             std::nullopt);
  }

  void TheAutomaticThemeFollowsAChangeAndAChosenOneStays() {
    SetDesktop(false);
    bw::testing::WindowHarness h;
    // "Theme=" with nothing after the sign is the automatic setting.
    h.PresetOption(bw::core::kThemeLine, "Theme=");
    h.Start(false);
    auto* combo = h.Get<QComboBox>("组合框_自定义主题");
    const auto sheet = [&h] { return h.Get<QWidget>("主窗口")->styleSheet(); };
    const auto look = [&h](const char* name) { return h.Get<QWidget>(name)->property("skin").toString(); };
    QCOMPARE(h.globals.ThemeName, std::string("BLUE"));  // a light desktop at start
    QCOMPARE(sheet(), look("渐变皮肤_不透明晚霞"));

    // Another setting of the same portal changes nothing.
    SendSchemeChange(bus_.address, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                     1);
    // Scheme 1 (dark) is applied asynchronously, so ThemeName is polled until it reads BLACK or
    // the wait ends.
    SendSchemeChange(bus_.address, QStringLiteral("org.freedesktop.appearance"),
                     QStringLiteral("color-scheme"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(h.globals.ThemeName, std::string("BLACK"), kWaitMs);
    QCOMPARE(sheet(), look("不透明皮肤_正常"));
    QCOMPARE(combo->currentText(), QString::fromUtf8("默认经典黑"));
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme="));  // still automatic

    SendSchemeChange(bus_.address, QStringLiteral("org.freedesktop.appearance"),
                     QStringLiteral("color-scheme"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(h.globals.ThemeName, std::string("BLUE"), kWaitMs);
    QCOMPARE(sheet(), look("渐变皮肤_不透明晚霞"));

    // A theme the user chose stays whatever the desktop does.
    h.Get<QAbstractButton>("滑动按钮_设置_自动主题")->click();
    // Turning automatic off writes Theme=BLACK, and the checks below expect BLACK to remain in use
    // from here on.
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme=BLACK"));
    // A second watcher gives the test a moment after the signal was delivered, since a theme that
    // does not change cannot be polled for.
    bw::appearance::ui::DesktopSchemeWatcher probe;
    QVERIFY(probe.Watch(QDBusConnection::sessionBus()));
    QSignalSpy heard(&probe, &bw::appearance::ui::DesktopSchemeWatcher::SchemeChanged);
    SendSchemeChange(bus_.address, QStringLiteral("org.freedesktop.appearance"),
                     QStringLiteral("color-scheme"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 1, kWaitMs);  // the window has heard it too by now
    // The signal's first argument is false for scheme 2, the light one.
    QCOMPARE(heard.first().first().toBool(), false);
    // With automatic off the window keeps BLACK although the desktop has turned light.
    QCOMPARE(h.globals.ThemeName, std::string("BLACK"));
    QCOMPARE(sheet(), look("不透明皮肤_正常"));
  }

 private:
  // Constructed with the test object, so the daemon is up before initTestCase and runs for all
  // slots.
  PrivateBus bus_;
};

// QTEST_MAIN creates the QApplication before the test object, so the QProcess in bus_ has an
// application when it starts.
QTEST_MAIN(DesktopSchemeTest)
#include "desktop_scheme_test.moc"
