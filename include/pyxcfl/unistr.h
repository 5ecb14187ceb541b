/**
 * @file
 * String operations on 16-bit text units (ustring), under their Uni_ names and their exported
 * UCS2Str names, and three byte-string functions the C runtime does not offer.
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
 * Threads: all functions are reentrant except Uni_strtok and UCS2Strtok_s, which share one
 * saved position for the whole process; tokenising from several threads at once, or
 * interleaving the tokenising of two texts, is not supported. strlwr and strupr follow the
 * process's locale.
 */
#ifndef PYXCFL_UNISTR_H
#define PYXCFL_UNISTR_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/**
 * Length of a ustring.
 * @param s zero-terminated ustring.
 * @return the number of units before the terminator.
 */
PYXCFL_API u32 Uni_strlen(const ustring *s);
/** @copydoc Uni_strlen */
PYXCFL_API u32 UCS2Strlen(const ustring *s);

/**
 * Copies src with its terminator to dst.
 * @param dst destination with room for the whole of src.
 * @param src zero-terminated ustring.
 * @return dst.
 */
PYXCFL_API ustring *Uni_strcpy(ustring *dst, const ustring *src);

/**
 * Copies units until n units or the terminator have been copied. Unlike strncpy, the rest of
 * dst is not zero-filled, and no terminator is added when n runs out first.
 * @param dst destination with room for n units.
 * @param src ustring to copy from.
 * @param n most units to copy.
 * @return dst.
 */
PYXCFL_API ustring *Uni_strncpy(ustring *dst, const ustring *src, u32 n);

/**
 * Appends src with its terminator to dst.
 * @param dst zero-terminated ustring with room for the result.
 * @param src zero-terminated ustring to append.
 * @return dst.
 */
PYXCFL_API ustring *Uni_strcat(ustring *dst, const ustring *src);

/**
 * Appends up to n units of src to dst, stopping after a copied terminator, and terminates dst
 * when n units were copied; n = 0 leaves dst unchanged.
 * @param dst zero-terminated ustring with room for n + 1 more units (unless src is shorter).
 * @param src ustring to append from.
 * @param n most units to append.
 * @return dst.
 */
PYXCFL_API ustring *Uni_strncat(ustring *dst, const ustring *src, u32 n);

/**
 * Compares two ustrings unit by unit as unsigned 16-bit numbers.
 * @param a first zero-terminated ustring.
 * @param b second zero-terminated ustring.
 * @return a[i] - b[i] at the first differing units, as a signed number (0 when the texts are
 *   equal): {0xFFFF} against {0x0001} gives 65534.
 */
PYXCFL_API s32 Uni_strcmp(const ustring *a, const ustring *b);

/**
 * Compares exactly n units, terminators included.
 * @param a first block of n units.
 * @param b second block of n units.
 * @param n units to compare.
 * @return a[i] - b[i] at the first differing units; 0 when equal or n is 0.
 */
PYXCFL_API s32 Uni_memcmp(const ustring *a, const ustring *b, u32 n);

/**
 * Compares with the ASCII letters a-z folded to A-Z, stopping at the first difference, at a
 * terminator in a, or after n units. Folding to upper case orders the bytes between 'Z' and
 * 'a' (such as '_') after the letters.
 * @param a first ustring.
 * @param b second ustring.
 * @param n most units to compare; below 1 nothing is compared.
 * @return the difference of the folded units where they differ; 0 when equal or n is below 1.
 */
PYXCFL_API s32 Uni_strncasecmp(const ustring *a, const ustring *b, s32 n);

/**
 * Finds a unit.
 * @param s zero-terminated ustring.
 * @param c the unit sought; 0 finds the terminator.
 * @return the first unit of s equal to c, or null when there is none.
 */
PYXCFL_API ustring *Uni_strchr(const ustring *s, ustring c);

/**
 * Finds a ustring in another.
 * @param hay zero-terminated ustring to search.
 * @param needle zero-terminated ustring sought.
 * @return the first occurrence of needle in hay; hay for an empty needle; null when absent.
 */
PYXCFL_API ustring *Uni_strstr(const ustring *hay, const ustring *needle);

/**
 * Measures the leading run of units that are in a set.
 * @param s zero-terminated ustring.
 * @param accept zero-terminated set of units.
 * @return the number of leading units of s that are in accept.
 */
PYXCFL_API u32 Uni_strspn(const ustring *s, const ustring *accept);

/**
 * Measures the leading run of units that are not in a set.
 * @param s zero-terminated ustring.
 * @param reject zero-terminated set of units.
 * @return the number of leading units of s not in reject (the length of s when none is).
 */
PYXCFL_API u32 Uni_strcspn(const ustring *s, const ustring *reject);

/**
 * Finds the first unit that is in a set.
 * @param s zero-terminated ustring.
 * @param accept zero-terminated set of units.
 * @return the first unit of s that is in accept, or null (also for an empty accept).
 */
PYXCFL_API ustring *Uni_strpbrk(const ustring *s, const ustring *accept);

/**
 * Splits s into tokens separated by units of delim, writing a zero over the delimiter that ends
 * each token. There is one saved position for the whole process: not for concurrent or
 * interleaved use.
 * @param s the ustring to split (changed in place), or null to go on from the position saved
 *   by the last call.
 * @param delim zero-terminated set of delimiter units.
 * @return the next token, or null when no token is left.
 */
PYXCFL_API ustring *Uni_strtok(ustring *s, const ustring *delim);

/**
 * Sets every unit before the terminator to c.
 * @param s zero-terminated ustring, changed in place.
 * @param c the fill unit.
 * @return s.
 */
PYXCFL_API ustring *Uni_strset(ustring *s, ustring c);

/**
 * Sets exactly n units from s on to c, past the terminator if n reaches it.
 * @param s buffer of at least n units.
 * @param c the fill unit.
 * @param n units to set.
 * @return s.
 */
PYXCFL_API ustring *Uni_strnset(ustring *s, ustring c, u32 n);

/**
 * Reverses the units before the terminator in place.
 * @param s zero-terminated ustring.
 * @return s.
 */
PYXCFL_API ustring *Uni_strrev(ustring *s);

/* The same operations under their UCS2Str names. */

/** @copydoc Uni_strcpy */
PYXCFL_API ustring *UCS2Strcpy(ustring *dst, const ustring *src);
/**
 * @copydoc Uni_strcpy
 * @param size capacity of dst in units; not consulted.
 */
PYXCFL_API ustring *UCS2Strcpy_s(ustring *dst, u32 size, const ustring *src);
/** @copydoc Uni_strncpy */
PYXCFL_API ustring *UCS2Strncpy(ustring *dst, const ustring *src, u32 n);
/**
 * @copydoc Uni_strncpy
 * @param size capacity of dst in units; not consulted.
 */
PYXCFL_API ustring *UCS2Strncpy_s(ustring *dst, u32 size, const ustring *src, u32 n);
/** @copydoc Uni_strcat */
PYXCFL_API ustring *UCS2Strcat(ustring *dst, const ustring *src);
/**
 * @copydoc Uni_strcat
 * @param size capacity of dst in units; not consulted.
 */
PYXCFL_API ustring *UCS2Strcat_s(ustring *dst, u32 size, const ustring *src);
/** @copydoc Uni_strncat */
PYXCFL_API ustring *UCS2Strncat(ustring *dst, const ustring *src, u32 n);
/**
 * @copydoc Uni_strncat
 * @param size capacity of dst in units; not consulted.
 */
PYXCFL_API ustring *UCS2Strncat_s(ustring *dst, u32 size, const ustring *src, u32 n);
/** @copydoc Uni_strcmp */
PYXCFL_API s32 UCS2Strcmp(const ustring *a, const ustring *b);
/** @copydoc Uni_strchr */
PYXCFL_API ustring *UCS2Strchr(const ustring *s, ustring c);
/** @copydoc Uni_strstr */
PYXCFL_API ustring *UCS2Strstr(const ustring *hay, const ustring *needle);
/** @copydoc Uni_strspn */
PYXCFL_API u32 UCS2Strspn(const ustring *s, const ustring *accept);
/** @copydoc Uni_strcspn */
PYXCFL_API u32 UCS2Strcspn(const ustring *s, const ustring *reject);
/**
 * @copydoc Uni_strtok
 * It has no context of its own: it shares Uni_strtok's saved position.
 */
PYXCFL_API ustring *UCS2Strtok_s(ustring *s, const ustring *delim);
/** @copydoc Uni_strset */
PYXCFL_API ustring *UCS2Strset(ustring *s, ustring c);
/**
 * @copydoc Uni_strset
 * @param size capacity of s in units; not consulted.
 */
PYXCFL_API ustring *UCS2Strset_s(ustring *s, u32 size, ustring c);
/** @copydoc Uni_strnset */
PYXCFL_API ustring *UCS2Strnset(ustring *s, ustring c, u32 n);
/**
 * @copydoc Uni_strnset
 * @param size capacity of s in units; not consulted.
 */
PYXCFL_API ustring *UCS2Strnset_s(ustring *s, u32 size, ustring c, u32 n);
/** @copydoc Uni_strrev */
PYXCFL_API ustring *UCS2Strrev(ustring *s);

/**
 * Reverses the bytes before the terminator in place.
 * @param s non-null, zero-terminated byte string.
 * @return s.
 */
PYXCFL_API astring *strrev(astring *s);

/**
 * Maps every byte through the current locale's tolower, in place.
 * @param s non-null, zero-terminated byte string.
 * @return s.
 */
PYXCFL_API astring *strlwr(astring *s);

/**
 * Maps every byte through the current locale's toupper, in place.
 * @param s non-null, zero-terminated byte string.
 * @return s.
 */
PYXCFL_API astring *strupr(astring *s);

PYXCFL_END_DECLS

#endif /* PYXCFL_UNISTR_H */
