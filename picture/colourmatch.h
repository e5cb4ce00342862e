// Finds the pixels of a block among a short list of colours with vector instructions, so that a
// picture of few colours gets its byte indexes without a table lookup per pixel.
//
// A kernel compares kMatchBlock pixels at a time against the colours of the list (every one, or,
// with AVX2, the one a perfect hash of the list points to) and writes each pixel's position in
// the list; it stops before the first block that holds a pixel of a colour not in the list,
// which the caller then indexes another way (and may add to the list).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "picture/bitmap.h"

namespace pictone {

// The most colours the list holds: 16 note colours and a transparent one.
inline constexpr std::size_t kMatchColours = 17;
// Pixels compared at a time.
inline constexpr std::size_t kMatchBlock = 32;
// Pixels a kernel over 24-bit pixels needs after a block to read it: its loads take a few bytes
// past the block's last pixel.
inline constexpr std::size_t kMatchBgrSlack = 2;

// The colours to find, in list order.
struct MatchList {
    // Each colour as the four bytes at a 24-bit pixel (B G R) read as a little-endian word give
    // it, the fourth byte cleared: blue low, red in bits 16 to 23.
    std::array<std::uint32_t, kMatchColours> bgr{};
    // Each colour value (red low, blue in bits 16 to 23).
    std::array<Colour, kMatchColours> plain{};
    std::size_t count = 0;

    // A perfect hash of the words of each form, for the AVX2 kernels: word w goes to slot
    // (w × multiplier) >> 27 of 32, no two listed words to the same slot. A slot holds its word
    // with the word's position in the top byte; an unused slot holds the entry of a word that goes
    // elsewhere, so that no pixel it receives matches it. Multiplier 0: none was found, and the
    // kernels compare with every colour instead.
    struct Hash {
        std::uint32_t multiplier = 0;
        std::array<std::uint32_t, 32> slots{};
    };
    Hash bgrHash;
    Hash plainHash;
    // False once a value with a top byte (kSeeThrough) is listed: a slot keeps a word's position
    // in its top byte, so such a value cannot be hashed, and the kernels compare with every
    // colour instead.
    bool hashable = true;

    // Appends colour c; the list must have room.
    void Add(Colour c);
};

// Writes to out[i] the position in list of pixel i for the pixels from the start, block by block,
// and answers how many were written: a multiple of kMatchBlock. Stops before the first block with
// a pixel whose colour is not in the list.
struct MatchKernels {
    // count pixels of 24 bits stored B G R at in. Reads only the 3 × count bytes there, so a block
    // is compared only when kMatchBgrSlack more pixels follow it.
    std::size_t (*bgr)(const std::uint8_t* in, std::size_t count, const MatchList& list,
                       std::uint8_t* out);
    // count colour values at in.
    std::size_t (*colours)(const Colour* in, std::size_t count, const MatchList& list,
                           std::uint8_t* out);
    const char* name;
};

// The fastest kernels this processor runs: AVX2 where it has it (decided at run time), otherwise
// SSE2 on x86-64, WebAssembly's 128-bit vectors where they are built in, otherwise plain loops.
const MatchKernels& BestMatchKernels();

// Every kernel set this processor runs, the plain loops first; for tests.
std::span<const MatchKernels> RunnableMatchKernels();

}  // namespace pictone
