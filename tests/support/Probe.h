// The probe program (tests/programs/ArgvProbe.cpp) that tests start: what
// it reports about how it was started, and waiting for it.
#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

namespace brenko::test {

inline const QString kProbe = QStringLiteral(BRENKO_PROBE_BIN);

struct ProbeReport {
    bool found = false;
    qint64 pid = 0, sid = 0;
    QString cwd, stdinKind;
    QList<int> fds, ignored, blocked;
    QStringList args;
};

// Each line is a key, a space and a value. fd, ignored, blocked and arg may repeat and collect in
// order, and unknown keys are skipped. found only means the file could be opened.
inline ProbeReport readProbe(const QString& file) {
    ProbeReport r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return r;
    r.found = true;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // section(u' ', 1) keeps everything after the first space, so an argument that contains
        // spaces arrives whole.
        const QString key = line.section(u' ', 0, 0), value = line.section(u' ', 1);
        if (key == u"pid") r.pid = value.toLongLong();
        else if (key == u"sid") r.sid = value.toLongLong();
        else if (key == u"cwd") r.cwd = value;
        else if (key == u"stdin") r.stdinKind = value;
        else if (key == u"fd") r.fds << value.toInt();
        else if (key == u"ignored") r.ignored << value.toInt();
        else if (key == u"blocked") r.blocked << value.toInt();
        else if (key == u"arg") r.args << value;
    }
    return r;
}

inline ProbeReport awaitProbe(const QString& file, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(file) && t.elapsed() < ms) QThread::msleep(10);
    return readProbe(file);
}

// A process that is gone, not a zombie waiting to be collected.
inline bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    // The command name in parentheses may itself hold spaces or ')', so the state letter is read
    // after the last ')' and one space. "X" means dead, and a missing stat file means already
    // reaped.
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) == "X";
}

inline bool awaitGone(qint64 pid) {
    // 500 tries at 10 ms, about five seconds in all.
    for (int i = 0; i < 500; ++i) {
        if (processGone(pid)) return true;
        QThread::msleep(10);
    }
    return false;
}

}  // namespace brenko::test
