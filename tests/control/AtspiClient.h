#pragma once
// What a screen reader does on the accessibility bus, through libatspi only:
// a private session bus and bus launcher (stopped by their PIDs), objects
// found by role and name, their actions done, their states and text read or
// set, and events listened to.
#include <atspi/atspi.h>

#include <QProcess>
#include <QStringList>
#include <QtTest>
#include <functional>

namespace qv::test {

// Owns one reference of an AT-SPI object (GObject).
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T *p) : m_p(p) {}
  Ref(const Ref &o) : m_p(o.m_p) {
    if (m_p) g_object_ref(m_p);
  }
  Ref &operator=(Ref o) {
    std::swap(m_p, o.m_p);
    return *this;
  }
  ~Ref() {
    if (m_p) g_object_unref(m_p);
  }
  T *get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T *m_p = nullptr;
};
using Acc = Ref<AtspiAccessible>;

inline QString takeString(gchar *s) {
  const QString out = s ? QString::fromUtf8(s) : QString();
  g_free(s);
  return out;
}

inline QString nameOf(const Acc &a) {
  GError *err = nullptr;
  const QString n = takeString(atspi_accessible_get_name(a.get(), &err));
  g_clear_error(&err);
  return n;
}

inline AtspiRole roleOf(const Acc &a) {
  GError *err = nullptr;
  const AtspiRole r = atspi_accessible_get_role(a.get(), &err);
  g_clear_error(&err);
  return r;
}

inline bool hasState(const Acc &a, AtspiStateType s) {
  Ref<AtspiStateSet> set(atspi_accessible_get_state_set(a.get()));
  return set && atspi_state_set_contains(set.get(), s);
}

inline QList<Acc> childrenOf(const Acc &a) {
  GError *err = nullptr;
  QList<Acc> out;
  const gint n = atspi_accessible_get_child_count(a.get(), &err);
  g_clear_error(&err);
  for (gint i = 0; i < n; ++i) {
    Acc c(atspi_accessible_get_child_at_index(a.get(), i, &err));
    g_clear_error(&err);
    if (c) out << c;
  }
  return out;
}

// Every object under `root` (itself included) that `match` takes, looking
// only into shown objects and not into tables and trees (their cells are
// many and hold nothing searched for here).
inline QList<Acc> findAll(const Acc &root, const std::function<bool(const Acc &)> &match) {
  QList<Acc> out;
  if (!root) return out;
  if (match(root)) out << root;
  const AtspiRole r = roleOf(root);
  if (r == ATSPI_ROLE_TABLE || r == ATSPI_ROLE_TREE_TABLE || r == ATSPI_ROLE_TREE) return out;
  for (const Acc &c : childrenOf(root)) {
    if (!hasState(c, ATSPI_STATE_VISIBLE)) continue;
    out << findAll(c, match);
  }
  return out;
}

inline Acc findOne(const Acc &root, AtspiRole role, const QString &name) {
  const QList<Acc> all =
      findAll(root, [&](const Acc &a) { return roleOf(a) == role && nameOf(a) == name; });
  return all.isEmpty() ? Acc() : all.first();
}

inline QStringList actionNames(const Acc &a) {
  QStringList out;
  Ref<AtspiAction> act(atspi_accessible_get_action_iface(a.get()));
  if (!act) return out;
  GError *err = nullptr;
  const gint n = atspi_action_get_n_actions(act.get(), &err);
  g_clear_error(&err);
  for (gint i = 0; i < n; ++i) {
    out << takeString(atspi_action_get_action_name(act.get(), i, &err));
    g_clear_error(&err);
  }
  return out;
}

// Does the action of that name; false when the object has none such.
inline bool doAction(const Acc &a, const QString &name) {
  const int i = int(actionNames(a).indexOf(name));
  if (i < 0) return false;
  Ref<AtspiAction> act(atspi_accessible_get_action_iface(a.get()));
  GError *err = nullptr;
  const bool ok = atspi_action_do_action(act.get(), i, &err);
  if (err) qWarning("do action %s: %s", qPrintable(name), err->message);
  g_clear_error(&err);
  return ok;
}

inline bool setText(const Acc &a, const QString &text) {
  Ref<AtspiEditableText> e(atspi_accessible_get_editable_text_iface(a.get()));
  if (!e) return false;
  GError *err = nullptr;
  const bool ok = atspi_editable_text_set_text_contents(e.get(), text.toUtf8().constData(), &err);
  g_clear_error(&err);
  return ok;
}

inline QString textOf(const Acc &a) {
  Ref<AtspiText> t(atspi_accessible_get_text_iface(a.get()));
  if (!t) return {};
  GError *err = nullptr;
  const gint n = atspi_text_get_character_count(t.get(), &err);
  g_clear_error(&err);
  const QString s = takeString(atspi_text_get_text(t.get(), 0, n, &err));
  g_clear_error(&err);
  return s;
}

// The application on the bus that runs as process `pid`.
inline Acc applicationOf(qint64 pid) {
  Acc desktop(atspi_get_desktop(0));
  for (const Acc &app : childrenOf(desktop)) {
    GError *err = nullptr;
    const guint p = atspi_accessible_get_process_id(app.get(), &err);
    g_clear_error(&err);
    if (qint64(p) == pid) return app;
  }
  return {};
}

// Events of one type as they arrive (the glib main loop Qt runs delivers
// them): their source and type.
class EventLog {
 public:
  struct Event {
    Acc source;
    QString type;
  };
  explicit EventLog(const char *type) {
    m_listener = Ref<AtspiEventListener>(atspi_event_listener_new(&EventLog::onEvent, this, nullptr));
    GError *err = nullptr;
    m_ok = atspi_event_listener_register(m_listener.get(), type, &err);
    g_clear_error(&err);
    m_type = type;
  }
  ~EventLog() {
    GError *err = nullptr;
    atspi_event_listener_deregister(m_listener.get(), m_type.constData(), &err);
    g_clear_error(&err);
  }
  bool ok() const { return m_ok; }
  const QList<Event> &events() const { return m_events; }
  void clear() { m_events.clear(); }

 private:
  static void onEvent(AtspiEvent *e, void *self) {
    auto *log = static_cast<EventLog *>(self);
    g_object_ref(e->source);
    log->m_events << Event{Acc(e->source), QString::fromUtf8(e->type)};
    g_boxed_free(ATSPI_TYPE_EVENT, e);
  }
  Ref<AtspiEventListener> m_listener;
  QByteArray m_type;
  bool m_ok = false;
  QList<Event> m_events;
};

}  // namespace qv::test
