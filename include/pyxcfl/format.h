/**
 * @file
 * Formatted output: the library's own printf engine, so that every platform of the suite
 * prints the same text and UCS-2 strings can be printed directly.
 *
 * Format language. Characters other than `%` are copied. A conversion is `%`, then in any
 * order and repeated the flags '#' '-' '+' ' ' '0', a width (digits or '*', an int argument;
 * negative means '-' with its absolute value), a precision ('.' and digits or '*'; a negative
 * '*' means none, a bare '.' means 0) and the size modifiers 'h', 'l' and 'L', then one of:
 *   - `d` `i`: int, signed decimal ('h': as a short); `D` as `ld`;
 *   - `u`: unsigned decimal ('h': unsigned short); `U` as `lu`;
 *   - `o`: octal ('#': a leading 0); `O` as `lo`;
 *   - `x` `X`: hexadecimal ('#': 0x or 0X before a non-zero value; 'h' applies as for u);
 *   - `p`: a pointer as 0x and lower-case hex digits, 0x0 for null;
 *   - `c`: an int, printed as that one character;
 *   - `s`: astring; null prints "(null)"; a precision limits the bytes taken;
 *   - `S`: ustring (UCS-2), printed as UTF-8 as s would; null prints "(null)"; when the text
 *     cannot be converted or memory is short, output stops there;
 *   - `e` `E` `f` `g` `G`: double (default precision 6); infinity prints "Inf" or "-Inf", NaN
 *     "NaN", in either letter case of the conversion, and the precision does not apply to
 *     them; negative zero prints without a sign. 'L' is accepted, but the argument is always
 *     read as a double: pass a double;
 *   - `n`: stores the count of characters produced so far (including those that did not fit)
 *     into an int, a short ('h') or a 32-bit long ('l'); a null pointer is skipped.
 *
 * Any other letter, `%` included, is printed as itself, with the field's width, and takes no
 * argument; a format ending in a lone `%` ends there. With the '0' flag (and no '-') every
 * conversion is padded with zeros, s and c included; a precision turns '0' off for integers.
 *
 * Integer widths: 'l' is the suite's 32-bit long on every architecture. Integer arguments are
 * always read as 32-bit values, 'l' or not, and there are no 64-bit integer conversions (ll,
 * q, j, z and t are not modifiers: `"%lld"` is `"%ld"`, `"%qd"` prints "qd"). On i386 a 64-bit
 * argument given to `"%lld"` therefore leaves its high word as the next argument; on x86_64
 * every argument fills one slot, so `"%ld"` of a 64-bit long prints its low 32 bits. `"%ln"`
 * stores 32 bits on both. Format 64-bit values with the number formatters of
 * pyxcfl/numtext.h.
 *
 * Result and buffer. At most bufSize - 1 characters are stored, then a NUL; a bufSize of 0
 * stores nothing, not even the NUL. pBuf may be null: nothing is stored, but the result is
 * computed as if it were. The result is the number of characters stored (at most bufSize - 1),
 * not the length the complete output would have had: when pTruncated is given, the flag there
 * is set to 0 first and to 1 as soon as a character cannot be stored. A null pFormat is
 * taken as an empty format.
 *
 * Threads: OSvsnprintf and OSsnprintf are serialised by a process-local lock made by
 * OSvsnprfAttach, held for the whole call; __vsnprintf keeps no state and may run in any
 * number of threads at once.
 */
#ifndef PYXCFL_FORMAT_H
#define PYXCFL_FORMAT_H

#include <stdarg.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** The process-local mutex that serialises OSvsnprintf; null until OSvsnprfAttach made it. */
extern PYXCFL_API void *pGOSvsnprfLock;
/** TRUE while the family is attached. */
extern PYXCFL_API booln bGOSvsnprfInit;
/** TRUE when the attach made the lock. */
extern PYXCFL_API booln bGOSvsnprfInitStatus;

/**
 * Makes the formatter's lock; a second call without a detach between returns the first
 * call's result and does nothing else. Call it from one thread, before other threads format.
 * @return bGOSvsnprfInitStatus: TRUE when the lock exists, FALSE when it could not be made.
 */
PYXCFL_API booln OSvsnprfAttach(void);

/**
 * Destroys the lock made by OSvsnprfAttach; does nothing when not attached. Call it from one
 * thread, after the other threads have stopped formatting.
 */
PYXCFL_API void OSvsnprfDetach(void);

/**
 * Formats into a buffer as described above, holding the formatter's lock for the whole call
 * (without an attach it runs unserialised).
 * @param pBuf destination of bufSize bytes, or null to count only.
 * @param bufSize capacity of pBuf in bytes; 0 stores nothing.
 * @param pTruncated receives, when not null, 1 when output was cut, else 0.
 * @param pFormat the format; null is taken as empty.
 * @param args the arguments, matching the format.
 * @return the number of characters stored (at most bufSize - 1).
 */
PYXCFL_API s32 OSvsnprintf(astring *pBuf, u32 bufSize, u32 *pTruncated, const astring *pFormat,
                           va_list args);

/**
 * OSvsnprintf with its variable arguments and no truncation flag.
 * @param pBuf destination of bufSize bytes, or null to count only.
 * @param bufSize capacity of pBuf in bytes; 0 stores nothing.
 * @param pFormat the format; null is taken as empty.
 * @param ... the arguments, matching the format.
 * @return the number of characters stored (at most bufSize - 1).
 */
PYXCFL_API s32 OSsnprintf(astring *pBuf, u32 bufSize, const astring *pFormat, ...);

/**
 * The engine of OSvsnprintf without the lock; it keeps no state of its own between calls.
 * The C library exports an internal function of the same name: the library's own calls bind
 * to this one, and a client that must be sure to reach it looks it up with
 * dlvsym(handle, "__vsnprintf", "PYXCFL_7").
 * @param pBuf destination of bufSize bytes, or null to count only.
 * @param bufSize capacity of pBuf in bytes; 0 stores nothing.
 * @param pTruncated receives, when not null, 1 when output was cut, else 0.
 * @param pFormat the format; null is taken as empty.
 * @param args the arguments, matching the format.
 * @return the number of characters stored (at most bufSize - 1).
 */
PYXCFL_API s32 __vsnprintf(astring *pBuf, u32 bufSize, u32 *pTruncated, const astring *pFormat,
                           va_list args);

PYXCFL_END_DECLS

#endif /* PYXCFL_FORMAT_H */
