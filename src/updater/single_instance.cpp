#include "updater/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vornix {
namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {
  folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder_.isEmpty()) folder_ = QDir::tempPath();
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);  // closing the descriptor releases the flock
}

bool SingleInstance::acquire() {
  if (lockFd_ >= 0) return true;
  const QByteArray path = QFile::encodeName(lockPath());
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // without a lock file the updater still does its work, unguarded
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  // Holding the lock, a socket left by a copy that died is stale and may go.
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(serverPath());
  if (server_->listen(serverPath())) connect(server_, &QLocalServer::newConnection, this, &SingleInstance::hear);
  return true;
}

bool SingleInstance::askToRaise(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverPath());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRaiseRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

void SingleInstance::hear() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Only the one request is understood; anything else is dropped with the connection.
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kRaiseRequest) Q_EMIT raiseRequested();
      socket->disconnectFromServer();
    });
  }
}

}  // namespace vornix
