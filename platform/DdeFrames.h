// Frames of a DDE conversation between runtimes of the same user, carried by
// the local bus (platform/LocalBus.h) beside its number messages.
//
// A frame is a 20-byte header and a payload:
//   "BRKD", version (1), kind, two zero bytes, conversation number, step
//   number, payload length (all numbers 32-bit little-endian)
//   payload: application, topic, item and text, each a 32-bit length and
//   that many bytes of UTF-8
// A number-only peer reads "BRKD" as a wrong magic and drops the
// connection, so neither side can take the other's frames for its own. Every
// answer repeats the conversation and step number of its request: a late
// answer is recognised and dropped.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace brenko {

enum class DdeKind : uint8_t {
    Hello = 1,     // does this runtime serve application and topic? (no conversation yet)
    Connect = 2,   // open the conversation
    Execute = 3,   // text: the command string
    Poke = 4,      // item, text: the item's new value
    Request = 5,   // item: its value is wanted
    Close = 6,     // end the conversation
    Ack = 16,      // done
    Nak = 17,      // refused; text: why
    Data = 18,     // the value a request asked for
};

struct DdeFrame {
    DdeKind kind = DdeKind::Nak;
    uint32_t conversation = 0;
    uint32_t step = 0;
    QString application, topic, item, text;
};

inline constexpr char kDdeMagic[4] = {'B', 'R', 'K', 'D'};
inline constexpr uint8_t kDdeVersion = 1;
inline constexpr int kDdeHeaderSize = 20;
// The largest payload: the runtime's text ceiling (64 Mi characters) in
// bytes, so a text at the ceiling, with its names, no longer fits.
inline constexpr uint32_t kDdeMaxPayload = 64u * 1024 * 1024;

bool IsDdeRequest(DdeKind kind);
// The frame's bytes; empty when the payload would exceed kDdeMaxPayload.
QByteArray EncodeDdeFrame(const DdeFrame& frame);
// An answer to request: its conversation and step, the given kind and text.
DdeFrame DdeAnswer(const DdeFrame& request, DdeKind kind, const QString& text = QString());

// Takes the bytes of a connection as they come and gives the frames in
// them. Holds at most one frame's bytes: a header that announces more than
// kDdeMaxPayload is an error as soon as it is complete, before the payload
// is read.
class DdeFrameReader {
public:
    enum class Status { NeedMore, Frame, Bad };
    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }
    // The next complete frame (Frame), NeedMore, or Bad with the reason in
    // error(). After Bad the connection cannot be read on: the reader stays Bad.
    Status next(DdeFrame& frame);
    QString error() const { return error_; }
    // The conversation and step of the header that failed, where one was read
    // (to address the refusal).
    uint32_t failedConversation() const { return failedConversation_; }
    uint32_t failedStep() const { return failedStep_; }
    // Bytes still needed for the frame in progress (at least 1).
    qsizetype wanted() const;

private:
    Status fail(const QString& why);
    QByteArray buffer_;
    bool bad_ = false;
    QString error_;
    uint32_t failedConversation_ = 0, failedStep_ = 0;
};

}  // namespace brenko
