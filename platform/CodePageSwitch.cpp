/*
 * Switches a code page, keeping the replaced value in found_ (0 for none) until Restore writes it
 * back.
 */
#include "platform/CodePageSwitch.h"

namespace qv::sys {

bool CodePageSwitch::SwitchTo(unsigned wanted) {
    if (found_.load() != 0) return write_(wanted);
    const unsigned found = read_();
    if (found == 0 || found == wanted || !write_(wanted)) return false;
    found_.store(found);
    return true;
}

void CodePageSwitch::Restore() {
    // Exchanging in 0 makes a second Restore do nothing.
    if (const unsigned found = found_.exchange(0); found != 0) (void)write_(found);
}

}  // namespace qv::sys
