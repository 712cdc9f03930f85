#pragma once
// The bell-sound test window: pick a sound file and play or stop it. The
// settings dialog makes a new one at every press of its bell button.
#include <QDialog>
#include <functional>

class QLineEdit;
class QMediaPlayer;
class QPushButton;

namespace qv {
class SoundTest;
}

class TfrmBell_Test : public QDialog {
  Q_OBJECT
 public:
  // `soundFile`: the console's current ring-sound file.
  explicit TfrmBell_Test(const QString &soundFile, QWidget *owner = nullptr);  // FormCreate
  ~TfrmBell_Test() override;

  void Button1Click();
  void bFilePlayClick();
  bool playing() const;
  // The file chooser (the open-file dialog unless replaced); "" = nothing chosen.
  void setFileChooser(std::function<QString()> choose) { m_choose = std::move(choose); }
  QMediaPlayer *player() const;

  QLineEdit *eSoundFile = nullptr;
  QPushButton *Button1 = nullptr;
  QPushButton *bFilePlay = nullptr;

 protected:
  void closeEvent(QCloseEvent *e) override;  // FormCloseQuery

 private:
  qv::SoundTest *m_sound = nullptr;  // its player (mp_test02) is made at the first play
  std::function<QString()> m_choose;
};
