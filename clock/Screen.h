// The handset screen's size for clock/ and the front ends: its one home is platform/Screen.h.
#pragma once

#include "platform/Screen.h"
