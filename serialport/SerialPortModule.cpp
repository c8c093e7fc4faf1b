// libbrenko_serial.so: the serial ports through Qt SerialPort, behind the
// table of platform/SerialModule.h.
#include <QSerialPort>
#include <cerrno>

#include "platform/SerialModule.h"

namespace {

using namespace brenko;

// Port and openPort cast these enums straight to Qt's values, so the build stops here if any
// numbering differs from Qt's.
static_assert(int(SerialParity::Even) == QSerialPort::EvenParity && int(SerialParity::Odd) == QSerialPort::OddParity &&
              int(SerialParity::Space) == QSerialPort::SpaceParity && int(SerialParity::Mark) == QSerialPort::MarkParity &&
              int(SerialParity::None) == QSerialPort::NoParity);
static_assert(int(SerialStopBits::One) == QSerialPort::OneStop && int(SerialStopBits::Two) == QSerialPort::TwoStop &&
              int(SerialStopBits::OneAndHalf) == QSerialPort::OneAndHalfStop);
static_assert(int(SerialFlow::None) == QSerialPort::NoFlowControl &&
              int(SerialFlow::Hardware) == QSerialPort::HardwareControl &&
              int(SerialFlow::Software) == QSerialPort::SoftwareControl);

// Every error not listed here, such as an open or resource error, becomes ENXIO.
int errnoOf(QSerialPort::SerialPortError e) {
    switch (e) {
    case QSerialPort::DeviceNotFoundError: return ENOENT;
    case QSerialPort::PermissionError: return EACCES;
    case QSerialPort::UnsupportedOperationError: return ENOTTY;
    default: return ENXIO;
    }
}

// Each override forwards to the one QSerialPort it owns; openPort sets up and opens that member
// before handing the object out.
class Port final : public SerialPortDevice {
public:
    bool isOpen() const override { return port.isOpen(); }
    void close() override { port.close(); }
    int32_t baudRate() const override { return port.baudRate(); }
    void setBaudRate(int32_t baud) override { port.setBaudRate(baud); }
    // The integer is taken as Qt's DataBits value, so callers pass a bit count from 5 to 8.
    void setDataBits(int bits) override { port.setDataBits(QSerialPort::DataBits(bits)); }
    void setParity(SerialParity parity) override { port.setParity(QSerialPort::Parity(int(parity))); }
    void setStopBits(SerialStopBits stop) override { port.setStopBits(QSerialPort::StopBits(int(stop))); }
    void clearError() override { port.clearError(); }
    int64_t write(const char* data, int64_t size) override { return port.write(data, size); }
    int64_t bytesToWrite() const override { return port.bytesToWrite(); }
    bool waitForBytesWritten(int ms) override { return port.waitForBytesWritten(ms); }
    int64_t bytesAvailable() const override { return port.bytesAvailable(); }
    bool waitForReadyRead(int ms) override { return port.waitForReadyRead(ms); }
    int64_t read(char* data, int64_t size) override { return port.read(data, size); }
    // Only ResourceError counts, the error Qt reports when an open device becomes unavailable, for
    // example when it is removed.
    bool resourceError() const override { return port.error() == QSerialPort::ResourceError; }

    QSerialPort port;
};

// All line settings are applied before open, so the port opens with them; on failure an errno goes
// to *err, null is returned and the unique_ptr destroys the unopened Port.
std::unique_ptr<SerialPortDevice> openPort(const QString& device, const SerialLine& line, int* err) {
    auto p = std::make_unique<Port>();
    QSerialPort& port = p->port;
    port.setPortName(device);
    port.setBaudRate(line.baud);
    port.setDataBits(QSerialPort::DataBits(line.dataBits));
    port.setParity(QSerialPort::Parity(int(line.parity)));
    port.setStopBits(QSerialPort::StopBits(int(line.stopBits)));
    port.setFlowControl(QSerialPort::FlowControl(int(line.flow)));
    if (!port.open(QIODevice::ReadWrite)) {
        *err = errnoOf(port.error());
        return nullptr;
    }
    return p;
}

// The table carries its own size and the module version ahead of the open function.
const SerialModuleApi kApi{sizeof(SerialModuleApi), kSerialModuleVersion, &openPort};

}  // namespace

// The only exported symbol; it returns the address of the static table, which lives as long as the
// library stays loaded.
extern "C" __attribute__((visibility("default"))) const void* brenko_serial_module() { return &kApi; }
