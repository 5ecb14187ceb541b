/*
 * MD5 message digest (RFC 1321) and the 32-digit MD5 key strings that name the suite's
 * synchronisation objects.
 *
 * A digest runs RFC1321Load, any number of RFC1321AddMsg calls, RFC1321ComputeMsgDigest (the
 * result is then in the context's digest field) and RFC1321UnLoad. The context belongs to the
 * caller; the library keeps no state of its own, so separate contexts may be used in parallel.
 *
 * The digest functions check nothing: they require a valid context, and pointers that reach as
 * far as the sizes they are given.
 */
#ifndef PYXCFL_MD5_H
#define PYXCFL_MD5_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* 108 bytes on every platform. */
typedef struct RFC1321Context {
  u32 bitCountLow;   /* message bits added so far, low word of the 64-bit count */
  u32 bitCountHigh;  /* its high word */
  u32 state[4];      /* chaining values A, B, C, D */
  u32 bufferedBytes; /* bytes waiting in block (0-63) */
  u8 digest[16];     /* the result, valid after RFC1321ComputeMsgDigest */
  u8 block[64];      /* the partial block */
} RFC1321Context;

/* Starts a digest: count 0, RFC 1321 initial state, nothing buffered, digest zeroed.
 * Requires a valid pContext. */
PYXCFL_API void RFC1321Load(RFC1321Context *pContext);

/* Adds dataSize bytes at pData to the message. A size of 0 does nothing (pData may then be
 * null). Requires a valid, loaded pContext and, for a size above 0, pData of that many bytes. */
PYXCFL_API void RFC1321AddMsg(RFC1321Context *pContext, const void *pData, u32 dataSize);

/* Pads the message as RFC 1321 prescribes and stores the digest in pContext->digest: the state
 * words A, B, C, D, each little-endian. Requires a valid, loaded pContext. */
PYXCFL_API void RFC1321ComputeMsgDigest(RFC1321Context *pContext);

/* Sets all 108 bytes of the context to zero. Requires a valid pContext. */
PYXCFL_API void RFC1321UnLoad(RFC1321Context *pContext);

/* The compression function of RFC 1321 section 3.4: four rounds of sixteen steps over the 16
 * message words of block (on this little-endian platform, the 64 bytes of a block as they lie
 * in memory), added into pContext->state. Requires a valid pContext and 16 words at block. */
PYXCFL_API void RFC1321Transform(RFC1321Context *pContext, const u32 block[16]);

/* One step of each round, a = b + ((a + f(b, c, d) + X[k] + T[i]) <<< s), with f the round's
 * function F, G, H or I. Require valid a, b, c, d and X holding the word X[k] (k is 0-15 in
 * the RFC's steps, i 1-64); s counts modulo 32. */
PYXCFL_API void RFC1321Step4Round1(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);
PYXCFL_API void RFC1321Step4Round2(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);
PYXCFL_API void RFC1321Step4Round3(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);
PYXCFL_API void RFC1321Step4Round4(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);

/* x rotated left by s bits, s counted modulo 32. */
PYXCFL_API u32 RFC1321Step4RotateLeft(u32 x, u32 s);

/* T[i], the integer part of 4294967296 * |sin(i)| (i in radians), from the platform's sin;
 * for 1 <= i <= 64 these are the sine table of RFC 1321. Any i is accepted. */
PYXCFL_API u32 RFC1321Step4T(u32 i);

/*
 * Writes the MD5 key of pStr to pKey: the digest of the text's bytes including its terminating
 * NUL, as 32 upper-case hex digits and a NUL. *pKeySize holds pKey's capacity on entry and 33
 * on return.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_INVALID_ARGUMENT when pStr, pKey or pKeySize is null;
 * SUPT_STATUS_BUFFER_TOO_SMALL, with *pKeySize set to 33 and pKey untouched, for a capacity
 * below 33.
 */
PYXCFL_API s32 SUPTMiscGetUTF8MD5KeyFromStr(const astring *pStr, astring *pKey, u32 *pKeySize);

PYXCFL_END_DECLS

#endif /* PYXCFL_MD5_H */
