#include "common/CtiCodes.h"

#include <QStringList>

namespace qv::cti {

QString maskSecrets(const QString &request) {
  if (!request.startsWith(QString::number(LOGIN) + QLatin1Char(','))) return request;
  QStringList f = request.split(QLatin1Char(','));
  if (f.size() > 3 && !f.at(3).isEmpty()) f[3] = QStringLiteral("****");
  return f.join(QLatin1Char(','));
}

}  // namespace qv::cti
