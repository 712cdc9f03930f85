// Redrawing the customer log view from a full buffer (200 rows, the worker's
// limit): milliseconds per redraw when a refresh brings the same calls and
// when one new call on top moves every row down, and the longest time the
// user-interface thread went without handling a pending message during one.
//
//   bench_log_control_redraw [N]     (N redraws, default 50)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "views/uCTI_Log_Control.h"

using namespace qv;

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

  // Row i holds call first + i: two buffers one call apart are the list
  // before and after a new call.
  auto fill = [](TLog_Control_Buffer &buffer, int first) {
    buffer.count = LOG_CONTROL_LIMIT;
    const QDateTime base(QDate(2026, 3, 10), QTime(9, 0, 0));
    for (int i = 1; i <= buffer.count; ++i) {
      const int k = first + i;
      TLog_Control &r = buffer.rows[i];
      r.iCall_no = 100000 + k;
      r.iCall_Type = k % 5 ? 1 : 2;
      r.sService_In_Time = base.addSecs(-60 * k);
      r.sQueue_IN_Time = r.sService_In_Time.addSecs(1);
      r.sAgent_Resp_Time = r.sService_In_Time.addSecs(7);
      r.sConnect_Time = r.sAgent_Resp_Time.toString("yyyy-MM-dd HH:mm:ss");
      r.sCon_End_Time = r.sAgent_Resp_Time.addSecs(30 + k * 13);
      r.sDisconnect_Time = r.sCon_End_Time.toString("yyyy-MM-dd HH:mm:ss");
      r.sCaller_Id = QStringLiteral("0105555%1").arg(k, 4, 10, QChar('0'));
      r.sDnis_id = QStringLiteral("0215880001");
      r.sService_No = k % 3 ? QStringLiteral("15880001") : QString();
      r.sBuz_Name = QStringLiteral("가나상사");
      r.sAgent_Name = QStringLiteral("김상담");
      r.sCall_Result = QString::number(k % 7 ? 1 : 9);
    }
  };
  static TLog_Control_Buffer before, after;
  fill(before, 1);
  fill(after, 0);

  TfrmCTI_Log_Control view;
  view.resize(800, 338);
  view.show();
  app.processEvents();

  // A zero-interval timer runs once per turn of the event loop; the gaps
  // between its runs are how long pending messages waited.
  QElapsedTimer gap;
  qint64 longestGapNs = 0;
  bool measuring = false;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (measuring) longestGapNs = std::max(longestGapNs, gap.nsecsElapsed());
    gap.restart();
  });
  tick.start();
  view.redraw(before);  // warm-up

  // Milliseconds per redraw; "shifted" alternates the two lists.
  auto run = [&](bool shifted) {
    QElapsedTimer t;
    qint64 total = 0;
    for (int k = 0; k < n; ++k) {
      const TLog_Control_Buffer &next = shifted && k % 2 == 0 ? after : before;
      app.processEvents();
      gap.restart();
      measuring = true;
      t.restart();
      view.redraw(next);
      total += t.nsecsElapsed();
      measuring = false;
    }
    view.redraw(before);
    return double(total) / 1e6 / n;
  };
  const double same = run(false);
  const double shifted = run(true);
  std::printf("%-58s %9.2f ms\n", "redraw of 200 rows, the same calls", same);
  std::printf("%-58s %9.2f ms\n", "redraw of 200 rows, a new call on top", shifted);
  std::printf("%-58s %9.2f ms\n", "longest wait of a pending message during a redraw",
              double(longestGapNs) / 1e6);
  return 0;
}
