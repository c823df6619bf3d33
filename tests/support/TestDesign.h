// Putting test pictures into a design's parts: the tests' loaders fill a TNkDIB, and a design's
// pictures are never changed in place, so each load goes into a new picture that then replaces
// the part's.
#pragma once

#include <exception>
#include <memory>

#include "clock/ClockDesign.h"

namespace qv::test {

// A new picture for the design's slot: it converts to the picture for a loader to fill, and at
// the end of the statement the picture goes into the slot (the part's file, loaded flag and key
// mask stay as they were), unless the statement raised. test::LoadSolid(Into(d, Background), ...)
class Into {
public:
    Into(ClockDesign& design, PartSlot slot)
        : design_(design), slot_(slot), picture_(std::make_shared<TNkDIB>()),
          exceptions_(std::uncaught_exceptions()) {}
    ~Into() {
        if (std::uncaught_exceptions() == exceptions_) design_.SetPicture(slot_, std::move(picture_));
    }
    Into(const Into&) = delete;
    Into& operator=(const Into&) = delete;
    operator TNkDIB&() { return *picture_; }

private:
    ClockDesign& design_;
    PartSlot slot_;
    std::shared_ptr<TNkDIB> picture_;
    int exceptions_;
};

}  // namespace qv::test
