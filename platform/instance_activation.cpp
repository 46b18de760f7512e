#include "platform/instance_activation.h"

#include "platform/single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

const QString kSuffix = QStringLiteral(".activate");
// A token is a short text; anything longer is not a request of ours.
constexpr qint64 kMaxRequestBytes = 4096;
constexpr int kRequestWaitMs = 2000;

}  // namespace

ActivationListener::ActivationListener() = default;
ActivationListener::~ActivationListener() = default;

bool ActivationListener::Listen(const QString& name) {
  const QString path = SingleInstanceFilePath(name, kSuffix);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Only the holder of the lock gets here, so whatever lies at the path is a dead copy's.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    server_.reset();
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &ActivationListener::ReadRequest);
  return true;
}

void ActivationListener::ReadRequest() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The request is one line; it is complete when the later start closes its end.
    connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket = QPointer(socket)] {
      if (!socket) return;
      const QByteArray request = socket->read(kMaxRequestBytes);
      if (request.endsWith('\n')) emit ActivationRequested(QString::fromUtf8(request.chopped(1)));
    });
  }
}

bool RequestActivation(const QString& name, const QString& activationToken) {
  const QByteArray path = QFile::encodeName(SingleInstanceFilePath(name, kSuffix));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= qsizetype(sizeof(address.sun_path))) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const timeval wait{kRequestWaitMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  const QByteArray request = activationToken.toUtf8().left(kMaxRequestBytes - 1) + '\n';
  const bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
  close(fd);
  return sent;
}
