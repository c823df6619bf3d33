// Start-up of the editor: what runs before the window exists.
#pragma once

namespace qv {

// Registers the picture formats of the PNG and the DIB units, in that order, so that the
// open-picture dialog lists them. Once per process.
void RegisterPictureFormats();

// After the application object exists: the title "Quorvane", the widget style the window is
// laid out for, and the stand-in for the window's font face where it is not installed.
void SetUpApplication();

}  // namespace qv
