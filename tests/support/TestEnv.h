#pragma once
// Keeps a test away from the user's real settings and logs: registry files,
// log folder and runtime folder go under one scratch folder per test binary.
#include <QList>
#include <QMutex>
#include <QString>

#include "platform/msgbox.h"

namespace qv::test {

// The scratch folder: $QV_TEST_ROOT, else a folder under the temp dir.
QString scratchRoot();

// Points HKCU/HKLM files, the log folder (created) and the runtime folder at
// the scratch folder, and wipes what an earlier run left. Call in initTestCase.
void isolate();

// Path of today's log file in the isolated log folder.
QString todaysLogFile();

// Today's log as text; empty while there is none.
QString todaysLog();

// Writes a short mono 8 kHz WAV tone of `ms` milliseconds to `path`; false
// when it cannot be written.
bool writeToneWav(const QString &path, int ms);

// Records every message box and answers it with `answer` (or the next queued one).
class MsgBoxRecorder {
 public:
  explicit MsgBoxRecorder(int answer = IDOK);
  ~MsgBoxRecorder();
  void queueAnswer(int answer);
  QList<MsgBoxRequest> boxes() const;
  void clear();

 private:
  mutable QMutex m_mutex;
  QList<MsgBoxRequest> m_boxes;
  QList<int> m_answers;
  int m_default;
};

}  // namespace qv::test
