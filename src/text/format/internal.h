// Pieces of the formatted output engine: the output sink, the field layout and the
// conversions that the format scanner hands its arguments to.
#pragma once

#include <cstddef>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/types.h"

namespace pyxcfl {
namespace format {

// Flag bits of one conversion.
enum : u32 {
  kAlternate = 1u << 0,   // '#'
  kHexPrefix = 1u << 1,   // 0x or 0X goes before the digits
  kLeftAdjust = 1u << 2,  // '-'
  kZeroPad = 1u << 3,     // '0'
  kLong = 1u << 4,        // 'l' (32 bits)
  kShort = 1u << 5,       // 'h'
  kLongDouble = 1u << 6,  // 'L' (accepted; the argument is still a double)
  kFloat = 1u << 7,       // a floating-point conversion
};

struct Conversion {
  u32 flags = 0;
  int width = 0;
  int precision = -1;  // -1: none given
  char sign = '\0';    // '\0', '+', ' ' or '-'
};

// Copies 0 to 16 bytes with at most four moves that may overlap, instead of a call: most
// pieces of formatted output are that short.
inline void CopyShort(char* out, const char* in, std::size_t size) {
  if (size >= 8) {
    u64 head, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + size - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + size - 8, &tail, 8);
  } else if (size >= 4) {
    u32 head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + size - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + size - 4, &tail, 4);
  } else if (size != 0) {
    char first = in[0], middle = in[size / 2], last = in[size - 1];
    out[0] = first;
    out[size / 2] = middle;
    out[size - 1] = last;
  }
}

// Where the output goes: as many characters as the room allows are copied, the rest only
// counted. A null buffer is measured exactly as a real one would be filled.
class Sink {
 public:
  Sink(astring* buffer, u32 bufferSize, u32* truncated)
      : base_(buffer), room_(bufferSize == 0 ? 0 : bufferSize - 1), keepsTerminator_(bufferSize != 0),
        truncated_(truncated) {
    if (truncated_ != nullptr) *truncated_ = 0;
  }

  void Put(const char* text, std::size_t size) {
    if (size <= room_) {
      if (base_ != nullptr) {
        if (size <= 16) {
          CopyShort(base_ + stored_, text, size);
        } else {
          std::memcpy(base_ + stored_, text, size);
        }
      }
      stored_ += size;
      room_ -= size;
    } else {
      Overflow(text, size);
    }
  }

  void PutChar(char c) { Put(&c, 1); }

  // `count` copies of the single character that fills `row`, a 16-character row. Most fields
  // need none of their possible paddings, so that case stays inline.
  void Pad(std::size_t count, const char (&row)[16]) {
    if (count != 0) PadRuns(count, row);
  }

  // Every character the format has produced so far, stored or not.
  u64 Produced() const { return stored_ + lost_; }

  // Terminates the stored text and returns the number of characters stored.
  s32 Finish() {
    if (base_ != nullptr && keepsTerminator_) base_[stored_] = '\0';
    return static_cast<s32>(stored_);
  }

 private:
  void Overflow(const char* text, std::size_t size);
  void PadRuns(std::size_t count, const char (&row)[16]);

  astring* base_;
  std::size_t stored_ = 0;
  std::size_t room_;
  u64 lost_ = 0;
  bool keepsTerminator_;
  u32* truncated_;
};

// One piece of a converted value: `size` characters at `text`, or `size` zeros when `text` is
// null. Floating-point values are laid out in a few such pieces, so that a long run of zeros
// asked for by a precision needs no buffer.
struct Piece {
  const char* text;
  std::size_t size;
};

// The converted value of one conversion, ready for the field layout.
struct Field {
  static constexpr int kMaxPieces = 8;

  void Add(const char* text, std::size_t size) {
    pieces[count++] = Piece{text, size};
    this->size += size;
  }
  void AddZeros(std::size_t zeros) {
    if (zeros != 0) Add(nullptr, zeros);
  }

  Piece pieces[kMaxPieces];
  int count = 0;
  std::size_t size = 0;           // characters in the pieces
  std::size_t minimumDigits = 0;  // integers: zeros pad the digits up to this many
  char prefix[2] = {'0', 'x'};    // written instead of a sign when kHexPrefix is set
};

// Writes the field: padding to the width, sign or prefix, zeros, the pieces.
void EmitField(Sink& sink, const Conversion& conversion, const Field& field);

// c, s (and S after its conversion) and the letters that are printed as themselves.
void EmitText(Sink& sink, Conversion conversion, const char* text);
void EmitCharacter(Sink& sink, Conversion conversion, char c);

// d i u o x X p: `magnitude` is the value without its sign (the sign is in the conversion).
void EmitInteger(Sink& sink, Conversion conversion, uptr magnitude, int base, bool upperCase);

// e E f g G.
void EmitFloat(Sink& sink, Conversion conversion, double value, char letter);

// The UTF-8 form of a UCS-2 text, in a heap buffer that `holder` keeps; null when the text
// cannot be converted or memory is short.
const char* Ucs2ToUtf8(const ustring* text, MallocPtr<char>& holder);

}  // namespace format
}  // namespace pyxcfl
