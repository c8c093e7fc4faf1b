// Joysticks as scripts number them (1 to 16): the js devices of the
// kernel's joystick interface in a folder (/dev/input), in the order of
// their numbers. A device is opened for each reading and its events are
// read without waiting: on opening, the driver reports the state of every
// axis and button, so the events read are the state now.
#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace brenko {

struct JoystickState {
    QString name;
    int axes = 0;
    int buttons = 0;
    // The first six axes that are no hat (X, Y, Z, R, U, V), moved from the
    // driver's -32767..32767 to 0..65534; 32767 where there is no axis.
    std::array<int, 6> axis{32767, 32767, 32767, 32767, 32767, 32767};
    int pov = 65535;          // hundredths of a degree clockwise from up; 65535 centred
    uint32_t pressed = 0;     // bit n: button n held down
};

class Joysticks {
public:
    explicit Joysticks(QString folder = QStringLiteral("/dev/input"));
    virtual ~Joysticks() = default;

    // The js devices in the folder, at most 16.
    int count() const;
    // The state of the device with that place (from 0) in number order;
    // nothing when there is none or it cannot be read.
    std::optional<JoystickState> read(int index) const;

protected:
    struct Description {
        QString name;
        int axes = 0;
        int buttons = 0;
        std::vector<uint8_t> axisCodes;   // the input event code of each axis (0x10, 0x11: hat 0)
    };
    // Name, axes, buttons and axis codes of an open device: asked of the
    // driver. False when the file is no joystick.
    virtual bool describe(int fd, Description& out) const;

private:
    std::vector<QString> devices() const;
    QString folder_;
};

}  // namespace brenko
