#include "platform/Joysticks.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace brenko {

namespace {

constexpr int kMaxJoysticks = 16;
// A device that keeps talking (or a file that is no device) is read no
// further than this: a reading never hangs.
constexpr int kMaxEvents = 4096;
constexpr uint8_t kHatX = 0x10, kHatY = 0x11;

int deviceNumber(const QString& name) {
    if (!name.startsWith(u"js") || name.size() < 3) return -1;
    bool ok = false;
    const int n = name.mid(2).toInt(&ok);
    return ok && n >= 0 && name.mid(2) == QString::number(n) ? n : -1;
}

int hatAngle(int x, int y) {
    if (x == 0 && y == 0) return 65535;
    static constexpr int kAngles[3][3] = {
        // x < 0, x == 0, x > 0
        {31500, 0, 4500},        // y < 0: up
        {27000, 65535, 9000},    // y == 0
        {22500, 18000, 13500},   // y > 0: down
    };
    return kAngles[(y > 0) - (y < 0) + 1][(x > 0) - (x < 0) + 1];
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Joysticks::Joysticks(QString folder) : folder_(std::move(folder)) {}

std::vector<QString> Joysticks::devices() const {
    std::vector<std::pair<int, QString>> found;
    for (const QString& n : QDir(folder_).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const int number = deviceNumber(n);
        if (number >= 0) found.emplace_back(number, n);
    }
    std::sort(found.begin(), found.end());
    std::vector<QString> out;
    for (const auto& f : found) {
        if (int(out.size()) == kMaxJoysticks) break;
        out.push_back(folder_ + u'/' + f.second);
    }
    return out;
}

int Joysticks::count() const { return int(devices().size()); }

bool Joysticks::describe(int fd, Description& out) const {
    char name[128] = {};
    uint8_t axes = 0, buttons = 0;
    if (::ioctl(fd, JSIOCGAXES, &axes) < 0 || ::ioctl(fd, JSIOCGBUTTONS, &buttons) < 0) return false;
    if (::ioctl(fd, JSIOCGNAME(sizeof name - 1), name) < 0) name[0] = 0;
    out.name = QString::fromUtf8(name);
    out.axes = axes;
    out.buttons = buttons;
    uint8_t map[ABS_CNT] = {};
    if (::ioctl(fd, JSIOCGAXMAP, map) >= 0) out.axisCodes.assign(map, map + std::min<int>(axes, ABS_CNT));
    return true;
}

std::optional<JoystickState> Joysticks::read(int index) const {
    const std::vector<QString> all = devices();
    if (index < 0 || index >= int(all.size())) return std::nullopt;
    Fd f{::open(QFile::encodeName(all[size_t(index)]).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) return std::nullopt;
    Description d;
    if (!describe(f.fd, d)) return std::nullopt;

    std::vector<int> axisValue(size_t(std::max(d.axes, 0)), 0);
    uint32_t pressed = 0;
    js_event events[64];
    for (int seen = 0; seen < kMaxEvents;) {
        const ssize_t got = ::read(f.fd, events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got < ssize_t(sizeof(js_event))) break;
        const int n = int(size_t(got) / sizeof(js_event));
        for (int i = 0; i < n; ++i) {
            const js_event& e = events[i];
            const int type = e.type & ~JS_EVENT_INIT;
            if (type == JS_EVENT_BUTTON && e.number < 32) {
                if (e.value) pressed |= 1u << e.number;
                else pressed &= ~(1u << e.number);
            } else if (type == JS_EVENT_AXIS && e.number < axisValue.size()) {
                axisValue[e.number] = e.value;
            }
        }
        seen += n;
    }

    JoystickState s;
    s.name = d.name;
    s.axes = d.axes;
    s.buttons = d.buttons;
    s.pressed = pressed;
    int hatX = 0, hatY = 0;
    size_t next = 0;
    for (size_t a = 0; a < axisValue.size(); ++a) {
        const uint8_t code = a < d.axisCodes.size() ? d.axisCodes[a] : uint8_t(a);
        if (code == kHatX) hatX = axisValue[a];
        else if (code == kHatY) hatY = axisValue[a];
        else if (code < kHatX || code > 0x17) {
            if (next < s.axis.size()) s.axis[next++] = std::clamp(axisValue[a] + 32767, 0, 65534);
        }
    }
    s.pov = hatAngle(hatX, hatY);
    return s;
}

}  // namespace brenko
