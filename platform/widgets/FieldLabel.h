#pragma once
// A field takes its label's words as its accessible name (without the
// trailing colon), and the label points to it, so a screen reader says what
// the field is for.
#include <QLabel>
#include <QString>
#include <QWidget>

namespace qv {

inline QString fieldName(const QString &labelText) {
  QString s = labelText.trimmed();
  while (s.endsWith(QLatin1Char(':'))) s.chop(1);
  return s.trimmed();
}

inline void labelField(QLabel *label, QWidget *field) {
  label->setBuddy(field);
  field->setAccessibleName(fieldName(label->text()));
}

}  // namespace qv
