#pragma once
// Transfer encoding of the CTI request/reply channel: the text's UTF-8 bytes,
// Base64-encoded twice with the system's fill character. Shared by the
// client and the simulator so both ends agree byte for byte.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qv::cti {

// Replies larger than this are refused unread: no real reply comes near it.
constexpr qsizetype MAX_WIRE_BYTES = 1 << 20;

QByteArray encodeTransfer(const QString &text);
// nullopt when the message is empty, too large, not valid Base64 at either
// level (strict: alphabet, whole groups, fill only at the end) or not UTF-8.
std::optional<QString> decodeTransfer(const QByteArray &wire);

// One strict level of the system's Base64 (fill BASE64_FILL).
std::optional<QByteArray> decodeBase64Strict(const QByteArray &b64);

}  // namespace qv::cti
