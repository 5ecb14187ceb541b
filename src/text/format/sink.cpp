// Output sink and field layout of the formatted output engine.
#include <cstring>

#include "text/format/internal.h"

namespace pyxcfl {
namespace format {
namespace {

// Padding is copied from these rows in runs of at most 16 characters.
constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr char kZeroes[16] = {'0', '0', '0', '0', '0', '0', '0', '0',
                              '0', '0', '0', '0', '0', '0', '0', '0'};

// A piece with null text stands for a run of zeros, so it goes through Pad and needs no buffer.
void EmitPieces(Sink& sink, const Field& field) {
  for (int n = 0; n < field.count; ++n) {
    const Piece& piece = field.pieces[n];
    if (piece.text != nullptr) {
      sink.Put(piece.text, piece.size);
    } else {
      sink.Pad(piece.size, kZeroes);
    }
  }
}

}  // namespace

// Put's counterpart for repeated characters: with room for 5, a count of 20 stores 5 and adds 15
// to lost_, so Produced() still grows by 20.
void Sink::PadRuns(std::size_t count, const char (&row)[16]) {
  std::size_t fits = count <= room_ ? count : room_;
  if (base_ != nullptr) {
    char* out = base_ + stored_;
    std::size_t left = fits;
    for (; left >= sizeof row; left -= sizeof row, out += sizeof row) std::memcpy(out, row, sizeof row);
    // Fewer than 16 remain here, within CopyShort's limit.
    CopyShort(out, row, left);
  }
  stored_ += fits;
  room_ -= fits;
  if (fits != count) {
    // Characters past the room are only counted: a huge width costs no time.
    lost_ += count - fits;
    if (truncated_ != nullptr) *truncated_ = 1;
  }
}

// Put calls this only when size exceeds room_, so the subtraction below cannot wrap. With room for
// 3, "hello" stores "hel" and counts 2 as lost; later non-empty pieces are then only counted.
void Sink::Overflow(const char* text, std::size_t size) {
  if (base_ != nullptr) std::memcpy(base_ + stored_, text, room_);
  stored_ += room_;
  lost_ += size - room_;
  room_ = 0;
  if (truncated_ != nullptr) *truncated_ = 1;
}

// For "%+8.3d" with 5, digits is 3 and the sign makes real 4, so 4 blanks, the sign, two zeros and
// the piece give "    +005".
void EmitField(Sink& sink, const Conversion& conversion, const Field& field) {
  std::size_t digits = field.minimumDigits > field.size ? field.minimumDigits : field.size;
  std::size_t real = digits;
  if (conversion.sign != '\0') {
    real += 1;
  } else if (conversion.flags & kHexPrefix) {
    real += 2;
  }
  std::size_t width = static_cast<std::size_t>(conversion.width);
  std::size_t padding = width > real ? width - real : 0;
  // Both bits are kept so that the equality tests below let left adjustment override zero padding.
  u32 adjust = conversion.flags & (kLeftAdjust | kZeroPad);

  if (adjust == 0) sink.Pad(padding, kBlanks);
  if (conversion.sign != '\0') {
    sink.PutChar(conversion.sign);
  } else if (conversion.flags & kHexPrefix) {
    sink.Put(field.prefix, 2);
  }
  // Zero padding follows the sign or prefix, giving "-0005" rather than "000-5".
  if (adjust == kZeroPad) sink.Pad(padding, kZeroes);
  sink.Pad(digits - field.size, kZeroes);
  if (field.count == 1 && field.pieces[0].text != nullptr) {
    sink.Put(field.pieces[0].text, field.pieces[0].size);
  } else {
    EmitPieces(sink, field);
  }
  if (conversion.flags & kLeftAdjust) sink.Pad(padding, kBlanks);
}

void EmitText(Sink& sink, Conversion conversion, const char* text) {
  // The precision cuts this substitute too: "%.3s" prints "(nu".
  if (text == nullptr) text = "(null)";
  // With a precision the text need not be terminated within it.
  std::size_t size = conversion.precision >= 0
                         ? strnlen(text, static_cast<std::size_t>(conversion.precision))
                         : std::strlen(text);
  // EmitField would otherwise print a '+' or ' ' flag before the text and count it in the width.
  conversion.sign = '\0';
  Field field;
  field.Add(text, size);
  EmitField(sink, conversion, field);
}

void EmitCharacter(Sink& sink, Conversion conversion, char c) {
  conversion.sign = '\0';
  Field field;
  // The piece points at the parameter itself, which outlives the EmitField call.
  field.Add(&c, 1);
  EmitField(sink, conversion, field);
}

}  // namespace format
}  // namespace pyxcfl
