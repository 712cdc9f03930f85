/*
 * Plays and stops a test sound for a form through one toggle. toggle checks the file, builds the
 * QMediaPlayer and its audio output on first use, then either starts playback or stops. stop()
 * resets the flag and reports the change through the `shown` callback. Player errors and end of
 * media both route through stop(). release() frees the player so the next play builds a fresh one.
 */
#include "dialogs/SoundTest.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/msgbox.h"

namespace qv {

namespace {
void errorBox(const QString &text) {
  messageBox(text, QStringLiteral("오류"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}
}  // namespace

SoundTest::SoundTest(QObject *owner, QString playerName, std::function<void(bool)> shown)
    : QObject(owner), m_playerName(std::move(playerName)), m_shown(std::move(shown)) {}

SoundTest::~SoundTest() {
  if (!m_player) return;
  // Disconnecting first means the stop() below cannot trigger the lambdas, which would call
  // `shown` on a form that may already be destroyed.
  m_player->disconnect(this);  // the form's widgets may be gone already
  m_player->stop();
}

void SoundTest::toggle(const QString &file) {
  // The file is checked on every press, including one that would stop playback.
  if (!QFileInfo(file).isFile()) {
    errorBox(QStringLiteral("벨소리 파일이 존재하지 않습니다..!!!"));
    return;
  }
  if (!m_player) {
    m_player = new QMediaPlayer(this);
    m_player->setObjectName(m_playerName);
    m_output = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e) {
      // A NoError signal is ignored; any real error stops playback and shows the unsupported-file
      // box.
      if (e == QMediaPlayer::NoError) return;
      stop();
      errorBox(QStringLiteral("지원하지 않는 음원 파일입니다!!"));
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
      // When playback reaches the end, the toggle returns to its stopped state and the form is
      // told.
      if (s == QMediaPlayer::EndOfMedia) stop();
    });
  }
  if (m_playing) {
    stop();
    return;
  }
  m_playing = true;
  m_player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  m_player->play();
  if (m_shown) m_shown(true);
}

void SoundTest::stop() {
  m_playing = false;
  if (m_player) m_player->stop();
  if (m_shown) m_shown(false);
}

void SoundTest::release() {
  if (!m_player) return;
  m_player->disconnect(this);
  m_player->stop();
  // The audio output is a child of the player and is deleted with it, which is why both pointers
  // are cleared.
  delete m_player;
  m_player = nullptr;
  m_output = nullptr;
}

}  // namespace qv
