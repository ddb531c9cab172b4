// The readable text form of a preset block, and back. Plain C++ without JUCE: the build-time
// preset converter uses it before the engine exists, and zimla-cli's dump and pack use it too.
//
// The text lists the block's chunks in block order, one per line, and nothing else:
//
//   PGNM "Sin Wave"                     text chunk: UTF-8 in quotes; \" \\ \n \r \t \xHH
//   CATG 9                              integer chunk
//   SLD1 0.37                           float chunk (shortest decimal that reads back exactly)
//   ENV1 (0, 94) (24, 0) (172, 0)       curve chunk: its control points
//   HELP bytes 41 00 42                 a text or curve chunk whose bytes the forms above
//                                       cannot say, L taken from the byte count
//   PORT bits 7FC00000                  a float that is not a finite number
//   raw 50 47 4E                        bytes that are not a whole known chunk, as they are
//
// Blank lines and lines starting with # are ignored. Converting a block to text and back
// gives the same bytes, for any block.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zimla_presets
{
using Bytes = std::vector<unsigned char>;

/** The text form of the block of `size` bytes at `data`, one line per chunk. */
std::string blockToText(const unsigned char* data, size_t size);

/** Where and why a text was refused. */
struct TextError
{
    int line = 0; // 1-based
    std::string message;
};

/** Appends the bytes `text` stands for to `block`. On a fault the result is false, `error`
    says which line and why, and `block` holds what the lines before it gave. */
bool textToBlock(const std::string& text, Bytes& block, TextError& error);

/** Length of the well-formed UTF-8 sequence at `s` (`n` bytes available), or 0 for bytes that are
    not text: malformed, overlong, a surrogate or past U+10FFFF. */
size_t utf8SequenceLength(const unsigned char* s, size_t n);
} // namespace zimla_presets
