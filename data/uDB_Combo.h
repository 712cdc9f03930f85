#pragma once
// Fills a combo box from a choice list of the data module; each item carries
// its entry's ID as item data (empty for "(전체)").
#include <QComboBox>
#include <QVector>

#include "data/uDB_Query.h"

namespace qv {

inline void fillComboBox(QComboBox *box, const QVector<TComboChoice> &choices) {
  if (!box) return;
  box->clear();
  for (const TComboChoice &c : choices) box->addItem(c.text, c.id);
}

}  // namespace qv
