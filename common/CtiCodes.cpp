/*
 * Helpers over comma-separated CTI texts: masking the login password for logs, splitting fields,
 * and removing bracket characters.
 */
#include "common/CtiCodes.h"

#include <QStringList>

namespace qv::cti {

QString maskSecrets(const QString &request) {
  if (!request.startsWith(QString::number(LOGIN) + QLatin1Char(','))) return request;
  QStringList f = request.split(QLatin1Char(','));
  // "20000,K,a1,pw,100" becomes "20000,K,a1,****,100"; an empty password is left empty.
  if (f.size() > 3 && !f.at(3).isEmpty()) f[3] = QStringLiteral("****");
  return f.join(QLatin1Char(','));
}

QStringList splitFields(const QString &text) {
  QStringList fields;
  for (const QString &f : text.split(QLatin1Char(','))) {
    qsizetype i = 0;
    while (i < f.size() && f.at(i) == QLatin1Char(' ')) ++i;
    fields << f.mid(i);
  }
  return fields;
}

QStringList eventFields(const QString &text) {
  return splitFields(text.startsWith(QLatin1Char(',')) ? text.mid(1) : text);
}

QString stripBrackets(QString text) {
  text.removeIf([](QChar c) {
    return c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{') ||
           c == QLatin1Char('}');
  });
  return text;
}

}  // namespace qv::cti
