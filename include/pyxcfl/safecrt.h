/**
 * @file
 * Bounds-checked runtime functions: the "_s" family and its relatives (string copy and append,
 * number to text, environment, file opening, time formatting), as thin checks in front of the
 * platform's POSIX functions.
 *
 * They return errno numbers, not library status codes: EINVAL (22) for a missing pointer or a
 * zero size, ERANGE (34) when the result does not fit, ENOMEM (12), the errno of a failed system
 * call, or -1 where a function says so. The checks run in the order documented; the first that
 * fails decides the result, and nothing is written unless the function says so.
 *
 * Sizes and counts of the wide functions are in wchar_t units (the platform's 32-bit wchar_t);
 * the library's 16-bit text has its own functions in pyxcfl/unistr.h.
 *
 * strncpy_s, wcsncpy_s, wcsncat_s, _wcsnset_s and _snprintf_s do not compare their count with
 * the destination's size: the caller keeps the count within the destination.
 *
 * Threads: all functions are reentrant, except that _get_timezone, ctime_s and localtime_s read
 * the process's time-zone state.
 */
#ifndef PYXCFL_SAFECRT_H
#define PYXCFL_SAFECRT_H

#include <stdio.h>
#include <time.h>
#include <wchar.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/**
 * Copies src with its terminator into dst.
 * @param dst destination of dstSize bytes.
 * @param dstSize capacity of dst in bytes.
 * @param src zero-terminated text to copy.
 * @return 0 when copied; EINVAL (22) for a null dst or src; ERANGE (34) for a dstSize of 0 or
 *   below strlen(src) + 1, dst untouched.
 */
PYXCFL_API int strcpy_s(char *dst, size_t dstSize, const char *src);

/**
 * Copies the wide text src with its terminator into dst.
 * @param dst destination of dstSize wide characters.
 * @param dstSize capacity of dst in wide characters.
 * @param src zero-terminated wide text to copy.
 * @return 0 when copied; EINVAL (22) for a null dst or src; ERANGE (34) for a dstSize of 0 or
 *   below wcslen(src) + 1, dst untouched.
 */
PYXCFL_API int wcscpy_s(wchar_t *dst, size_t dstSize, const wchar_t *src);

/**
 * Appends src with its terminator to the text in dst.
 * @param dst zero-terminated text in a buffer of dstSize bytes.
 * @param dstSize capacity of dst in bytes.
 * @param src zero-terminated text to append.
 * @return 0 when appended; EINVAL (22) for a null dst or src; ERANGE (34) for a dstSize of 0,
 *   a dst without a terminator within dstSize, or a dstSize below strlen(dst) + strlen(src) + 1,
 *   dst untouched.
 */
PYXCFL_API int strcat_s(char *dst, size_t dstSize, const char *src);

/**
 * Appends the wide text src with its terminator to the wide text in dst.
 * @param dst zero-terminated wide text in a buffer of dstSize wide characters.
 * @param dstSize capacity of dst in wide characters.
 * @param src zero-terminated wide text to append.
 * @return 0 when appended; EINVAL (22) for a null dst or src; ERANGE (34) for a dstSize of 0,
 *   a dst without a terminator within dstSize, or a dstSize below wcslen(dst) + wcslen(src) + 1,
 *   dst untouched.
 */
PYXCFL_API int wcscat_s(wchar_t *dst, size_t dstSize, const wchar_t *src);

/**
 * Appends at most n bytes of src and a terminator to the text in dst (strncat).
 * The room asked for is the count n itself, even when src is shorter: "c" onto "ab" with n = 3
 * in 5 bytes gives ERANGE, though "abc" would fit.
 * @param dst zero-terminated text in a buffer of dstSize bytes.
 * @param dstSize capacity of dst in bytes.
 * @param src text to append from.
 * @param n most bytes of src to append.
 * @return 0 when appended; EINVAL (22) for a null dst or src; ERANGE (34) for a dstSize of 0,
 *   a dst without a terminator within dstSize, or a dstSize below strlen(dst) + n + 1, dst
 *   untouched.
 */
PYXCFL_API int strncat_s(char *dst, size_t dstSize, const char *src, size_t n);

/**
 * Appends at most n wide characters of src and a terminator to dst (wcsncat), without a room
 * check: the caller keeps wcslen(dst) + n + 1 within the destination.
 * @param dst zero-terminated wide text.
 * @param dstSize capacity of dst in wide characters; only tested for 0.
 * @param src wide text to append from.
 * @param n most wide characters of src to append.
 * @return 0 when appended; EINVAL (22) for a null dst or src or a dstSize of 0.
 */
PYXCFL_API int wcsncat_s(wchar_t *dst, size_t dstSize, const wchar_t *src, size_t n);

/**
 * strncpy(dst, src, n) without comparing n with dstSize: up to n bytes, zero-filled to n, and no
 * terminator when src has n bytes or more. The caller keeps n within the destination.
 * @param dst destination of at least n bytes.
 * @param dstSize capacity of dst in bytes; only tested for 0.
 * @param src text to copy from.
 * @param n bytes to write.
 * @return 0 when copied; EINVAL (22) for a null dst or src or a dstSize of 0.
 */
PYXCFL_API int strncpy_s(char *dst, size_t dstSize, const char *src, size_t n);

/**
 * wcsncpy(dst, src, n) without comparing n with dstSize, as strncpy_s does for bytes.
 * @param dst destination of at least n wide characters.
 * @param dstSize capacity of dst in wide characters; only tested for 0.
 * @param src wide text to copy from.
 * @param n wide characters to write.
 * @return 0 when copied; EINVAL (22) for a null dst or src or a dstSize of 0.
 */
PYXCFL_API int wcsncpy_s(wchar_t *dst, size_t dstSize, const wchar_t *src, size_t n);

/**
 * Sets every wide character before the terminator to c; a buffer without a terminator within
 * size is filled to its end only.
 * @param s wide text to fill in place.
 * @param size capacity of s in wide characters.
 * @param c the fill character.
 * @return 0 when filled; EINVAL (22) for a null s or a size of 0.
 */
PYXCFL_API int _wcsset_s(wchar_t *s, size_t size, wchar_t c);

/**
 * Sets exactly n wide characters from s on to c, whether or not the terminator comes earlier,
 * without comparing n with size.
 * @param s buffer of at least n wide characters.
 * @param size capacity of s in wide characters; only tested for 0.
 * @param c the fill character.
 * @param n wide characters to set.
 * @return 0 when filled; EINVAL (22) for a null s or a size of 0.
 */
PYXCFL_API int _wcsnset_s(wchar_t *s, size_t size, wchar_t c, size_t n);

/**
 * Splits text into tokens with the system's reentrant strtok_r.
 * @param s the text to split (changed in place), or null to go on from *context.
 * @param delim zero-terminated set of delimiter bytes.
 * @param context the caller's saved position between calls.
 * @return the next token, or null when no token is left.
 */
PYXCFL_API char *strtok_s(char *s, const char *delim, char **context);

/**
 * Splits wide text into tokens with the system's wcstok and the caller's context.
 * @param s the wide text to split (changed in place), or null to go on from *context.
 * @param delim zero-terminated set of delimiter characters.
 * @param context the caller's saved position between calls.
 * @return the next token, or null when no token is left.
 */
PYXCFL_API wchar_t *wcstok_s(wchar_t *s, const wchar_t *delim, wchar_t **context);

/**
 * Formats into dst with the C runtime's vsnprintf, the whole text or nothing.
 * @param dst destination of dstSize bytes.
 * @param dstSize capacity of dst in bytes.
 * @param fmt printf format.
 * @param ... the format's arguments.
 * @return the text's length when it fits (length below dstSize); -1 for a null dst or fmt or a
 *   dstSize of 0, and -1 with dst made empty when the text does not fit.
 */
PYXCFL_API int sprintf_s(char *dst, size_t dstSize, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/**
 * Formats into dst with the C runtime's vsnprintf limited to count bytes (terminator included);
 * dstSize is not compared with count.
 * @param dst destination of at least count bytes.
 * @param dstSize capacity of dst in bytes; only tested for 0.
 * @param count most bytes written, terminator included.
 * @param fmt printf format.
 * @param ... the format's arguments.
 * @return vsnprintf's result: the length of the whole text, also when the output was cut;
 *   -1 for a null dst or fmt or a dstSize of 0.
 */
PYXCFL_API int _snprintf_s(char *dst, size_t dstSize, size_t count, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

/**
 * Text of an unsigned 32-bit value: radix 2 the binary digits without leading zeros (0 gives an
 * empty text), 8 octal, 16 lower-case hex, any other radix unsigned decimal.
 * @param value the value.
 * @param dst destination of dstSize bytes.
 * @param dstSize capacity of dst in bytes.
 * @param radix 2, 8, 16, or any other value for decimal.
 * @return 0 when written; EINVAL (22) for a null dst or a dstSize of 0; ERANGE (34) when dstSize
 *   is not above the text's length, dst untouched.
 */
PYXCFL_API int _ultoa_s(u32 value, char *dst, size_t dstSize, int radix);

/**
 * Text of a signed 32-bit value, as _ultoa_s but signed decimal for the other radixes; radixes
 * 2, 8 and 16 write the 32-bit pattern (-1 in radix 2 gives 32 ones).
 * @param value the value.
 * @param dst destination of dstSize bytes.
 * @param dstSize capacity of dst in bytes.
 * @param radix 2, 8, 16, or any other value for decimal.
 * @return 0 when written; EINVAL (22) for a null dst or a dstSize of 0; ERANGE (34) when dstSize
 *   is not above the text's length, dst untouched.
 */
PYXCFL_API int _ltoa_s(s32 value, char *dst, size_t dstSize, int radix);

/**
 * Copies the value of an environment variable into dst.
 * @param pRequired receives the value's size, strlen + 1, or 0 when the variable is unset.
 * @param dst destination of dstSize bytes, or null for a size query (dstSize 0).
 * @param dstSize capacity of dst in bytes; 0 asks only for the size.
 * @param name the variable's name.
 * @return 0 when copied, after a size query, and for an unset variable (dst, if any, is then
 *   made empty); EINVAL (22) for a null pRequired or name, or when exactly one of dst and
 *   dstSize is null or 0; ERANGE (34) when dstSize is below the value's size.
 */
PYXCFL_API int getenv_s(size_t *pRequired, char *dst, size_t dstSize, const char *name);

/**
 * Heap copy of the value of an environment variable; the variable is read once.
 * @param pBuffer receives the copy, null on failure. It comes from malloc: the caller frees it.
 * @param pSize receives the copy's size, strlen + 1, 0 on failure.
 * @param name the variable's name.
 * @return 0 when copied; EINVAL (22) for a null argument or an unset variable; ENOMEM (12) when
 *   the copy cannot be allocated.
 */
PYXCFL_API int _dupenv_s(char **pBuffer, size_t *pSize, const char *name);

/**
 * Opens a stream with fopen.
 * @param pFile receives the stream, null on failure.
 * @param path the file's path.
 * @param mode fopen's mode text.
 * @return 0 when opened; EINVAL (22) for a null argument; fopen's errno when it fails.
 */
PYXCFL_API int fopen_s(FILE **pFile, const char *path, const char *mode);

/**
 * Opens a file descriptor with open(path, oflag); a file made through O_CREAT gets mode 0666
 * less the umask.
 * @param pFd receives the descriptor, -1 on failure; the caller closes it.
 * @param path the file's path.
 * @param oflag open's flags.
 * @return 0 when opened; EINVAL (22) for a null pFd or path; open's errno when it fails.
 */
PYXCFL_API int _sopen_s(int *pFd, const char *path, int oflag);

/**
 * Writes a temporary file name of the form /tmp/fileXXXXXX (six random letters and digits, 15
 * characters and a terminator) that names nothing at the moment of the call. The name is only
 * a name: another process may take it before the caller creates the file, so open it with
 * O_CREAT | O_EXCL. The name is written only when dst holds it.
 * @param dst destination of dstSize bytes; L_tmpnam bytes always suffice.
 * @param dstSize capacity of dst in bytes.
 * @return 0 when written; EINVAL (22) for a null dst or a dstSize of 0; ERANGE (34) for a
 *   dstSize below 16; EEXIST (17) when no free name was found in TMP_MAX attempts.
 */
PYXCFL_API int tmpnam_s(char *dst, size_t dstSize);

/**
 * Breaks a time into local calendar fields with localtime_r.
 * @param pTm receives the fields.
 * @param pTime the time.
 * @return 0 when converted; EINVAL (22) for a null pTm or pTime; -1 when localtime_r fails.
 */
PYXCFL_API int localtime_s(struct tm *pTm, const time_t *pTime);

/**
 * Writes asctime's 25-character text of the fields, line feed included, with asctime_r.
 * Accepted ranges: seconds 0-59, minutes 0-59, hours 0-23, day of the month 1-31, month 0-11,
 * year since 1900 at least 0, weekday 0-6, day of the year 0-365.
 * @param dst destination of dstSize bytes; made empty before the other checks.
 * @param dstSize capacity of dst in bytes, at least 26.
 * @param pTm the calendar fields.
 * @return 0 when written; EINVAL (22) for a null dst or a dstSize of 0, and (dst then empty)
 *   for a dstSize below 26, a null pTm or a field out of range; -1 when asctime_r fails.
 */
PYXCFL_API int asctime_s(char *dst, size_t dstSize, const struct tm *pTm);

/**
 * Writes ctime's 25-character text of the time in local time, line feed included, with
 * ctime_r.
 * @param dst destination of dstSize bytes; made empty before the other checks.
 * @param dstSize capacity of dst in bytes, at least 26.
 * @param pTime the time, not negative.
 * @return 0 when written; EINVAL (22) for a null dst or a dstSize of 0, and (dst then empty)
 *   for a dstSize below 26, a null pTime or a negative time; -1 when ctime_r fails.
 */
PYXCFL_API int ctime_s(char *dst, size_t dstSize, const time_t *pTime);

/**
 * Seconds west of UTC of the process's time zone (the system's timezone after tzset).
 * @param pSeconds receives the offset.
 * @return 0; EINVAL (22) for a null pSeconds.
 */
PYXCFL_API int _get_timezone(long *pSeconds);

PYXCFL_END_DECLS

#endif /* PYXCFL_SAFECRT_H */
