// Serial ports, in a module of our own (libbrenko_serial.so) that links Qt
// SerialPort: loaded when a script first opens a port, so that a script
// without one starts without the library. Found like the other modules
// (platform/OwnModule.h); BRENKO_SERIAL_MODULE names another file.
#pragma once
#include <QString>
#include <cstdint>
#include <memory>

namespace brenko {

// The numbers are Qt SerialPort's own.
enum class SerialParity : int { None = 0, Even = 2, Odd = 3, Space = 4, Mark = 5 };
enum class SerialStopBits : int { One = 1, Two = 2, OneAndHalf = 3 };
enum class SerialFlow : int { None = 0, Hardware = 1, Software = 2 };

struct SerialLine {
    int32_t baud = 9600;
    int dataBits = 8;   // 5..8
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
    SerialFlow flow = SerialFlow::None;
};

// An open port, served by the event loop.
class SerialPortDevice {
public:
    virtual ~SerialPortDevice() = default;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    virtual int32_t baudRate() const = 0;
    // A value the device refuses is left as it was.
    virtual void setBaudRate(int32_t baud) = 0;
    virtual void setDataBits(int bits) = 0;
    virtual void setParity(SerialParity parity) = 0;
    virtual void setStopBits(SerialStopBits stop) = 0;
    virtual void clearError() = 0;
    virtual int64_t write(const char* data, int64_t size) = 0;
    virtual int64_t bytesToWrite() const = 0;
    virtual bool waitForBytesWritten(int ms) = 0;
    virtual int64_t bytesAvailable() const = 0;
    virtual bool waitForReadyRead(int ms) = 0;
    virtual int64_t read(char* data, int64_t size) = 0;
    // The device has gone away (it answers at once, with nothing).
    virtual bool resourceError() const = 0;
};

// What the module hands out (its entry brenko_serial_module()).
struct SerialModuleApi {
    uint32_t size;
    uint32_t version;
    // Opens the device for reading and writing, exclusively, with the line
    // settings given; null on failure with an errno value in err.
    std::unique_ptr<SerialPortDevice> (*open)(const QString& device, const SerialLine& line, int* err);
};
inline constexpr uint32_t kSerialModuleVersion = 1;

// The module's table, loaded on the first call; null when it cannot be
// loaded, after a line on standard error naming the module.
const SerialModuleApi* SerialModule();
// Whether the module has been asked for (start-up must not load it).
bool SerialModuleLoaded();

}  // namespace brenko
