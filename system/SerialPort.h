// COM ports for command 46, through the serial port module
// (platform/SerialModule.h), loaded with the first port opened.
//
// A port name "COMn" is the device /dev/ttyS(n-1), unless the settings file
// "Brenko.INI" maps it in its section [Ports] (COM3=/dev/ttyUSB0). A port is
// open only while its command runs; the program end closes one that is still
// open (the user can end the program while a command waits for a reply).
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/SerialModule.h"

namespace brenko {

struct Runtime;

// The ports of the commands in progress (more than one when an event
// handler talks to another port while a command waits for a reply).
struct SerialState {
    std::vector<SerialPortDevice*> open;
    bool cleanupRegistered = false;
};

// The device of a port name without its colon ("COM3"); empty when the name
// stands for none.
QString SerialDevice(Runtime& rt, const QString& portName);

// The fields of a settings text "baud,parity,data bits,stop bits", trimmed;
// missing fields are empty.
struct SerialSettings {
    QString baud;
    QString parity;
    QString dataBits;
    QString stopBits;
};
SerialSettings SplitSerialSettings(const QString& text);

struct ReceiveRequest {
    int64_t count = 0;       // > 0: stop after this many characters
    QString endText;         // stop when the text ends with it (it stays in)
    int64_t timeoutMs = 0;   // 0: wait as long as it takes
};

class SerialLink {
public:
    explicit SerialLink(Runtime& rt);
    ~SerialLink();   // closes the port
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Opens the device for reading and writing, exclusively. The device's
    // current line settings stay unless apply changes them. err: an errno
    // value of the failure (ENOENT also when the module cannot be loaded).
    bool open(const QString& device, int& err);
    // Changes the settings whose fields are not empty; a value the device
    // refuses is left as it was.
    void apply(const SerialSettings& settings);
    // Sends the bytes and waits until they are out. modemEscape: first one
    // second of silence, "+++" and another second of silence.
    void send(const QByteArray& bytes, bool modemEscape);
    // Receives until the request is met, the time-out passes (then the
    // result is empty) or the run is stopped. Window messages are processed
    // meanwhile.
    QString receive(const ReceiveRequest& request);

private:
    void close();
    Runtime& rt_;
    std::shared_ptr<SerialState> state_;
    std::unique_ptr<SerialPortDevice> port_;
};

}  // namespace brenko
