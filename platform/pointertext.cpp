/*
 * Finds the text shown under the mouse pointer by trying three sources in turn. First comes a
 * widget of this process. Next, when built with the accessibility library, the fields of other
 * programs on the accessibility bus. Last comes the X11 window title found by walking the window
 * tree under the pointer. Each later source is asked only when the one before it finds no widget
 * or returns empty text. The GObject and xcb helpers tie each library reference to a scope, so
 * every early return frees what it holds.
 */
#include "platform/pointertext.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTextEdit>
#include <QWidget>
#include <memory>

#ifdef QV_HAVE_ATSPI
// The accessibility library's headers use "signals" as a name.
#undef signals
#include <atspi/atspi.h>
#define signals Q_SIGNALS
#endif

namespace qv {

namespace {

// What a window of this process under the pointer shows as its text.
QString ownWidgetText(QWidget *w) {
  // Walks up from the hit widget to its parents, and the first text-bearing class or top-level
  // window wins. A plain container inside a dialog therefore yields the dialog's title.
  for (QWidget *x = w; x; x = x->parentWidget()) {
    if (auto *e = qobject_cast<QLineEdit *>(x)) return e->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(x)) return t->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(x)) return t->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(x)) return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(x)) return b->text();
    if (x->isWindow()) return x->windowTitle();
  }
  return {};
}

#ifdef QV_HAVE_ATSPI

// Releases one GObject reference when the owning pointer dies; a null pointer is skipped.
template <typename T>
struct GUnref {
  void operator()(T *p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// Takes ownership of a GLib-allocated string, copies it as UTF-8 and frees it; null gives an empty
// string.
QString takeGString(gchar *s) {
  if (!s) return {};
  const QString out = QString::fromUtf8(s);
  g_free(s);
  return out;
}

// The deepest accessible under the screen point, starting at `acc`.
GPtr<AtspiAccessible> deepestAt(AtspiAccessible *acc, int x, int y) {
  // Takes its own reference, so the result can be released in the same way whether or not any
  // descent happened, and the caller's reference is untouched.
  GPtr<AtspiAccessible> current(static_cast<AtspiAccessible *>(g_object_ref(acc)));
  // Descent is capped at 32 levels. It stops at an object without a component interface, with no
  // child at the point, or whose child at the point is itself.
  for (int depth = 0; depth < 32; ++depth) {
    GPtr<AtspiComponent> comp(atspi_accessible_get_component_iface(current.get()));
    if (!comp) break;
    GError *err = nullptr;
    GPtr<AtspiAccessible> child(
        atspi_component_get_accessible_at_point(comp.get(), x, y, ATSPI_COORD_TYPE_SCREEN, &err));
    if (err) g_error_free(err);
    if (!child || child.get() == current.get()) break;
    current = std::move(child);
  }
  return current;
}

// The text (or else the name) of an accessible.
QString accessibleText(AtspiAccessible *acc) {
  GError *err = nullptr;
  // The text interface is tried first, reading characters 0 to n. When counting fails or the text
  // is empty, the name is used instead; err is reset so that the name call gets a null error slot.
  if (GPtr<AtspiText> text{atspi_accessible_get_text_iface(acc)}) {
    const gint n = atspi_text_get_character_count(text.get(), &err);
    if (err) {
      g_error_free(err);
      err = nullptr;
    } else if (n > 0) {
      const QString t = takeGString(atspi_text_get_text(text.get(), 0, n, &err));
      if (err) g_error_free(err);
      if (!t.isEmpty()) return t;
      err = nullptr;
    }
  }
  const QString name = takeGString(atspi_accessible_get_name(acc, &err));
  if (err) g_error_free(err);
  return name;
}

// The text of another program's field under the point, through the
// accessibility bus; empty when none answers.
QString accessibleTextAt(const QPoint &p) {
  static const bool ready = atspi_init() >= 0;  // 1: already initialised
  if (!ready) return {};
  GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return {};
  GError *err = nullptr;
  const gint apps = atspi_accessible_get_child_count(desktop.get(), &err);
  if (err) {
    g_error_free(err);
    return {};
  }
  const guint self = guint(getpid());
  // Each failed call frees its error and clears err before moving on, so the next call again
  // starts with a null error slot.
  for (gint i = 0; i < apps; ++i) {
    GPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
    if (err) {
      g_error_free(err);
      err = nullptr;
      continue;
    }
    if (!app) continue;
    // Never ask ourselves: we would wait for our own answer.
    const guint pid = atspi_accessible_get_process_id(app.get(), &err);
    if (err) {
      g_error_free(err);
      err = nullptr;
      continue;
    }
    if (pid == self) continue;
    const gint windows = atspi_accessible_get_child_count(app.get(), &err);
    if (err) {
      g_error_free(err);
      err = nullptr;
      continue;
    }
    for (gint w = 0; w < windows; ++w) {
      GPtr<AtspiAccessible> win(atspi_accessible_get_child_at_index(app.get(), w, &err));
      if (err) {
        g_error_free(err);
        err = nullptr;
        continue;
      }
      if (!win) continue;
      GPtr<AtspiComponent> comp(atspi_accessible_get_component_iface(win.get()));
      if (!comp) continue;
      // Only windows whose screen extent holds the point are searched. The first non-empty text
      // wins, in the bus's order of programs and windows.
      const gboolean inside =
          atspi_component_contains(comp.get(), p.x(), p.y(), ATSPI_COORD_TYPE_SCREEN, &err);
      if (err) {
        g_error_free(err);
        err = nullptr;
        continue;
      }
      if (!inside) continue;
      GPtr<AtspiAccessible> hit = deepestAt(win.get(), p.x(), p.y());
      const QString text = accessibleText(hit.get());
      if (!text.isEmpty()) return text;
    }
  }
  return {};
}

#endif  // QV_HAVE_ATSPI

// The name of an X window (_NET_WM_NAME, else WM_NAME); empty when it has none.
QString x11WindowName(xcb_connection_t *c, xcb_window_t w) {
  // Atom names are passed without their terminating null: "_NET_WM_NAME" gives length 12.
  static const char netWmName[] = "_NET_WM_NAME";
  static const char utf8[] = "UTF8_STRING";
  auto atom = [c](const char *name, size_t len) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(len), name), nullptr), &free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  };
  auto property = [c, w](xcb_atom_t prop, xcb_atom_t type) -> QByteArray {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr), &free);
    if (!r) return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
  };
  const QByteArray net =
      property(atom(netWmName, sizeof netWmName - 1), atom(utf8, sizeof utf8 - 1));
  // The UTF-8 name is preferred; the older WM_NAME is decoded with the local 8-bit codec.
  if (!net.isEmpty()) return QString::fromUtf8(net);
  return QString::fromLocal8Bit(property(XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

// The title of the window under the pointer: the first window with a name
// on the way from the root down to the deepest one there.
QString x11TitleAtPointer() {
  // A fresh connection to the default display is opened for each call and closed on every return
  // path.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                 &xcb_disconnect);
  if (!c || xcb_connection_has_error(c.get())) return {};
  const xcb_setup_t *setup = xcb_get_setup(c.get());
  const xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // Only the first screen's root window is searched.
  if (!it.rem) return {};
  xcb_window_t w = it.data->root;
  // Each query reports the child of w that holds the pointer. The walk stops after 16 levels or at
  // the first named window, which may be a frame above the program's own window.
  for (int depth = 0; depth < 16; ++depth) {
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> r(
        xcb_query_pointer_reply(c.get(), xcb_query_pointer(c.get(), w), nullptr), &free);
    if (!r || r->child == XCB_WINDOW_NONE) break;
    w = r->child;
    const QString name = x11WindowName(c.get(), w);
    if (!name.isEmpty()) return name;
  }
  return {};
}

}  // namespace

QString Window_TextAtPointer() {
  // A widget of this process under the pointer ends the search, and its text is returned even when
  // empty.
  if (QWidget *w = QApplication::widgetAt(QCursor::pos())) return ownWidgetText(w);
  const QPoint p = QCursor::pos();
#ifdef QV_HAVE_ATSPI
  const QString text = accessibleTextAt(p);
  if (!text.isEmpty()) return text;
#endif
  return x11TitleAtPointer();
}

}  // namespace qv
