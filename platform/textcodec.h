#pragma once
// CP949: the code page of the Korean peers (streams, packets, Base64 text).
#include <QByteArray>
#include <QString>

namespace qv::cp949 {

QByteArray fromUnicode(const QString &s);  // unmappable characters become '?'
QString toUnicode(const QByteArray &b);    // invalid sequences become U+FFFD

}  // namespace qv::cp949
