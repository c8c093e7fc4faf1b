/*
 * Encodes DDE frames into the header-and-payload layout and decodes them incrementally from a byte
 * stream. EncodeDdeFrame writes the magic, version, kind, conversation, step and payload length,
 * then each of the four UTF-8 fields after its length. DdeFrameReader buffers fed bytes. next
 * checks the header field by field, waits until the whole payload is buffered, then parses the
 * fields and removes that frame's bytes. Once it fails, the buffer is dropped and later feeds are
 * ignored.
 */
#include "platform/DdeFrames.h"

#include <QStringDecoder>
#include <cstring>

namespace brenko {

namespace {

void putLe32(QByteArray& out, uint32_t v) {
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.append(b, 4);
}

uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

bool knownKind(uint8_t k) {
    // Kinds 1 to 6 and 16 to 18 are known; a header with kind 7 or 15 fails.
    return (k >= uint8_t(DdeKind::Hello) && k <= uint8_t(DdeKind::Close)) ||
           (k >= uint8_t(DdeKind::Ack) && k <= uint8_t(DdeKind::Data));
}

// Strict UTF-8: a peer that sends anything else is not one of ours.
bool decodeUtf8(const char* p, qsizetype n, QString& out) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = d.decode(QByteArrayView(p, n));
    return !d.hasError();
}

}  // namespace

bool IsDdeRequest(DdeKind kind) { return uint8_t(kind) >= 1 && uint8_t(kind) <= 6; }

QByteArray EncodeDdeFrame(const DdeFrame& frame) {
    const QByteArray fields[4] = {frame.application.toUtf8(), frame.topic.toUtf8(), frame.item.toUtf8(),
                                  frame.text.toUtf8()};
    uint64_t payload = 0;
    // Each field costs its 4-byte length plus its bytes, so four empty fields give a payload of
    // 16.
    for (const QByteArray& f : fields) payload += 4 + uint64_t(f.size());
    if (payload > kDdeMaxPayload) return {};
    QByteArray out;
    out.reserve(kDdeHeaderSize + qsizetype(payload));
    out.append(kDdeMagic, 4);
    out += char(kDdeVersion);
    out += char(frame.kind);
    out += '\0';
    out += '\0';
    putLe32(out, frame.conversation);
    putLe32(out, frame.step);
    putLe32(out, uint32_t(payload));
    for (const QByteArray& f : fields) {
        putLe32(out, uint32_t(f.size()));
        out += f;
    }
    return out;
}

DdeFrame DdeAnswer(const DdeFrame& request, DdeKind kind, const QString& text) {
    DdeFrame a;
    a.kind = kind;
    a.conversation = request.conversation;
    a.step = request.step;
    a.text = text;
    return a;
}

void DdeFrameReader::feed(const char* data, qsizetype size) {
    if (!bad_ && size > 0) buffer_.append(data, size);
}

qsizetype DdeFrameReader::wanted() const {
    if (buffer_.size() < kDdeHeaderSize) return kDdeHeaderSize - buffer_.size();
    const uint32_t payload = le32(buffer_.constData() + 16);
    // An oversized announced payload asks for just one more byte, since next fails such a header
    // anyway.
    if (payload > kDdeMaxPayload) return 1;
    return std::max<qsizetype>(1, kDdeHeaderSize + qsizetype(payload) - buffer_.size());
}

DdeFrameReader::Status DdeFrameReader::fail(const QString& why) {
    bad_ = true;
    error_ = why;
    buffer_.clear();
    return Status::Bad;
}

DdeFrameReader::Status DdeFrameReader::next(DdeFrame& frame) {
    if (bad_) return Status::Bad;
    // The header is checked as soon as its first bytes are there: a peer
    // that is not ours is turned away before it can send more.
    if (buffer_.size() >= 4 && std::memcmp(buffer_.constData(), kDdeMagic, 4) != 0) return fail(QStringLiteral("not a frame"));
    if (buffer_.size() < kDdeHeaderSize) return Status::NeedMore;
    const char* h = buffer_.constData();
    // Conversation and step are kept before any other check, so a refusal for a bad version, kind
    // or size can still name them.
    failedConversation_ = le32(h + 8);
    failedStep_ = le32(h + 12);
    if (uint8_t(h[4]) != kDdeVersion) return fail(QStringLiteral("version %1 unknown").arg(uint8_t(h[4])));
    if (!knownKind(uint8_t(h[5]))) return fail(QStringLiteral("kind %1 unknown").arg(uint8_t(h[5])));
    const uint32_t payload = le32(h + 16);
    if (payload > kDdeMaxPayload) return fail(QStringLiteral("frame of %1 bytes too large").arg(payload));
    if (buffer_.size() < kDdeHeaderSize + qsizetype(payload)) return Status::NeedMore;

    DdeFrame f;
    f.kind = DdeKind(uint8_t(h[5]));
    f.conversation = failedConversation_;
    f.step = failedStep_;
    QString* fields[4] = {&f.application, &f.topic, &f.item, &f.text};
    qsizetype pos = kDdeHeaderSize;
    const qsizetype end = kDdeHeaderSize + qsizetype(payload);
    for (QString* field : fields) {
        if (end - pos < 4) return fail(QStringLiteral("frame cut"));
        const uint32_t n = le32(buffer_.constData() + pos);
        pos += 4;
        // A field length that runs past the announced payload fails the frame instead of reading
        // into the next one.
        if (n > uint32_t(end - pos)) return fail(QStringLiteral("frame cut"));
        if (!decodeUtf8(buffer_.constData() + pos, qsizetype(n), *field)) return fail(QStringLiteral("text not UTF-8"));
        pos += qsizetype(n);
    }
    // Bytes left inside the payload are an error, so the announced length must match the fields
    // exactly.
    if (pos != end) return fail(QStringLiteral("bytes after the last field"));
    // Only this frame's bytes are removed, and any bytes after them stay for the next call.
    buffer_.remove(0, end);
    frame = std::move(f);
    return Status::Frame;
}

}  // namespace brenko
