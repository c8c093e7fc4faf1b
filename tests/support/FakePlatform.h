// Stand-ins for the platform services the system names use: a clock whose
// time is fixed and whose setter only records, a desktop with known
// answers, and joysticks read from a folder of files.
#pragma once
#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Joysticks.h"

namespace brenko::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    int64_t bootMs() const override { return boot; }
    int setWallClock(const QDateTime& to) override {
        set.push_back(to);
        return refusal;
    }
    int64_t boot = 0;
    int refusal = 0;                 // the errno the setter answers
    std::vector<QDateTime> set;      // what it was asked to set

private:
    QDateTime at_;
};

class FakeDesktop : public Desktop {
public:
    std::optional<QRect> workArea() const override { return area; }
    int depth() const override { return bits; }
    int mouseButtons() const override { return buttons; }
    int keyDown() const override { return key; }
    int modifiers() const override { return shift; }
    std::optional<uint32_t> pixel(QPoint p) const override {
        asked.push_back(p);
        return colour;
    }
    QStringList fonts() const override { return families; }

    std::optional<QRect> area;
    int bits = 24;
    int buttons = 0, key = 0, shift = 0;
    std::optional<uint32_t> colour;
    mutable std::vector<QPoint> asked;
    QStringList families;
};

// js files in a folder that hold the driver's events (8 bytes each: time,
// value, type, number); the description a driver would give comes from
// the table instead of its ioctls.
class FolderJoysticks : public Joysticks {
public:
    using Joysticks::Joysticks;
    struct Info {
        QString name;
        int axes = 0;
        int buttons = 0;
        std::vector<uint8_t> codes;
    };
    std::map<QString, Info> info;   // by file name

    static QByteArray event(int16_t value, uint8_t type, uint8_t number) {
        QByteArray e(8, '\0');
        e[4] = char(value & 0xFF);
        e[5] = char((uint16_t(value) >> 8) & 0xFF);
        e[6] = char(type);
        e[7] = char(number);
        return e;
    }

protected:
    bool describe(int fd, Description& out) const override {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        char target[4096] = {};
        const ssize_t n = ::readlink(path, target, sizeof target - 1);
        if (n <= 0) return false;
        const QString file = QFile::decodeName(QByteArray(target, int(n))).section(u'/', -1);
        const auto it = info.find(file);
        if (it == info.end()) return false;
        out.name = it->second.name;
        out.axes = it->second.axes;
        out.buttons = it->second.buttons;
        out.axisCodes = it->second.codes;
        return true;
    }
};

}  // namespace brenko::test
