// Base class of the part picture classes.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace qv {

class TNkGraphic : public TGraphic {
public:
    // The clipboard format of the class.
    virtual uint32_t ClipboardFormat() const = 0;
};

}  // namespace qv
