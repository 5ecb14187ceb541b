/**
 * @file
 * Shared types, status codes and declaration macros: the integer and text types every family
 * uses, the status codes the functions return, the kinds of object handles and the timeout
 * convention. Included by every other header; compiles as C99 and as C++.
 */
#ifndef PYXCFL_TYPES_H
#define PYXCFL_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PYXCFL_BEGIN_DECLS extern "C" {
#define PYXCFL_END_DECLS }
#else
/** Opens the block of C-linkage declarations (extern "C" { under C++, nothing under C). */
#define PYXCFL_BEGIN_DECLS
/** Closes the block that PYXCFL_BEGIN_DECLS opened. */
#define PYXCFL_END_DECLS
#endif

/** Marks every name that leaves the library; the export check reads the headers by it. */
#define PYXCFL_API __attribute__((visibility("default")))

typedef uint8_t u8;   /**< Unsigned 8-bit integer. */
typedef uint16_t u16; /**< Unsigned 16-bit integer. */
typedef uint32_t u32; /**< Unsigned 32-bit integer. */
typedef int32_t s32;  /**< Signed 32-bit integer. */
typedef uint64_t u64; /**< Unsigned 64-bit integer. */
typedef int64_t s64;  /**< Signed 64-bit integer. */
typedef double d64;   /**< IEEE 754 double. */

/** 16-bit truth value: functions that test one compare it with exactly TRUE. Signed, so that a
 * booln of -1 stays -1 when it is widened (the SM facade passes booln arguments on that way). */
typedef int16_t booln;
#ifndef TRUE
#define TRUE 1 /**< The true booln value; only exactly 1 counts as true. */
#endif
#ifndef FALSE
#define FALSE 0 /**< The false booln value. */
#endif

/** 8-bit text, UTF-8 unless a function names the local code page. */
typedef char astring;
/** 16-bit text units (UCS-2; UTF-16 pairs only where a function says so). */
typedef u16 ustring;

/** Pointer-sized unsigned integer, for values that must carry a pointer. */
typedef uintptr_t uptr;

/** Result of the library's functions: one of the SUPT_STATUS_ codes. */
typedef s32 SUPT_STATUS;

/** 0: success. */
#define SUPT_STATUS_SUCCESS 0
/** -1: generic failure. */
#define SUPT_STATUS_FAILURE (-1)
/** 1: the operation or text form is not offered. */
#define SUPT_STATUS_NOT_SUPPORTED 1
/** 2: an argument is out of range, missing or inconsistent. */
#define SUPT_STATUS_BAD_PARAMETER 2
/** 3: a timed wait expired, or a lock asked for without waiting is held elsewhere. */
#define SUPT_STATUS_TIMEOUT 3
/** 7: a file could not be opened. */
#define SUPT_STATUS_FILE_OPEN_FAILED 7
/** 9: the working directory could not be restored. */
#define SUPT_STATUS_CHDIR_FAILED 9
/** 16: the result does not fit (the size needed is reported where the function says so); also a
 * semaphore count past 32767. */
#define SUPT_STATUS_BUFFER_TOO_SMALL 16
/** 17: the family's attach function has not run; also an input that cannot be repositioned
 * during an INI rewrite. */
#define SUPT_STATUS_NOT_INITIALIZED 17
/** 19: a write to a file failed. */
#define SUPT_STATUS_WRITE_FAILED 19
/** 256: an entry, value, path or directory was not found. */
#define SUPT_STATUS_NOT_FOUND 256
/** 257: a handle of another object kind, a malformed or unrepresentable character, a directory
 * that no longer exists or is not empty, an XML log without its closing tag. */
#define SUPT_STATUS_INVALID_DATA 257
/** 258: an entry or file could not be created or put in place. */
#define SUPT_STATUS_CREATE_FAILED 258
/** 260: an INI file could not be opened for reading. */
#define SUPT_STATUS_FILE_NOT_FOUND 260
/** 261: a read failed or a file's content is malformed. */
#define SUPT_STATUS_READ_FAILED 261
/** 262: the INI section is not in the file. */
#define SUPT_STATUS_SECTION_NOT_FOUND 262
/** 263: the INI key is not in the section, or the section has no keys. */
#define SUPT_STATUS_KEY_NOT_FOUND 263
/** 264: a size argument is inconsistent or too large, a stored value has the wrong form, or
 * there is nothing to delete. */
#define SUPT_STATUS_BAD_SIZE 264
/** 270: a file may not be opened or removed for lack of permission. */
#define SUPT_STATUS_ACCESS_DENIED 270
/** 271: a required pointer or handle is null, or an argument is not a value of the requested
 * kind or range. */
#define SUPT_STATUS_INVALID_ARGUMENT 271
/** 272: an allocation failed. */
#define SUPT_STATUS_NO_MEMORY 272
/** 290: a number read from text is above its type's range. */
#define SUPT_STATUS_VALUE_TOO_LARGE 290
/** 291: a number read from text is below its type's range. */
#define SUPT_STATUS_VALUE_TOO_SMALL 291

/** @name Kinds of object handles
 * The first field of every handle record (OSSyncInfo::objType, OSLibHandle::objType) names one;
 * a handle function refuses a handle of another kind with SUPT_STATUS_INVALID_DATA (257).
 * @{ */
#define OS_OBJ_LIBRARY 0   /**< A shared library (OSLibLoad). */
#define OS_OBJ_MUTEX 1     /**< A mutex (OSMutexCreate). */
#define OS_OBJ_SEMAPHORE 2 /**< A counting semaphore (OSSemaphoreCreate). */
#define OS_OBJ_SHAREDMEM 3 /**< Shared memory (OSSharedMemCreate). */
#define OS_OBJ_EVENT 4     /**< An event (OSEventCreate). */
#define OS_OBJ_RWLOCK 5    /**< A reader/writer lock record (OSRWLCreate). */
#define OS_OBJ_FILELOCK 6  /**< A file-lock record (SUPTMiscFileLockCreate). */
/** @} */

/** Timeouts are milliseconds; this one waits without limit, 0 tries once. */
#define OS_WAIT_FOREVER 0xFFFFFFFFu

/** Export context of the calling thread; always 0 on this platform. */
typedef u32 OSExportContext;

#endif /* PYXCFL_TYPES_H */
