// One C interface over a face being made, for a front end that reaches the core through C calls
// only (the page, through WebAssembly). Files come in and go out as bytes; the face is described
// by face.json's members and changed by them. The face is the window's document
// (project/Document): its history of design steps, the moves of one gesture merged, its clean
// mark. The preview's choice comes with an opened project and is no step. A call that fails
// leaves the face as it was and keeps the failure as data (qv_face_failure), for the front end
// to word.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <exception>
extern "C" {
#endif

typedef struct qv_face qv_face;

// A fresh face (the defaults of a fresh start, as the window starts; clean); japanese: the weekday names
// a face made from a photo starts with (1: 日月火水木金土, 0: SUN .. SAT).
qv_face* qv_face_new(int japanese);
void qv_face_free(qv_face* face);

// What the last call that succeeded gave: a file's bytes or JSON text (UTF-8). Valid until the
// next call on the face.
const uint8_t* qv_face_result(const qv_face* face);
size_t qv_face_result_size(const qv_face* face);

// Each call below returns 1 when it did what it says, 0 when it failed.

// Opens a file given as bytes with its name: a project or a clock file (told apart by their
// bytes as the desktop does), else a picture of a format that loads: a new face from the photo
// (fitted to cover the screen, the text in the face's style, placed as the window places it).
// A project or a clock file starts a new history and is clean (saved); a face from a photo is
// one step that undo takes back to the face before, as in the window.
int qv_face_open(qv_face* face, const char* name, const uint8_t* bytes, size_t size);

// Takes back autosaved work (a project's bytes) as the window restores it: the same as opening
// it, but the face is unsaved (nothing outside the autosave holds it).
int qv_face_restore(qv_face* face, const uint8_t* bytes, size_t size);

// Loads a picture file given as bytes with its name into the part slot (0 background .. 5
// weekday names, as the clock file orders them), as it is (not fitted), as the parts page does.
int qv_face_load_part(qv_face* face, int32_t slot, const char* name, const uint8_t* bytes, size_t size);

// Result: the face as JSON: face.json's members (key, time, date, preview, style), the parts
// (slot name, width, height, source kind and name, a picture's fit and framing), the areas of
// the time and the date on the preview, their legibility figures, the checks before an export
// (kinds), the templates, the fonts found ("Family:style=Style"), and the history (canUndo, canRedo, modified).
int qv_face_describe(qv_face* face);

// Changes the face by a JSON object of one or more of these members, as one undo step (none
// when the design stays as it was):
// "key": {"colour": "RRGGBB"} (the user's transparent colour); "time", "date": {"x", "y"} (the
// offsets); "style": a face style as face.json writes it, or "template": an id (the text made
// again from it); "framing": {"fit": "cover"|"contain", "turn", "crop"} (the photo framed again
// from its bytes); "place": "auto" (placed as the window places it), "centre": "time"|"date";
// "continues": true makes the change part of the last change's gesture (a drag), one step with
// it; a gesture that ends where it started leaves no step.
int qv_face_change(qv_face* face, const char* change);

// Result: the travel {"dx", "dy", "guides": [{"axis": "x"|"y", "position"}]} that snapping
// makes of a drag of the group ("time" or "date") by dx, dy screen pixels (nothing moves).
int qv_face_snap(qv_face* face, const char* group, int32_t dx, int32_t dy);

int qv_face_undo(qv_face* face);
int qv_face_redo(qv_face* face);

// Result: the preview at the time (what the handset shows) as 240 x 320 RGBA pixels, top row
// first. A year of 0 shows the sample time.
int qv_face_preview(qv_face* face, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute);

// Result: the clock file's bytes (its inner name from fileName) / the project file's bytes. The
// clock file marks the face clean, and so does the project unless it is an autosave (save 0).
int qv_face_export_clock(qv_face* face, const char* fileName);
int qv_face_export_project(qv_face* face, int save);

// Makes a font file known to every face (bytes with its file name), as an installed font is on
// the desktop: the style's font names find it by family and style.
int qv_face_add_font(qv_face* face, const char* name, const uint8_t* bytes, size_t size);

#ifdef __cplusplus
}

#include <vector>

#include "clock/DesignCheck.h"

namespace qv::project {
// The failure of the face's last call that failed (null before any): for the front end's words.
std::exception_ptr FaceFailure(const qv_face* face);
// The checks before an export of the face as it is now: for the front end's words.
std::vector<DesignWarning> FaceWarnings(const qv_face* face);
}  // namespace qv::project
#endif
