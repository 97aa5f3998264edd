// A second plain start brings the open main window to the front: the socket between the two copies, and
// the program's own options that end before any window opens.
#include "app/single_window.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/program_args.h"
#include "fixtures/temp_dir.h"

namespace {

// Asks from a thread of its own, as a second copy would, while this thread's event loop lets the beacon
// answer.
std::future<bool> AskToRaise(const QString& path) {
  // std::launch::async forces a thread of its own. A deferred call would run inside get() on this
  // thread, whose blocked event loop could then never let the beacon answer.
  return std::async(std::launch::async, [path] { return bw::app::RaiseRunningMainWindow(path, 10000); });
}

// A socket file like the one a copy that was killed leaves behind: bound, then closed, never removed.
bool LeaveStaleSocket(const std::string& path) {
  // Binding creates the socket file and closing the descriptor leaves it, so the path remains with
  // nobody listening.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying one byte short of sun_path keeps the zeroed address null-terminated; a longer path
  // would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound && std::filesystem::exists(path);
}

std::vector<std::string> Contents(const std::string& dir) {
  std::vector<std::string> names;
  // Lists every entry below dir, so any file or folder the program left there makes the comparison
  // with an empty list fail.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) names.push_back(entry.path());
  return names;
}

}  // namespace

class SingleWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ASecondStartIsAnsweredByTheOpenWindowOnly() {
    bw::testing::TempDir runtime(false);
    const QString path = bw::app::MainWindowSocketPath(runtime.path());
    QVERIFY(!path.isEmpty());
    // With no beacon listening on the path yet, asking to raise fails.
    QVERIFY(!bw::app::RaiseRunningMainWindow(path, 1000));  // nobody listens yet

    bw::app::MainWindowBeacon beacon;
    QSignalSpy raised(&beacon, &bw::app::MainWindowBeacon::RaiseRequested);
    QVERIFY(beacon.Listen(path));
    std::future<bool> asked = AskToRaise(path);
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
    // Polling the future with a zero wait keeps the event loop turning between checks; get() runs
    // only once it is ready.
    QTRY_VERIFY_WITH_TIMEOUT(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QVERIFY(asked.get());

    // A window opened beside it (--new-window) does not take the socket over.
    bw::app::MainWindowBeacon second;
    QSignalSpy second_raised(&second, &bw::app::MainWindowBeacon::RaiseRequested);
    // Listen fails while the first beacon holds the path, and the request below must still reach
    // the first beacon only.
    QVERIFY(!second.Listen(path));
    asked = AskToRaise(path);
    // The spy counts from its creation, so 2 means the first beacon took this request as well.
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QVERIFY(asked.get());
    QCOMPARE(second_raised.count(), 0);
  }

  void AStrangerLineRaisesNothing() {
    bw::testing::TempDir runtime(false);
    const QString path = bw::app::MainWindowSocketPath(runtime.path());
    bw::app::MainWindowBeacon beacon;
    QSignalSpy raised(&beacon, &bw::app::MainWindowBeacon::RaiseRequested);
    QVERIFY(beacon.Listen(path));
    QLocalSocket stranger;
    stranger.connectToServer(path);
    QVERIFY(stranger.waitForConnected(5000));
    // A line other than the raise request must make the beacon drop the connection and raise
    // nothing.
    stranger.write("open /etc/passwd\n");
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 20000);
    QCOMPARE(raised.count(), 0);
  }

  void TheSocketOfACopyThatEndedIsTakenOver() {
    bw::testing::TempDir runtime(false);
    const QString path = bw::app::MainWindowSocketPath(runtime.path());
    QVERIFY(LeaveStaleSocket(path.toStdString()));
    // The stale file takes no connections, so raising fails, yet Listen below still takes the path
    // over.
    QVERIFY(!bw::app::RaiseRunningMainWindow(path, 1000));
    bw::app::MainWindowBeacon beacon;
    QSignalSpy raised(&beacon, &bw::app::MainWindowBeacon::RaiseRequested);
    QVERIFY(beacon.Listen(path));
    std::future<bool> asked = AskToRaise(path);
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QVERIFY(asked.get());
  }

  void TheProgramsOwnOptionsAreTakenOutOfTheArguments() {
    struct Case {
      std::vector<std::string> args;
      bool version, help, new_window;
      std::vector<std::string> rest;
    };
    const std::vector<Case> cases = {
        {{}, false, false, false, {}},
        {{"/x/a.apk"}, false, false, false, {"/x/a.apk"}},
        {{"--new-window"}, false, false, true, {}},
        {{"--version"}, true, false, false, {}},
        {{"-h"}, false, true, false, {}},
        {{"--new-window", "a.apk"}, false, false, true, {"a.apk"}},
        {{"--", "--version"}, false, false, false, {"--version"}},  // a file of that name
    };
    // Each case gives the expected flags and leftover arguments. For example, {"--new-window",
    // "a.apk"} gives new_window true and rest {"a.apk"}, while after "--" the word "--version" is
    // kept as a name.
    for (const Case& c : cases) {
      const bw::app::ProgramArgs parsed = bw::app::ParseProgramArgs(c.args);
      QCOMPARE(parsed.version, c.version);
      QCOMPARE(parsed.help, c.help);
      QCOMPARE(parsed.new_window, c.new_window);
      QCOMPARE(parsed.rest, c.rest);
    }
  }

  // Without a display a window could not open: the options must answer before any is tried, and leave no
  // file behind.
  void VersionAndHelpPrintWithoutAWindowOrAFile() {
    // Each option starts the real program with a fresh run directory and home. Afterwards both
    // folders must still be empty.
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
      bw::testing::TempDir run_dir(false);
      bw::testing::TempDir home(false);
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.remove(QStringLiteral("DISPLAY"));
      env.remove(QStringLiteral("WAYLAND_DISPLAY"));
      // Forcing xcb with no display set leaves the program no screen on which a window could open.
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      env.insert(QStringLiteral("BRIDGEWICK_RUN_DIR"), QString::fromStdString(run_dir.path()));
      env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path()));
      // Runtime, data and config folders all sit under home, so anything the program writes there
      // is caught by the check on home.
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(home.path()));
      env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.path() + "/data"));
      env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.path() + "/config"));
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(QStringLiteral(BW_PROGRAM), {option});
      QVERIFY(program.waitForFinished(60000));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 0);
      const QString out = QString::fromUtf8(program.readAllStandardOutput());
      // --version must print a text containing "Bridgewick V", and --help must mention
      // --new-window.
      QVERIFY2(out.contains(option == QStringLiteral("--version") ? QStringLiteral("Bridgewick V")
                                                                  : QStringLiteral("--new-window")),
               qPrintable(out));
      QCOMPARE(Contents(run_dir.path()), std::vector<std::string>{});
      QCOMPARE(Contents(home.path()), std::vector<std::string>{});
    }
  }
};

QTEST_MAIN(SingleWindowTest)
#include "single_window_test.moc"
