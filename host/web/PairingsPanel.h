#pragma once
// The paired web pages, one Origin a line, each revocable by the agent: a
// revoked page must be approved again before it can use the control.
#include <QGroupBox>

class QListWidget;
class QPushButton;

namespace qv::host {

class PairingsPanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit PairingsPanel(QWidget *parent = nullptr);
  void reload();

 signals:
  void revoked(const QString &origin);

 private:
  QListWidget *m_list;
  QPushButton *m_revoke;
};

}  // namespace qv::host
