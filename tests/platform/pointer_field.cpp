// A second program for the pointer-text test: one field at a given place on
// the screen, its text and its window title from the arguments. Prints
// "ready" once the window is shown.
//   pointer_field X Y W H TEXT TITLE
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 7) return 2;
  QLineEdit field(a.at(5));
  field.setWindowTitle(a.at(6));
  field.setWindowFlag(Qt::FramelessWindowHint);
  field.setGeometry(a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt(), a.at(4).toInt());
  field.show();
  QTimer::singleShot(300, [] {
    std::puts("ready");
    std::fflush(stdout);
  });
  return app.exec();
}
