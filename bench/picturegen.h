// Writes large test pictures: 24-bit BMP files with a pixel-art-like pattern, or a busy one, of a
// given number of colours; the pattern also as an 8-bit palette PNG or a GIF.
#pragma once

#include <string>

namespace pictone::bench {

// Writes a width × height 24-bit BMP to path. The picture is made of blocks a few pixels wide
// and high, each of one colour; `colours` distinct colours (1 to 16,777,216) appear, each at
// least once when the picture has room for it. Answers false when the file cannot be written.
bool WritePicture(int width, int height, int colours, const std::string& path);

enum class IndexedFormat { kPng, kGif };

// Writes the picture of WritePicture as an 8-bit palette PNG or a GIF of at most 256 colours. A
// GIF wider than a frame can be (65,535 columns) is an animation of equal frames, which load side
// by side as the one picture. Answers false when the file cannot be written.
bool WriteIndexedPicture(int width, int height, int colours, IndexedFormat format,
                         const std::string& path);

// Writes a busy width × height 24-bit BMP to path: every row is runs of 1 to 8 pixels, each of a
// colour drawn at random from `colours` (1 to 16,777,216), so that nearly every column differs
// from the one before it. The first runs take the colours in turn. Answers false when the file
// cannot be written.
bool WriteBusyPicture(int width, int height, int colours, const std::string& path);

}  // namespace pictone::bench
