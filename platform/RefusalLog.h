#pragma once
// Refusals come in floods (a local program opening connection after
// connection): each kind, a subject and a reason, is logged once a window,
// the repeats in it counted and written when the window ends, so a flood
// cannot grow the log and no count is lost. Kinds are capped; beyond the cap
// they share one entry per reason under the overflow subject.
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace qv {

// A QObject for its owner and thread only: it has no signals.
class RefusalLog : public QObject {
 public:
  enum class Line {
    First,   // the first refusal of a window; `repeats` were left from the one before
    Repeats  // a window ended with `repeats` refusals after its first
  };
  using Writer =
      std::function<void(Line line, const QString &subject, const QString &why, int repeats)>;
  using Clock = std::function<qint64()>;  // milliseconds, never going back

  static constexpr int kWindowMs = 60 * 1000;
  static constexpr int kMaxKinds = 256;

  RefusalLog(Writer writer, QString overflowSubject, int windowMs = kWindowMs,
             QObject *parent = nullptr);

  void refuse(const QString &subject, const QString &why);
  // Writes the counts of the windows that ended and forgets the quiet kinds;
  // a timer calls it while any kind is kept.
  void flush();

  int windowMs() const { return m_windowMs; }
  int kinds() const { return int(m_kinds.size()); }
  // For tests: where the time comes from.
  void setClock(Clock clock) { m_clock = std::move(clock); }
  // Called after each flush (the owner's own housekeeping rides on it).
  void setOnFlushed(std::function<void()> fn) { m_onFlushed = std::move(fn); }

 private:
  struct Kind {
    QString subject, why;
    qint64 windowEnd = 0;
    int repeats = 0;
  };

  Writer m_writer;
  QString m_overflowSubject;
  int m_windowMs;
  Clock m_clock;
  std::function<void()> m_onFlushed;
  QTimer *m_timer = nullptr;
  QHash<QString, Kind> m_kinds;  // subject and reason -> its window
};

}  // namespace qv
