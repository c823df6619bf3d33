#include "clock/DesignCheck.h"

#include "clock/Preview.h"
#include "clock/Screen.h"

namespace qv {

std::vector<DesignWarning> CheckDesign(const ClockDesign& design) {
    std::vector<DesignWarning> warnings;
    const auto loaded = [&design](PartSlot slot) { return design.Part(slot).loaded; };
    for (const PartSlotInfo& info : kPartSlots) {
        if (!loaded(info.slot)) warnings.push_back({DesignWarningKind::PartNotLoaded, info.slot});
    }
    for (const PartSlotInfo& info : kPartSlots) {
        const TNkDIB& part = design.Picture(info.slot);
        const int32_t dropped = part.GetWidth() % info.glyphCount;
        if (loaded(info.slot) && dropped != 0) {
            warnings.push_back({DesignWarningKind::ColumnsDropped, info.slot, Group::Background, part.GetWidth(), part.GetHeight(),
                                dropped});
        }
    }
    // Without a background of the user's the size and the places say nothing new.
    if (!loaded(Background)) return warnings;
    const int32_t bw = design.Picture(Background).GetWidth();
    const int32_t bh = design.Picture(Background).GetHeight();
    if (bw != kScreenWidth || bh != kScreenHeight) {
        warnings.push_back({DesignWarningKind::BackgroundNotScreenSize, Background, Group::Background, bw, bh});
    }
    for (const Group group : {Group::Time, Group::Date}) {
        const TRect a = GroupAreaOnBackground(design, group);
        const bool draws = a.Left != a.Right && a.Top != a.Bottom;
        if (draws && (a.Left < 0 || a.Top < 0 || a.Right > bw || a.Bottom > bh)) {
            warnings.push_back({DesignWarningKind::GroupOutside, Background, group, bw, bh, 0, a});
        }
    }
    return warnings;
}

}  // namespace qv
