#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <memory>

namespace qv {
namespace {

QMutex g_mutex;
std::shared_ptr<const MsgBoxResponder> g_responder;

constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kIconMask = 0xF0;

// The answer when no one can be asked: the box's cautious choice
// (Cancel / No), plain OK for a box that only informs.
int unattendedAnswer(unsigned flags) {
  switch (flags & kButtonMask) {
    case MB_OKCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

bool canShowWindows() {
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return false;
  // These platforms have no screen anyone looks at: an exec() there would
  // wait for ever.
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int showBox(const QString &text, const QString &caption, unsigned flags) {
  QMessageBox box;
  box.setText(text);
  box.setWindowTitle(caption);
  switch (flags & kIconMask) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  QList<QMessageBox::StandardButton> buttons;
  switch (flags & kButtonMask) {
    case MB_OKCANCEL:
      buttons = {QMessageBox::Ok, QMessageBox::Cancel};
      break;
    case MB_YESNO:
      buttons = {QMessageBox::Yes, QMessageBox::No};
      break;
    default:
      buttons = {QMessageBox::Ok};
      break;
  }
  QMessageBox::StandardButtons set;
  for (auto b : buttons) set |= b;
  box.setStandardButtons(set);
  const int defIndex = (flags & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[defIndex]);
  box.setEscapeButton(buttons.last());
  box.setWindowModality(Qt::ApplicationModal);
  if (flags & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return unattendedAnswer(flags);
  }
}

}  // namespace

void setMessageBoxResponder(MsgBoxResponder r) {
  QMutexLocker lock(&g_mutex);
  g_responder = r ? std::make_shared<const MsgBoxResponder>(std::move(r)) : nullptr;
}

bool messageBoxResponderSet() {
  QMutexLocker lock(&g_mutex);
  return g_responder != nullptr;
}

int messageBox(const QString &text, const QString &caption, unsigned flags) {
  std::shared_ptr<const MsgBoxResponder> responder;
  {
    QMutexLocker lock(&g_mutex);
    responder = g_responder;
  }
  // Called outside the lock: a responder may take its time or show a box itself.
  if (responder) return (*responder)(MsgBoxRequest{text, caption, flags});

  if (!canShowWindows()) {
    qWarning().noquote() << "message box without a display:" << caption << "-" << text;
    return unattendedAnswer(flags);
  }
  QCoreApplication *app = QCoreApplication::instance();
  if (QThread::currentThread() == app->thread()) return showBox(text, caption, flags);

  // Widgets live on the UI thread only: ask it and wait for the answer.
  int answer = unattendedAnswer(flags);
  QMetaObject::invokeMethod(
      app, [&] { answer = showBox(text, caption, flags); }, Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace qv
