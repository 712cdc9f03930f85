/*
 * Provides a small test window: a field for a sound file, a chooser button and a play/stop button.
 * Playback goes through a SoundTest named mp_test02, whose callback flips the button caption
 * between 듣기 and 정지. The chooser is a std::function so it can be replaced. On close, the sound
 * player is released and the window deletes itself.
 */
#include "dialogs/uBell_Test.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "dialogs/SoundTest.h"
#include "platform/msgbox.h"
#include "platform/widgets/FieldLabel.h"

using namespace qv;

TfrmBell_Test::TfrmBell_Test(const QString &soundFile, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmBell_Test"));
  // The window deletes itself when closed, so the caller must not keep its pointer after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("벨소리 테스트"));
  auto *lay = new QHBoxLayout(this);
  auto *soundLabel = new QLabel(QStringLiteral("벨소리"), this);
  lay->addWidget(soundLabel);
  eSoundFile = new QLineEdit(soundFile, this);
  eSoundFile->setObjectName(QStringLiteral("eSoundFile"));
  labelField(soundLabel, eSoundFile);
  eSoundFile->setMinimumWidth(260);
  lay->addWidget(eSoundFile, 1);
  Button1 = new QPushButton(QStringLiteral("..."), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setFixedWidth(28);
  lay->addWidget(Button1);
  bFilePlay = new QPushButton(QStringLiteral("듣기"), this);
  bFilePlay->setObjectName(QStringLiteral("bFilePlay"));
  lay->addWidget(bFilePlay);
  // The callback runs after every toggle change and keeps the button caption in step with the
  // playing state.
  m_sound = new SoundTest(this, QStringLiteral("mp_test02"), [this](bool playing) {
    bFilePlay->setText(playing ? QStringLiteral("정지") : QStringLiteral("듣기"));
  });
  connect(Button1, &QPushButton::clicked, this, &TfrmBell_Test::Button1Click);
  connect(bFilePlay, &QPushButton::clicked, this, &TfrmBell_Test::bFilePlayClick);
  adjustSize();
  // The window is centred on the primary screen's available area; if there is no screen, it stays
  // where it was placed.
  if (const QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  // The default chooser is set last. setFileChooser can replace it at any time after construction.
  m_choose = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Open cover text"), QString(),
                                        QStringLiteral("Files (*.wav *.mp3)"));
  };
}

TfrmBell_Test::~TfrmBell_Test() = default;

void TfrmBell_Test::Button1Click() {
  const QString file = m_choose ? m_choose() : QString();
  // A cancelled or empty choice leaves the field unchanged and shows a prompt instead.
  if (file.isEmpty()) {
    messageBox(QStringLiteral("Text 파일을 선택해 주세요"), QString(), MB_OK);
    return;
  }
  eSoundFile->setText(file);
}

void TfrmBell_Test::bFilePlayClick() {
  m_sound->toggle(eSoundFile->text());
}

bool TfrmBell_Test::playing() const {
  return m_sound->playing();
}

QMediaPlayer *TfrmBell_Test::player() const {
  return m_sound->player();
}

void TfrmBell_Test::closeEvent(QCloseEvent *e) {
  // The player is released before the close is accepted, so playback stops and the player is freed
  // before the self-deleting window goes away.
  m_sound->release();
  e->accept();
}
