/*
 * String operations on 16-bit text units (ustring), and three byte-string functions the C
 * runtime does not offer.
 *
 * The platform's wide functions work on 32-bit wchar_t; these work on the library's 16-bit
 * units. Lengths and counts are in units. Units compare as unsigned 16-bit numbers; nothing is
 * case-mapped or normalised, except that Uni_strncasecmp folds the ASCII letters a-z to A-Z.
 * Pointer results point into the caller's text; nothing is allocated.
 *
 * Arguments: none of these functions checks its arguments. Every text pointer must be non-null
 * and point at zero-terminated text (or, for counted functions, at least as many readable
 * units as the function touches), and every destination must have room for the result. The
 * caller keeps results within the destination; the "_s" forms take the destination's capacity
 * but do not consult it.
 *
 * Reentrancy: all functions are reentrant except Uni_strtok and UCS2Strtok_s, which share one
 * saved position for the whole process; tokenising from several threads at once, or
 * interleaving the tokenising of two texts, is not supported. strlwr and strupr follow the
 * process's locale.
 */
#ifndef PYXCFL_UNISTR_H
#define PYXCFL_UNISTR_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Number of units before the terminator. */
PYXCFL_API u32 Uni_strlen(const ustring *s);
PYXCFL_API u32 UCS2Strlen(const ustring *s);

/* Copies src with its terminator; returns dst. */
PYXCFL_API ustring *Uni_strcpy(ustring *dst, const ustring *src);
/* Copies until n units or the terminator have been copied. Unlike strncpy, the rest of dst is
 * not zero-filled, and no terminator is added when n runs out first. Returns dst. */
PYXCFL_API ustring *Uni_strncpy(ustring *dst, const ustring *src, u32 n);
/* Appends src with its terminator; returns dst. */
PYXCFL_API ustring *Uni_strcat(ustring *dst, const ustring *src);
/* n = 0 leaves dst unchanged. Otherwise appends up to n units, stopping after a copied
 * terminator, and terminates dst when n units were copied. dst needs room for n + 1 more units
 * unless src is shorter. Returns dst. */
PYXCFL_API ustring *Uni_strncat(ustring *dst, const ustring *src, u32 n);

/* a[i] - b[i] at the first differing units, as a signed number (0 when the texts are equal):
 * Uni_strcmp of {0xFFFF} and {0x0001} is 65534. */
PYXCFL_API s32 Uni_strcmp(const ustring *a, const ustring *b);
/* The same over exactly n units, terminators included; n = 0 gives 0. */
PYXCFL_API s32 Uni_memcmp(const ustring *a, const ustring *b, u32 n);
/* n < 1 gives 0. Otherwise compares with a-z folded to A-Z, stopping at the first difference,
 * at a terminator in a, or after n units; the result is the folded difference. Upper-case
 * folding orders the bytes between 'Z' and 'a' after the letters. */
PYXCFL_API s32 Uni_strncasecmp(const ustring *a, const ustring *b, s32 n);

/* First unit equal to c, the terminator itself when c is 0; null when absent. */
PYXCFL_API ustring *Uni_strchr(const ustring *s, ustring c);
/* An empty needle gives hay; otherwise the first occurrence of needle, or null. */
PYXCFL_API ustring *Uni_strstr(const ustring *hay, const ustring *needle);
/* Number of leading units of s that are in accept. */
PYXCFL_API u32 Uni_strspn(const ustring *s, const ustring *accept);
/* Number of leading units of s that are not in reject (the length of s when none is). */
PYXCFL_API u32 Uni_strcspn(const ustring *s, const ustring *reject);
/* First unit of s that is in accept, or null (also for an empty accept). */
PYXCFL_API ustring *Uni_strpbrk(const ustring *s, const ustring *accept);

/* Splits s into tokens separated by units of delim, writing a zero over the delimiter that ends
 * each token. A null s continues from the position saved by the last call; there is one saved
 * position for the whole process. Returns the token, or null when no token is left. */
PYXCFL_API ustring *Uni_strtok(ustring *s, const ustring *delim);

/* Sets every unit before the terminator to c; returns s. */
PYXCFL_API ustring *Uni_strset(ustring *s, ustring c);
/* Sets exactly n units from s on to c, past the terminator if n reaches it; returns s. */
PYXCFL_API ustring *Uni_strnset(ustring *s, ustring c, u32 n);
/* Reverses the units before the terminator in place; returns s. */
PYXCFL_API ustring *Uni_strrev(ustring *s);

/* The same operations under their UCS2Str names. A size argument is the destination's
 * capacity in units and is not consulted. */
PYXCFL_API ustring *UCS2Strcpy(ustring *dst, const ustring *src);
PYXCFL_API ustring *UCS2Strcpy_s(ustring *dst, u32 size, const ustring *src);
PYXCFL_API ustring *UCS2Strncpy(ustring *dst, const ustring *src, u32 n);
PYXCFL_API ustring *UCS2Strncpy_s(ustring *dst, u32 size, const ustring *src, u32 n);
PYXCFL_API ustring *UCS2Strcat(ustring *dst, const ustring *src);
PYXCFL_API ustring *UCS2Strcat_s(ustring *dst, u32 size, const ustring *src);
PYXCFL_API ustring *UCS2Strncat(ustring *dst, const ustring *src, u32 n);
PYXCFL_API ustring *UCS2Strncat_s(ustring *dst, u32 size, const ustring *src, u32 n);
PYXCFL_API s32 UCS2Strcmp(const ustring *a, const ustring *b);
PYXCFL_API ustring *UCS2Strchr(const ustring *s, ustring c);
PYXCFL_API ustring *UCS2Strstr(const ustring *hay, const ustring *needle);
PYXCFL_API u32 UCS2Strspn(const ustring *s, const ustring *accept);
PYXCFL_API u32 UCS2Strcspn(const ustring *s, const ustring *reject);
/* Has no context of its own: shares Uni_strtok's saved position. */
PYXCFL_API ustring *UCS2Strtok_s(ustring *s, const ustring *delim);
PYXCFL_API ustring *UCS2Strset(ustring *s, ustring c);
PYXCFL_API ustring *UCS2Strset_s(ustring *s, u32 size, ustring c);
PYXCFL_API ustring *UCS2Strnset(ustring *s, ustring c, u32 n);
PYXCFL_API ustring *UCS2Strnset_s(ustring *s, u32 size, ustring c, u32 n);
PYXCFL_API ustring *UCS2Strrev(ustring *s);

/* Byte strings, changed in place; each returns s, which must be non-null and zero-terminated.
 * strrev reverses the bytes before the terminator. strlwr and strupr map every byte through
 * the current locale's tolower or toupper. */
PYXCFL_API astring *strrev(astring *s);
PYXCFL_API astring *strlwr(astring *s);
PYXCFL_API astring *strupr(astring *s);

PYXCFL_END_DECLS

#endif /* PYXCFL_UNISTR_H */
