// FIFOs and character devices for tests that name them where a file is
// meant. They are made in the test's own folder: a regression that replaced
// or wrote one must not reach the system's /dev. Where devices cannot be
// made (no privilege), links to /dev/null and /dev/zero stand in; whoever
// cannot make a device cannot replace those either.
#pragma once
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace brenko::test {

class SpecialFiles {
public:
    struct Node {
        QString label;
        QString path;
        dev_t dev = 0;
        ino_t ino = 0;
        mode_t type = 0;
    };

    // Nodes named NAME + suffix in dir: "fifo" (nobody at the other end),
    // "fifo-reader" (this process holds its reading end open, so that a
    // writer's open would not wait), "null" and "zero".
    SpecialFiles(const QString& dir, const QString& suffix) {
        add(dir, QStringLiteral("fifo"), suffix, [](const QByteArray& p) { return ::mkfifo(p.constData(), 0666); });
        add(dir, QStringLiteral("fifo-reader"), suffix,
            [](const QByteArray& p) { return ::mkfifo(p.constData(), 0666); });
        if (nodes.size() == 2)
            reader_ = ::open(QFile::encodeName(nodes.back().path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(reader_, 0);
        const std::pair<const char*, unsigned> devices[] = {{"null", 3}, {"zero", 5}};
        for (const auto& device : devices) {
            const QByteArray name(device.first);
            const unsigned minor = device.second;
            add(dir, QString::fromUtf8(name), suffix, [&](const QByteArray& p) {
                if (::mknod(p.constData(), S_IFCHR | 0666, makedev(1, minor)) == 0) return 0;
                return ::symlink(("/dev/" + name).constData(), p.constData());
            });
        }
    }
    ~SpecialFiles() {
        if (reader_ >= 0) ::close(reader_);
    }
    SpecialFiles(const SpecialFiles&) = delete;
    SpecialFiles& operator=(const SpecialFiles&) = delete;

    // Each node is still what it was (a link still leads to the same node),
    // and nothing was written into the FIFO whose reading end we hold.
    void expectUntouched() const {
        for (const Node& n : nodes) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(n.path).constData(), &st), 0) << n.label.toStdString();
            EXPECT_EQ(st.st_mode & S_IFMT, n.type) << n.label.toStdString();
            EXPECT_EQ(st.st_ino, n.ino) << n.label.toStdString();
            EXPECT_EQ(st.st_dev, n.dev) << n.label.toStdString();
        }
        char c;
        EXPECT_LE(::read(reader_, &c, 1), 0) << "the FIFO was written into";
    }

    std::vector<Node> nodes;

private:
    template <typename Make>
    void add(const QString& dir, const QString& name, const QString& suffix, Make make) {
        Node n;
        n.label = name;
        n.path = dir + u'/' + name + suffix;
        const QByteArray p = QFile::encodeName(n.path);
        ASSERT_EQ(make(p), 0) << p.toStdString();
        struct stat st;
        ASSERT_EQ(::stat(p.constData(), &st), 0);
        n.dev = st.st_dev;
        n.ino = st.st_ino;
        n.type = st.st_mode & S_IFMT;
        nodes.push_back(n);
    }

    int reader_ = -1;
};

}  // namespace brenko::test
