#include "keywait.h"

#include <conio.h>

namespace quillmap {

void waitForKey() {
    // A function or arrow key comes as a prefix byte and a second code.
    const int key = _getch();
    if (key == 0 || key == 0xE0)
        _getch();
}

} // namespace quillmap
