// One main window per user: a second plain start asks the open main window to come to the front through a
// local socket in the user's private runtime folder, and ends.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;

namespace bw::app {

// The socket's path in the runtime folder; empty without one.
QString MainWindowSocketPath(const std::string& runtime_folder);

// Asks the main window listening at socket_path to come to the front and waits up to timeout_ms for its
// answer. True when it answered; false when nobody listens there (or it did not answer in time).
bool RaiseRunningMainWindow(const QString& socket_path, int timeout_ms = 3000);

// The open main window's side: answers each request by emitting RaiseRequested.
class MainWindowBeacon : public QObject {
  Q_OBJECT

 public:
  explicit MainWindowBeacon(QObject* parent = nullptr);

  // Listens at socket_path for this user only. A socket left by a copy that ended is replaced; false when a
  // live main window already listens there (or the socket cannot be made).
  bool Listen(const QString& socket_path);

 signals:
  void RaiseRequested();

 private:
  void Answer();
  QLocalServer* server_;
};

}  // namespace bw::app
