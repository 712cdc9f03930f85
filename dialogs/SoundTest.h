#pragma once
// The play/stop toggle of a sound test, shared by the settings dialog's bell
// page and the bell test window: the player is made at the first play, a
// missing file or one the player cannot play shows its box, and the form
// shows the toggle's state through `shown`.
#include <QObject>
#include <QString>
#include <functional>

class QMediaPlayer;
class QAudioOutput;

namespace qv {

class SoundTest : public QObject {
 public:
  // `playerName`: the player's object name; `shown(playing)`: after every
  // change of the toggle.
  SoundTest(QObject *owner, QString playerName, std::function<void(bool)> shown);
  ~SoundTest() override;

  // Plays `file` when stopped, else stops.
  void toggle(const QString &file);
  void stop();
  // Stops and frees the player (the next play makes a new one).
  void release();

  bool playing() const { return m_playing; }
  QMediaPlayer *player() const { return m_player; }

 private:
  const QString m_playerName;
  std::function<void(bool)> m_shown;
  QMediaPlayer *m_player = nullptr;
  QAudioOutput *m_output = nullptr;
  bool m_playing = false;
};

}  // namespace qv
