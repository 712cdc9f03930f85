// The remote-support viewer program. It reads no arguments and keeps no
// settings: Qt and the web engine see the program name only.
#include <QApplication>

#include "remote_viewer/uMain.h"

int main(int argc, char **argv) {
  (void)argc;
  int qtArgc = 1;
  char *qtArgv[] = {argv[0], nullptr};
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(true);
  TfrmMain form;
  form.show();
  return app.exec();
}
