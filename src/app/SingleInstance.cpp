#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace kor {

namespace {

constexpr QByteArrayView SHOW_REQUEST = "show\n";
constexpr int CONNECT_ATTEMPTS = 10;
constexpr int CONNECT_WAIT_MS = 200;

}  // namespace

SingleInstance::SingleInstance(const QString& folder)
    : socketPath_(QDir(folder).filePath(NAME)), lock_(socketPath_ + ".lock") {
    // A lock left by a copy that crashed is taken over (its process is gone); age alone never
    // makes a lock stale.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    const QString own = QDir::temp().filePath(QString("kor-gmouse-%1").arg(::getuid()));
    QDir().mkpath(own);
    return own;
}

bool SingleInstance::claim() {
    if (!lock_.tryLock(0)) return false;
    // A socket file left by a copy that crashed is in the way.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath_);
    return true;
}

bool SingleInstance::askFirstToShow() {
    // The first copy may still be starting: it takes the lock before it listens.
    for (int attempt = 0; attempt < CONNECT_ATTEMPTS; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(CONNECT_WAIT_MS)) {
            socket.write(SHOW_REQUEST.data(), SHOW_REQUEST.size());
            const bool sent = socket.waitForBytesWritten(CONNECT_WAIT_MS);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(CONNECT_WAIT_MS);
    }
    return false;
}

void SingleInstance::readRequest() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == SHOW_REQUEST.toByteArray()) {
                emit showRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}

}  // namespace kor
