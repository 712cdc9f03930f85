#include "host/web/PairingsPanel.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/web/WebBridge.h"

namespace qv::host {

// Lists the stored pairings, one Origin per row, and lets the agent revoke the selected one: its
// value is deleted from the store, the list is reloaded, and revoked is emitted so the bridge can
// close that Origin's open pages.
PairingsPanel::PairingsPanel(QWidget *parent) : QGroupBox(QStringLiteral("웹 페이지"), parent) {
  setObjectName(QStringLiteral("WebPairings"));
  auto *layout = new QVBoxLayout(this);
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("lstPairedOrigins"));
  m_revoke = new QPushButton(QStringLiteral("연결 해제"), this);
  m_revoke->setObjectName(QStringLiteral("bRevoke"));
  // The button is enabled only while a row is selected; each reload clears the list and disables
  // it again.
  m_revoke->setEnabled(false);
  layout->addWidget(m_list);
  layout->addWidget(m_revoke);
  connect(m_list, &QListWidget::currentRowChanged, this,
          [this](int row) { m_revoke->setEnabled(row >= 0); });
  connect(m_revoke, &QPushButton::clicked, this, [this] {
    const QListWidgetItem *item = m_list->currentItem();
    if (!item) return;
    const QString origin = item->text();
    unpairOrigin(origin);
    reload();
    emit revoked(origin);
  });
  reload();
}

void PairingsPanel::reload() {
  m_list->clear();
  m_list->addItems(pairedOrigins());
  m_revoke->setEnabled(false);
}

}  // namespace qv::host
