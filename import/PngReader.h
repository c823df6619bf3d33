// PNG pictures through libpng: every colour type and bit depth, interlaced or not.
// - A palette picture without transparency stays a palette picture: the file's colour table
//   and bit depth are kept, one index a pixel.
// - Everything else becomes 24-bit colour: grey is spread to red, green and blue; 16-bit
//   samples are scaled to 8 bits with rounding; tRNS and alpha channels give the alpha plane.
// - No gamma or colour-profile conversion: the samples are taken as they are.
// - A fit request other than None gives the picture fitted: its rows go into the fitting as
//   they are decoded (interlaced pictures are decoded whole first).
// - Reading stops after the last row: compressed data and chunks after it are not read.
// A picture above the pixel budget (platform/Budgets.h: the part budget, or the fitted one when
// fitted; interlaced pictures always the part budget), or one whose compressed data is too
// short to hold the size it declares, is refused before its rows are allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

Picture ReadPng(const uint8_t* data, size_t size, const FitRequest& fit = {});

}  // namespace qv::import
