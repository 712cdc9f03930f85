#pragma once
// The painted widgets on the accessibility bus: the areas of a hot-spot image
// as push buttons (toggles when checkable) and the tiles of a tile list as
// list items with their owner's actions. Screen readers see them as they see
// the standard widgets.

namespace qv {

// Installs the interfaces' factory once per process; the widgets call it.
void installWidgetAccessibility();

}  // namespace qv
