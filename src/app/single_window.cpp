#include "app/single_window.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace bw::app {

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kReply[] = "ok\n";
// A request is one short line; anything longer is not one of ours.
constexpr qint64 kLineLimit = 64;

}  // namespace

QString MainWindowSocketPath(const std::string& runtime_folder) {
  if (runtime_folder.empty()) return {};
  return QString::fromStdString(runtime_folder) + QStringLiteral("/main-window");
}

bool RaiseRunningMainWindow(const QString& socket_path, int timeout_ms) {
  if (socket_path.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socket_path);
  if (!socket.waitForConnected(timeout_ms)) return false;
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeout_ms)) return false;
  }
  return socket.readLine(kLineLimit) == kReply;
}

MainWindowBeacon::MainWindowBeacon(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &MainWindowBeacon::Answer);
}

bool MainWindowBeacon::Listen(const QString& socket_path) {
  if (socket_path.isEmpty()) return false;
  // Asked first: with its access option the server replaces whatever socket is at the path, a live one too.
  QLocalSocket probe;
  probe.connectToServer(socket_path);
  if (probe.waitForConnected(1000)) return false;
  // What is left there is the socket file of a copy that ended.
  QLocalServer::removeServer(socket_path);
  return server_->listen(socket_path);
}

void MainWindowBeacon::Answer() {
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      if (!client->canReadLine()) {
        if (client->bytesAvailable() > kLineLimit) client->abort();
        return;
      }
      const bool ours = client->readLine(kLineLimit) == kRequest;
      if (ours) {
        client->write(kReply);
        client->flush();
        emit RaiseRequested();
      }
      client->disconnectFromServer();
    });
  }
}

}  // namespace bw::app
