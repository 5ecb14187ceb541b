/**
 * @file
 * MD5 message digest (RFC 1321) and the 32-digit MD5 key strings that name the suite's
 * synchronisation objects.
 *
 * A digest runs RFC1321Load, any number of RFC1321AddMsg calls, RFC1321ComputeMsgDigest (the
 * result is then in the context's digest field) and RFC1321UnLoad. The context belongs to the
 * caller.
 *
 * The digest functions check nothing: they require a valid context, and pointers that reach as
 * far as the sizes they are given.
 *
 * Threads: the library keeps no state of its own, so separate contexts may be used in parallel.
 */
#ifndef PYXCFL_MD5_H
#define PYXCFL_MD5_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** The state of one digest, owned by the caller (108 bytes on every platform). */
typedef struct RFC1321Context {
  u32 bitCountLow;   /**< message bits added so far, low word of the 64-bit count */
  u32 bitCountHigh;  /**< its high word */
  u32 state[4];      /**< chaining values A, B, C, D */
  u32 bufferedBytes; /**< bytes waiting in block (0-63) */
  u8 digest[16];     /**< the result, valid after RFC1321ComputeMsgDigest */
  u8 block[64];      /**< the partial block */
} RFC1321Context;

/**
 * Starts a digest: count 0, RFC 1321 initial state, nothing buffered, digest zeroed.
 * @param pContext a valid context.
 */
PYXCFL_API void RFC1321Load(RFC1321Context *pContext);

/**
 * Adds bytes to the message; full 64-byte blocks are compressed at once, the rest buffered.
 * @param pContext a valid, loaded context.
 * @param pData dataSize bytes; may be null when dataSize is 0.
 * @param dataSize number of bytes; 0 does nothing.
 */
PYXCFL_API void RFC1321AddMsg(RFC1321Context *pContext, const void *pData, u32 dataSize);

/**
 * Pads the message as RFC 1321 prescribes and stores the digest in pContext->digest: the state
 * words A, B, C, D, each little-endian.
 * @param pContext a valid, loaded context.
 */
PYXCFL_API void RFC1321ComputeMsgDigest(RFC1321Context *pContext);

/**
 * Sets all 108 bytes of the context to zero.
 * @param pContext a valid context.
 */
PYXCFL_API void RFC1321UnLoad(RFC1321Context *pContext);

/**
 * The compression function of RFC 1321 section 3.4: four rounds of sixteen steps over the 16
 * message words of a block, added into pContext->state.
 * @param pContext a valid context.
 * @param block the 16 message words (on this little-endian platform, the 64 bytes of a block
 *   as they lie in memory).
 */
PYXCFL_API void RFC1321Transform(RFC1321Context *pContext, const u32 block[16]);

/**
 * One step of round 1: a = b + ((a + F(b, c, d) + X[k] + T[i]) <<< s).
 * @param a the word updated.
 * @param b second word of the step.
 * @param c third word of the step.
 * @param d fourth word of the step.
 * @param X the message words; X[k] must be readable.
 * @param k index of the message word (0-15 in the RFC's steps).
 * @param s rotation, counted modulo 32.
 * @param i index of the sine table entry (1-64 in the RFC's steps).
 */
PYXCFL_API void RFC1321Step4Round1(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);
/**
 * One step of round 2: a = b + ((a + G(b, c, d) + X[k] + T[i]) <<< s).
 * @param a the word updated.
 * @param b second word of the step.
 * @param c third word of the step.
 * @param d fourth word of the step.
 * @param X the message words; X[k] must be readable.
 * @param k index of the message word (0-15 in the RFC's steps).
 * @param s rotation, counted modulo 32.
 * @param i index of the sine table entry (1-64 in the RFC's steps).
 */
PYXCFL_API void RFC1321Step4Round2(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);
/**
 * One step of round 3: a = b + ((a + H(b, c, d) + X[k] + T[i]) <<< s).
 * @param a the word updated.
 * @param b second word of the step.
 * @param c third word of the step.
 * @param d fourth word of the step.
 * @param X the message words; X[k] must be readable.
 * @param k index of the message word (0-15 in the RFC's steps).
 * @param s rotation, counted modulo 32.
 * @param i index of the sine table entry (1-64 in the RFC's steps).
 */
PYXCFL_API void RFC1321Step4Round3(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);
/**
 * One step of round 4: a = b + ((a + I(b, c, d) + X[k] + T[i]) <<< s).
 * @param a the word updated.
 * @param b second word of the step.
 * @param c third word of the step.
 * @param d fourth word of the step.
 * @param X the message words; X[k] must be readable.
 * @param k index of the message word (0-15 in the RFC's steps).
 * @param s rotation, counted modulo 32.
 * @param i index of the sine table entry (1-64 in the RFC's steps).
 */
PYXCFL_API void RFC1321Step4Round4(u32 *a, u32 *b, u32 *c, u32 *d, const u32 *X, u32 k, u32 s,
                                   u32 i);

/**
 * Rotates a word left.
 * @param x the word.
 * @param s bits to rotate, counted modulo 32.
 * @return x rotated left by s bits.
 */
PYXCFL_API u32 RFC1321Step4RotateLeft(u32 x, u32 s);

/**
 * Sine table entry T[i], from the platform's sin. Any i is accepted.
 * @param i the index; for 1 <= i <= 64 the results are the sine table of RFC 1321.
 * @return the integer part of 4294967296 * |sin(i)| (i in radians).
 */
PYXCFL_API u32 RFC1321Step4T(u32 i);

/**
 * Writes the MD5 key of a text: the digest of its bytes including its terminating NUL, as 32
 * upper-case hex digits and a NUL. The key of "abc" is 147A664A2CA9410911E61986D3F0D52A.
 * @param pStr zero-terminated text.
 * @param pKey destination of *pKeySize bytes.
 * @param pKeySize capacity of pKey on entry, at least 33; 33 on return.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) when pStr, pKey or
 *   pKeySize is null; SUPT_STATUS_BUFFER_TOO_SMALL (16), with *pKeySize set to 33 and pKey
 *   untouched, for a capacity below 33.
 */
PYXCFL_API s32 SUPTMiscGetUTF8MD5KeyFromStr(const astring *pStr, astring *pKey, u32 *pKeySize);

PYXCFL_END_DECLS

#endif /* PYXCFL_MD5_H */
