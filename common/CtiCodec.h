#pragma once
// Transfer encoding of the CTI request/reply channel and the telephony
// service: the text's UTF-8 bytes, Base64-encoded twice with the system's
// fill character. Shared by the client and the simulator so both ends agree
// byte for byte.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qv::cti {

// Replies larger than this are refused unread: no real reply comes near it.
constexpr qsizetype MAX_WIRE_BYTES = 1 << 20;

QByteArray encodeTransfer(const QString &text);
// Both levels are read as Base64_DecodeBytes reads them (whole groups, a
// remainder ignored). nullopt when the message is empty, too large, not
// Base64 at either level or not UTF-8.
std::optional<QString> decodeTransfer(const QByteArray &wire);

}  // namespace qv::cti
