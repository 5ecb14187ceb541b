// Type words of typed values and the sizes each type code has as text and in memory, shared by
// the writer and the reader.
#pragma once

#include "pyxcfl/types.h"
#include "pyxcfl/xlt.h"

namespace pyxcfl {
namespace xlt {

struct TypeWord {
  u32 code;
  u32 flag;
};

// Only the low 16 bits count; the flag is the whole high byte of them.
inline TypeWord SplitTypeWord(u32 typeWord) { return {typeWord & 0xFFu, typeWord & 0xFF00u}; }

constexpr u32 kLastTypeCode = XLT_TYPE_HEXBLOCK;

// Marks the codes whose size depends on the value or the text.
constexpr u32 kVariable = 0;

struct CodeSizes {
  u32 textMinimum;  // capacity a text needs, whatever the value (the decimal form for integers)
  u32 valueSize;    // bytes the value occupies in memory
};

// Indexed by type code. A text minimum is fixed per code rather than taken from the value's
// text, so that a caller can size one buffer for every value of a code.
constexpr CodeSizes kCodeSizes[kLastTypeCode + 1] = {
    {6, 2},                  // BOOLN: 6 for "false", 5 when the value is TRUE
    {17, 1},                 // S8
    {17, 2},                 // S16
    {17, 4},                 // S32
    {33, 8},                 // S64
    {16, 1},                 // U8
    {16, 2},                 // U16
    {16, 4},                 // U32
    {32, 8},                 // U64
    {32, 8},                 // D64
    {16, 4},                 // LANGID
    {64, kVariable},         // TIME: written only
    {kVariable, kVariable},  // BINARY
    {kVariable, kVariable},  // ASTRING: valueSize as text, strlen + 1 as value
    {kVariable, kVariable},  // USTRING
    {kVariable, 4},          // IPV4ADDR
    {kVariable, kVariable},  // HEXBLOCK
};

// Capacity of the 8, 16 and 32-bit integer codes with the binary flag: 32 digits and the NUL.
constexpr u32 kBinaryDigitsTextMinimum = 33;

constexpr u32 kTrueTextMinimum = 5;

// At most this many bytes of a HEXBLOCK are written.
constexpr u32 kHexBlockMaxBytes = 63;

}  // namespace xlt
}  // namespace pyxcfl
