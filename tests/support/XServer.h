// A private X server for the tests that need a real display: Xvfb picks a
// free display itself (-displayfd) and tells its number.
#pragma once
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace brenko::test {

// Starts Xvfb in `server` with the extra arguments (screen size, dpi,
// extensions); the display (":N"), or empty when it did not come up.
inline QString StartXvfb(QProcess& server, const QString& xvfb, const QStringList& extra = {}) {
    server.start(xvfb, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp")} +
                           extra);
    if (!server.waitForStarted(5000)) return QString();
    QElapsedTimer t;
    t.start();
    while (!server.canReadLine() && t.elapsed() < 10000) server.waitForReadyRead(200);
    const QByteArray number = server.readLine().trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

}  // namespace brenko::test
