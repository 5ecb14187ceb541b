/*
 * Bounds-checked runtime functions (the "_s" family and its relatives).
 *
 * They return errno numbers, not library status codes: EINVAL (22) for a missing pointer or a
 * zero size, ERANGE (34) when the result does not fit, ENOMEM (12), the errno of a failed system
 * call, or -1 where a function says so. Sizes and counts of the wide functions are in wchar_t
 * units (the platform's 32-bit wchar_t).
 *
 * strncpy_s, wcsncpy_s, wcsncat_s, _wcsnset_s and _snprintf_s do not compare their count with
 * the destination's size: the caller keeps the count within the destination.
 */
#ifndef PYXCFL_SAFECRT_H
#define PYXCFL_SAFECRT_H

#include <stdio.h>
#include <time.h>
#include <wchar.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

PYXCFL_API int strcpy_s(char *dst, size_t dstSize, const char *src);
PYXCFL_API int wcscpy_s(wchar_t *dst, size_t dstSize, const wchar_t *src);
PYXCFL_API int strcat_s(char *dst, size_t dstSize, const char *src);
PYXCFL_API int wcscat_s(wchar_t *dst, size_t dstSize, const wchar_t *src);
PYXCFL_API int strncat_s(char *dst, size_t dstSize, const char *src, size_t n);
PYXCFL_API int wcsncat_s(wchar_t *dst, size_t dstSize, const wchar_t *src, size_t n);
PYXCFL_API int strncpy_s(char *dst, size_t dstSize, const char *src, size_t n);
PYXCFL_API int wcsncpy_s(wchar_t *dst, size_t dstSize, const wchar_t *src, size_t n);
PYXCFL_API int _wcsset_s(wchar_t *s, size_t size, wchar_t c);
PYXCFL_API int _wcsnset_s(wchar_t *s, size_t size, wchar_t c, size_t n);

PYXCFL_API char *strtok_s(char *s, const char *delim, char **context);
PYXCFL_API wchar_t *wcstok_s(wchar_t *s, const wchar_t *delim, wchar_t **context);

/* The C runtime's vsnprintf behind the checks. */
PYXCFL_API int sprintf_s(char *dst, size_t dstSize, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
PYXCFL_API int _snprintf_s(char *dst, size_t dstSize, size_t count, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

/* Radix 2 writes binary digits without leading zeros, 8 octal, 16 lower-case hex, any other
 * radix decimal. */
PYXCFL_API int _ultoa_s(u32 value, char *dst, size_t dstSize, int radix);
PYXCFL_API int _ltoa_s(s32 value, char *dst, size_t dstSize, int radix);

PYXCFL_API int getenv_s(size_t *pRequired, char *dst, size_t dstSize, const char *name);
/* The buffer comes from malloc; the caller frees it. */
PYXCFL_API int _dupenv_s(char **pBuffer, size_t *pSize, const char *name);

PYXCFL_API int fopen_s(FILE **pFile, const char *path, const char *mode);
/* A file made through O_CREAT gets mode 0666 less the umask. */
PYXCFL_API int _sopen_s(int *pFd, const char *path, int oflag);
/* dst must hold L_tmpnam bytes. */
PYXCFL_API int tmpnam_s(char *dst, size_t dstSize);

PYXCFL_API int localtime_s(struct tm *pTm, const time_t *pTime);
PYXCFL_API int asctime_s(char *dst, size_t dstSize, const struct tm *pTm);
PYXCFL_API int ctime_s(char *dst, size_t dstSize, const time_t *pTime);
/* Seconds west of UTC of the process's time zone. */
PYXCFL_API int _get_timezone(long *pSeconds);

PYXCFL_END_DECLS

#endif /* PYXCFL_SAFECRT_H */
