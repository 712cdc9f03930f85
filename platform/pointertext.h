#pragma once
// The text of the window under the mouse pointer, as a program on the PC
// would read the window there: a field's text, a button's caption, a
// top-level window's title.
#include <QString>

namespace qv {

// Empty when nothing with a text is under the pointer.
QString Window_TextAtPointer();

}  // namespace qv
