#include "dialogs/uBell_Test.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "platform/msgbox.h"

using namespace qv;

namespace {
void errorBox(const QString &text) {
  messageBox(text, QStringLiteral("오류"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}
}  // namespace

TfrmBell_Test::TfrmBell_Test(const QString &soundFile, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmBell_Test"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("벨소리 테스트"));
  auto *lay = new QHBoxLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("벨소리"), this));
  eSoundFile = new QLineEdit(soundFile, this);
  eSoundFile->setObjectName(QStringLiteral("eSoundFile"));
  eSoundFile->setMinimumWidth(260);
  lay->addWidget(eSoundFile, 1);
  Button1 = new QPushButton(QStringLiteral("..."), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setFixedWidth(28);
  lay->addWidget(Button1);
  bFilePlay = new QPushButton(QStringLiteral("듣기"), this);
  bFilePlay->setObjectName(QStringLiteral("bFilePlay"));
  lay->addWidget(bFilePlay);
  connect(Button1, &QPushButton::clicked, this, &TfrmBell_Test::Button1Click);
  connect(bFilePlay, &QPushButton::clicked, this, &TfrmBell_Test::bFilePlayClick);
  adjustSize();
  if (const QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  m_choose = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Open cover text"), QString(),
                                        QStringLiteral("Files (*.wav *.mp3)"));
  };
}

TfrmBell_Test::~TfrmBell_Test() = default;

void TfrmBell_Test::Button1Click() {
  const QString file = m_choose ? m_choose() : QString();
  if (file.isEmpty()) {
    messageBox(QStringLiteral("Text 파일을 선택해 주세요"), QString(), MB_OK);
    return;
  }
  eSoundFile->setText(file);
}

void TfrmBell_Test::bFilePlayClick() {
  const QString file = eSoundFile->text();
  if (!mp_test02) {
    mp_test02 = new QMediaPlayer(this);
    mp_test02->setObjectName(QStringLiteral("mp_test02"));
    m_output = new QAudioOutput(mp_test02);
    mp_test02->setAudioOutput(m_output);
    connect(mp_test02, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error e) {
      if (e != QMediaPlayer::NoError) errorBox(QStringLiteral("지원하지 않는 음원 파일입니다!!"));
    });
  }
  mp_test02->setSource(QUrl::fromLocalFile(file));
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    errorBox(QStringLiteral("벨소리 파일이 존재하지 않습니다..!!!"));
    return;
  }
  if (!m_playing) {
    m_playing = true;
    mp_test02->play();
    bFilePlay->setText(QStringLiteral("정지"));
  } else {
    m_playing = false;
    mp_test02->stop();
    bFilePlay->setText(QStringLiteral("듣기"));
  }
}

void TfrmBell_Test::closeEvent(QCloseEvent *e) {
  if (mp_test02) {
    mp_test02->stop();
    delete mp_test02;
    mp_test02 = nullptr;
  }
  e->accept();
}
