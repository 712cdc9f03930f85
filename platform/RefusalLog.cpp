#include "platform/RefusalLog.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace qv {

RefusalLog::RefusalLog(Writer writer, QString overflowSubject, int windowMs, QObject *parent)
    : QObject(parent),
      m_writer(std::move(writer)),
      m_overflowSubject(std::move(overflowSubject)),
      m_windowMs(windowMs),
      m_clock([] { return QDeadlineTimer::current().deadline(); }),
      m_timer(new QTimer(this)) {
  connect(m_timer, &QTimer::timeout, this, [this] { flush(); });
}

void RefusalLog::refuse(const QString &subject, const QString &why) {
  QString key = subject + QLatin1Char('\n') + why;
  QString shown = subject;
  if (!m_kinds.contains(key) && m_kinds.size() >= kMaxKinds) {
    shown = m_overflowSubject;
    key = shown + QLatin1Char('\n') + why;
  }
  const qint64 now = m_clock();
  auto it = m_kinds.find(key);
  if (it != m_kinds.end() && now < it->windowEnd) {
    ++it->repeats;
    return;
  }
  const int before = it == m_kinds.end() ? 0 : it->repeats;
  m_kinds[key] = Kind{shown, why, now + m_windowMs, 0};
  m_writer(Line::First, shown, why, before);
  if (!m_timer->isActive()) m_timer->start(std::max(1000, m_windowMs / 4));
}

void RefusalLog::flush() {
  const qint64 now = m_clock();
  for (auto it = m_kinds.begin(); it != m_kinds.end();) {
    if (now < it->windowEnd) {
      ++it;
    } else if (it->repeats > 0) {
      m_writer(Line::Repeats, it->subject, it->why, it->repeats);
      it->repeats = 0;
      it->windowEnd = now + m_windowMs;
      ++it;
    } else {
      it = m_kinds.erase(it);
    }
  }
  if (m_onFlushed) m_onFlushed();
  if (m_kinds.isEmpty()) m_timer->stop();
}

}  // namespace qv
