/*
 * Shared types, status codes and declaration macros of libpyxcfl.
 * Compiles as C99 and as C++.
 */
#ifndef PYXCFL_TYPES_H
#define PYXCFL_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PYXCFL_BEGIN_DECLS extern "C" {
#define PYXCFL_END_DECLS }
#else
#define PYXCFL_BEGIN_DECLS
#define PYXCFL_END_DECLS
#endif

/* Marks every name that leaves the library; the export check reads the headers by it. */
#define PYXCFL_API __attribute__((visibility("default")))

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int32_t s32;
typedef uint64_t u64;
typedef int64_t s64;
typedef double d64;

/* 16-bit truth value: functions that test one compare it with exactly TRUE. Signed, so that a
 * booln of -1 stays -1 when it is widened (the SM facade passes booln arguments on that way). */
typedef int16_t booln;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* 8-bit text, UTF-8 unless a function names the local code page. */
typedef char astring;
/* 16-bit text units (UCS-2; UTF-16 pairs only where a function says so). */
typedef u16 ustring;

/* Pointer-sized unsigned integer, for values that must carry a pointer. */
typedef uintptr_t uptr;

/* Result of the library's functions. */
typedef s32 SUPT_STATUS;

#define SUPT_STATUS_SUCCESS 0
#define SUPT_STATUS_FAILURE (-1)
#define SUPT_STATUS_NOT_SUPPORTED 1
#define SUPT_STATUS_BAD_PARAMETER 2
#define SUPT_STATUS_TIMEOUT 3
#define SUPT_STATUS_FILE_OPEN_FAILED 7
#define SUPT_STATUS_CHDIR_FAILED 9
#define SUPT_STATUS_BUFFER_TOO_SMALL 16
#define SUPT_STATUS_NOT_INITIALIZED 17
#define SUPT_STATUS_WRITE_FAILED 19
#define SUPT_STATUS_NOT_FOUND 256
#define SUPT_STATUS_INVALID_DATA 257
#define SUPT_STATUS_CREATE_FAILED 258
#define SUPT_STATUS_FILE_NOT_FOUND 260
#define SUPT_STATUS_READ_FAILED 261
#define SUPT_STATUS_SECTION_NOT_FOUND 262
#define SUPT_STATUS_KEY_NOT_FOUND 263
#define SUPT_STATUS_BAD_SIZE 264
#define SUPT_STATUS_ACCESS_DENIED 270
#define SUPT_STATUS_INVALID_ARGUMENT 271
#define SUPT_STATUS_NO_MEMORY 272
#define SUPT_STATUS_VALUE_TOO_LARGE 290
#define SUPT_STATUS_VALUE_TOO_SMALL 291

/* Kinds of object handles; the first field of every handle record names one. */
#define OS_OBJ_LIBRARY 0
#define OS_OBJ_MUTEX 1
#define OS_OBJ_SEMAPHORE 2
#define OS_OBJ_SHAREDMEM 3
#define OS_OBJ_EVENT 4
#define OS_OBJ_RWLOCK 5
#define OS_OBJ_FILELOCK 6

/* Timeouts are milliseconds; this one waits without limit, 0 tries once. */
#define OS_WAIT_FOREVER 0xFFFFFFFFu

/* Export context of the calling thread; always 0 on this platform. */
typedef u32 OSExportContext;

#endif /* PYXCFL_TYPES_H */
