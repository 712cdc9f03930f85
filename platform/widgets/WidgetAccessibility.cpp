/*
 * Gives screen readers an accessibility interface for the hot-spot image, the tile list, the
 * toggle button and every QToolButton, through one factory that Qt consults whenever it needs an
 * interface for an object. For the two painted widgets, a container interface makes one item
 * interface per index the first time it is asked for, registers it with QAccessible and keeps its
 * id until the container is destroyed. Each item holds only a guarded pointer to its widget and
 * its index, so it reads the widget's current state on every query and reports itself invalid once
 * the widget is gone or the index is out of range. Actions asked for over the bus are queued to
 * the widget's event loop instead of running inside the bus call.
 */
#include "platform/widgets/WidgetAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWindow>
#include <functional>

#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/TileList.h"
#include "platform/widgets/ToggleButton.h"

namespace qv {

namespace {

// One painted item of a widget: no object of its own, found by its index.
template <class W>
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // Nothing of the item is copied here: name, rect and state are read from the widget each time
  // they are asked for.
  ItemAccessible(W *w, int index) : m_w(w), m_index(index) {}

  // There is no QObject behind an item, so the container finds it again by its registered id.
  QObject *object() const override { return nullptr; }
  QWindow *window() const override {
    return m_w ? m_w->window()->windowHandle() : nullptr;
  }
  // The parent is the widget's own interface, which the factory below makes into the container.
  QAccessibleInterface *parent() const override {
    return m_w ? QAccessible::queryAccessibleInterface(m_w.data()) : nullptr;
  }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString &) override {}
  // Only the action interface is offered; every other interface type gives null.
  void *interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                             : nullptr;
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

 protected:
  // Actions run after the bus call returns: a handler may open a modal dialog.
  void later(std::function<void(W *)> f) const {
    // The guarded copy lets a widget deleted before the queued call runs be skipped. The lambda
    // holds no pointer to this interface, which may already be deleted by then.
    QPointer<W> w = m_w;
    QMetaObject::invokeMethod(
        m_w.data(), [w, f] { if (w) f(w.data()); }, Qt::QueuedConnection);
  }
  QRect globalRect(const QRect &r) const {
    // Item rects are in widget coordinates and the bus wants screen coordinates. An empty rect,
    // such as a tile of another page, gives a null rect.
    return m_w && !r.isEmpty() ? QRect(m_w->mapToGlobal(r.topLeft()), r.size()) : QRect();
  }

  QPointer<W> m_w;
  int m_index;
};

class HotSpotAccessible : public ItemAccessible<HotSpotImage> {
 public:
  using ItemAccessible::ItemAccessible;

  // The index can fall out of range when the image's hot spots shrink while this interface stays
  // cached.
  bool isValid() const override { return m_w && m_index < m_w->hotSpots().size(); }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    return m_w->hotSpots().at(m_index).hint;
  }
  QRect rect() const override {
    return isValid() ? globalRect(m_w->hotSpots().at(m_index).rect) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::PushButton; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const HotSpot &spot = m_w->hotSpots().at(m_index);
    // A spot that is not shown is reported both invisible and offscreen, and cannot take focus.
    const bool shown = m_w->isShown(m_index);
    s.invisible = !shown;
    s.offscreen = !shown;
    s.disabled = !m_w->isEnabled();
    s.focusable = shown;
    s.focused = shown && m_w->hasFocus() && m_w->currentIndex() == m_index;
    s.checkable = spot.checkable;
    // Checked is reported only for checkable spots; pressed follows the down flag for every spot.
    s.checked = spot.checkable && spot.down;
    s.pressed = spot.down;
    return s;
  }
  QStringList actionNames() const override {
    // With no actions while disabled or hidden, doAction below refuses everything in those states.
    if (!isValid() || !m_w->isEnabled() || !m_w->isShown(m_index)) return {};
    // For a checkable spot toggle comes first, then press; both end in the same click.
    if (m_w->hotSpots().at(m_index).checkable) return {toggleAction(), pressAction()};
    return {pressAction()};
  }
  void doAction(const QString &name) override {
    // The list is checked again now, so an action that was offered earlier but has since gone is
    // refused.
    if (!actionNames().contains(name)) return;
    const int i = m_index;
    later([i](HotSpotImage *w) { w->click(i); });
  }
};

class TileAccessible : public ItemAccessible<TileList> {
 public:
  using ItemAccessible::ItemAccessible;

  bool isValid() const override { return m_w && m_index < m_w->count(); }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    // Each text request asks tileAccess again, so the name follows the owner's current answer.
    if (t == QAccessible::Name) return m_w->tileAccess(m_index).name;
    if (t == QAccessible::Description) return m_w->tileAccess(m_index).description;
    return {};
  }
  QRect rect() const override { return isValid() ? globalRect(m_w->tileRect(m_index)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    // Tiles of other pages are there, off the screen.
    s.offscreen = m_w->tileRect(m_index).isEmpty();
    // Invisible follows the whole widget, while offscreen marks tiles of other pages.
    s.invisible = !m_w->isVisible();
    // Every valid tile can take focus, because walking with the keyboard turns pages.
    s.focusable = true;
    s.focused = m_w->hasFocus() && m_w->currentIndex() == m_index;
    // hasPopup is set when the owner offers at least one action for the tile.
    s.hasPopup = !m_w->tileAccess(m_index).actions.isEmpty();
    return s;
  }
  QStringList actionNames() const override {
    return isValid() ? m_w->tileAccess(m_index).actions : QStringList();
  }
  void doAction(const QString &name) override {
    if (!actionNames().contains(name)) return;
    const int i = m_index;
    // The action name is captured by value, as the interface may be gone when the queued call
    // runs.
    later([i, name](TileList *w) { w->triggerTileAction(i, name); });
  }
};

// A widget whose children are its painted items, made on first asking and
// kept in the accessibility cache while the widget lives.
template <class W, class Item>
class ItemsWidgetAccessible : public QAccessibleWidget {
 public:
  // The count is passed in as a function, so this template needs no method the two widget types
  // share.
  ItemsWidgetAccessible(W *w, QAccessible::Role role, std::function<int(const W *)> count)
      : QAccessibleWidget(w, role), m_count(std::move(count)) {}
  ~ItemsWidgetAccessible() override {
    // Deleting each registered id also removes that item from Qt's interface cache.
    for (QAccessible::Id id : std::as_const(m_items)) QAccessible::deleteAccessibleInterface(id);
  }

  // The count is read from the widget on every call, never cached.
  int childCount() const override { return m_count(self()); }
  QAccessibleInterface *child(int index) const override {
    // Cached items beyond the current count remain in the hash but are not returned.
    if (index < 0 || index >= childCount()) return nullptr;
    auto it = m_items.constFind(index);
    // One interface per index, made once and returned again later, so a screen reader keeps the
    // same object for an item. const_cast is needed because child() is const while the item needs
    // a non-const widget for its actions.
    if (it == m_items.constEnd())
      it = m_items.insert(index, QAccessible::registerAccessibleInterface(
                                     new Item(const_cast<W *>(self()), index)));
    return QAccessible::accessibleInterface(*it);
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    // A cached item whose index is now at or beyond the count gives -1, just as an unknown one
    // does.
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == child)
        return it.key() < childCount() ? it.key() : -1;
    return -1;
  }
  QAccessibleInterface *childAt(int x, int y) const override {
    // The scan creates interfaces for every index it passes. Coordinates are screen ones, as item
    // rects are, and the first visible, on-screen match wins.
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface *c = child(i);
      if (c && !c->state().invisible && !c->state().offscreen && c->rect().contains(x, y))
        return c;
    }
    return nullptr;
  }
  QAccessibleInterface *focusChild() const override {
    const W *w = self();
    // No focus child while the widget lacks focus or has no current item (currentIndex -1).
    if (!w->hasFocus() || w->currentIndex() < 0) return nullptr;
    return child(w->currentIndex());
  }

 private:
  const W *self() const { return static_cast<const W *>(widget()); }

  std::function<int(const W *)> m_count;
  // Mutable so that child(), a const method, can fill the cache lazily.
  mutable QHash<int, QAccessible::Id> m_items;
};

class ToggleButtonAccessible : public QAccessibleWidget {
 public:
  explicit ToggleButtonAccessible(ToggleButton *b) : QAccessibleWidget(b, QAccessible::PushButton) {}

  QString text(QAccessible::Text t) const override {
    // Its caption, not the title of the group it sits in.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return button()->text().remove(QLatin1Char('&')).trimmed();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    // The base state is kept and only the check and press flags are overridden.
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    // Pressed while on, and also while held down by the mouse before it toggles.
    s.pressed = button()->isChecked() || button()->isDown();
    return s;
  }
  QStringList actionNames() const override {
    if (!button()->isEnabled()) return {};
    // Both names lead to the same click, which flips the checked state.
    return {toggleAction(), pressAction()};
  }
  // A click from animateClick toggles the button, which sends the pressed state-change event made
  // in the constructor.
  void doAction(const QString &name) override {
    // A click after the bus call returns, as the standard buttons do.
    if (actionNames().contains(name)) button()->animateClick();
  }

 private:
  ToggleButton *button() const { return static_cast<ToggleButton *>(widget()); }
};

// A tool button. Qt's own interface offers only "ShowMenu" for one that
// opens its menu at once on a press, and does nothing on it; this one opens
// the menu, after the bus call returns (the menu runs its own loop). Its menu
// may be set after its interface was made, so that is looked at each time.
class ToolButtonAccessible : public QAccessibleWidget {
 public:
  explicit ToolButtonAccessible(QToolButton *b) : QAccessibleWidget(b, QAccessible::PushButton) {}

  QAccessible::Role role() const override {
    // The role is chosen at each call, since a menu may be set or removed later.
    return button()->menu() ? QAccessible::ButtonMenu : QAccessible::PushButton;
  }
  // Its menu is its child: a popup is no child of the application on the
  // bus, so a screen reader finds the menu's items only here.
  int childCount() const override { return button()->menu() ? 1 : 0; }
  // Child 0 is the menu's own interface from Qt's cache.
  QAccessibleInterface *child(int index) const override {
    QMenu *m = button()->menu();
    return index == 0 && m ? QAccessible::queryAccessibleInterface(m) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface *c) const override {
    return c && button()->menu() && c->object() == button()->menu() ? 0 : -1;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      const QString s = button()->text().remove(QLatin1Char('&')).trimmed();
      // An icon-only button has no caption, so its tool tip names it; a caption such as "&Print"
      // gives "Print".
      return s.isEmpty() ? button()->toolTip() : s;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.hasPopup = button()->menu() != nullptr;
    s.checkable = button()->isCheckable();
    s.checked = button()->isChecked();
    s.pressed = button()->isDown() || button()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    if (!button()->isEnabled()) return {};
    QStringList names;
    // Actions are listed as show menu, then toggle, then press.
    if (button()->menu()) names << showMenuAction();
    if (button()->isCheckable()) names << toggleAction();
    names << pressAction();
    return names;
  }
  void doAction(const QString &name) override {
    if (!actionNames().contains(name)) return;
    QPointer<QToolButton> b = button();
    // A press on a button with a menu in instant-popup mode opens the menu as well, as a mouse
    // press would.
    const bool menu = name == showMenuAction() ||
                      (b->menu() && b->popupMode() == QToolButton::InstantPopup);
    QMetaObject::invokeMethod(
        b.data(),
        [b, menu] {
          // The button may have been deleted before the queued call ran.
          if (!b) return;
          if (menu)
            b->showMenu();
          else
            b->click();
        },
        Qt::QueuedConnection);
  }

 private:
  QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
};

// The class name must match exactly before the cast is tried, so a subclass with its own meta
// class name is not matched here. Null leaves the object to Qt's other factories.
QAccessibleInterface *factory(const QString &className, QObject *object) {
  if (className == QLatin1String("QToolButton"))
    if (auto *b = qobject_cast<QToolButton *>(object)) return new ToolButtonAccessible(b);
  if (className == QLatin1String(ToggleButton::staticMetaObject.className()))
    if (auto *b = qobject_cast<ToggleButton *>(object)) return new ToggleButtonAccessible(b);
  // Hot-spot images become a grouping of push buttons and tile lists a list of items, each
  // counting children by its own size.
  if (className == QLatin1String(HotSpotImage::staticMetaObject.className()))
    if (auto *w = qobject_cast<HotSpotImage *>(object))
      return new ItemsWidgetAccessible<HotSpotImage, HotSpotAccessible>(
          w, QAccessible::Grouping, [](const HotSpotImage *h) { return int(h->hotSpots().size()); });
  if (className == QLatin1String(TileList::staticMetaObject.className()))
    if (auto *w = qobject_cast<TileList *>(object))
      return new ItemsWidgetAccessible<TileList, TileAccessible>(
          w, QAccessible::List, [](const TileList *t) { return t->count(); });
  return nullptr;
}

}  // namespace

ToggleButton::ToggleButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {
  // Installed before anything else, so the factory is in place when the button's interface is
  // first asked for.
  installWidgetAccessibility();
  setCheckable(true);
  // The pressed state changes with the checked one.
  connect(this, &QAbstractButton::toggled, this, [this] {
    // The event is not built when no accessibility client is active.
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    // Only the pressed flag is marked as changed; its new value is read back from state().
    changed.pressed = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
  });
}

void installWidgetAccessibility() {
  // A function-local static is initialised once even when several threads call this, so the
  // factory is installed only once.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

}  // namespace qv
