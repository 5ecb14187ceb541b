/**
 * @file
 * Module frame: load state, the support attach, platform type, export context, the heap of the
 * exported interface and the library's version.
 *
 * Loading the library only counts attachments. The client attaches the families it uses in the
 * order of the main page, starting with OSSuptAttach, and detaches them in reverse. The attach
 * and detach functions take no lock: call them from one thread, before other threads use the
 * library and after they have stopped. The other functions only read and may be called from
 * any thread.
 */
#ifndef PYXCFL_FRAME_H
#define PYXCFL_FRAME_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** @name Platform types of gOSType
 * @{ */
#define OS_TYPE_HOST 3     /**< An ordinary host. */
#define OS_TYPE_VMKERNEL 4 /**< A host whose kernel calls itself "VMkernel" (any case). */
/** @} */

/** Times the library was loaded less the times it was unloaded. */
extern PYXCFL_API s32 modAttachCount;
/** TRUE once unloading has brought modAttachCount to 0. */
extern PYXCFL_API booln modExitingFlag;
/** 3 (OS_TYPE_HOST) on an ordinary host, 4 (OS_TYPE_VMKERNEL) where the kernel calls itself
 * VMkernel; set by OSSuptAttach. */
extern PYXCFL_API u32 gOSType;
/** The export context OSSuptAttach captured (always 0 here). */
extern PYXCFL_API OSExportContext g_origECI;

/**
 * The client's first attach: settles the platform type (gOSType), chooses the product registry
 * file (the first of p_gZTRegPFNames that exists becomes p_gZTRegPathFileName; none keeps the
 * earlier choice) and prepares the file-lock registry (OSFileLockSuptAttach). Call it once per
 * OSSuptDetach, from one thread, before other threads use the library.
 * @return TRUE when the registry file is known and the file-lock registry is ready; FALSE when
 *         no registry file was ever found or the registry's mutex cannot be made (gOSType and
 *         the registry path are set all the same).
 */
PYXCFL_API booln OSSuptAttach(void);
/** Tears the file-lock registry down (OSFileLockSuptDetach); leaves gOSType,
 * p_gZTRegPathFileName and g_origECI as they are. */
PYXCFL_API void OSSuptDetach(void);

/** The platform type.
 * @return gOSType: 3 (OS_TYPE_HOST) or 4 (OS_TYPE_VMKERNEL, known only after OSSuptAttach). */
PYXCFL_API u32 OSTypeGet(void);
/** Whether the library is being unloaded.
 * @return modExitingFlag. */
PYXCFL_API booln IsModuleExiting(void);

/** Stores the calling thread's export context, always 0 here.
 * @param pCtx where it goes; null is ignored. */
PYXCFL_API void OSGetExportContext(OSExportContext *pCtx);
/** Makes *pCtx the calling thread's context, keeping in pSave what undoes it; no effect here.
 * @param pSave the caller's save area, for OSResetExportContext.
 * @param pCtx the context to run under. */
PYXCFL_API void OSSetExportContext(void *pSave, OSExportContext *pCtx);
/** Undoes OSSetExportContext; no effect here.
 * @param pSave the save area OSSetExportContext filled. */
PYXCFL_API void OSResetExportContext(void *pSave);

/** malloc of the C heap, from which every heap result of the library comes.
 * @param size bytes to allocate.
 * @return the block, or null when memory is short; free it with SMFreeMem. */
PYXCFL_API void *SMAllocMem(u32 size);
/** realloc of the C heap; a null pointer allocates.
 * @param pMem the block to resize, or null.
 * @param size its new size in bytes.
 * @return the moved block, or null when memory is short (pMem then stays valid). */
PYXCFL_API void *SMReAllocMem(void *pMem, u32 size);
/** free of the C heap: releases any heap result of the library.
 * @param pMem the block; null is ignored. */
PYXCFL_API void SMFreeMem(void *pMem);

/** The library's major version.
 * @return 7. */
PYXCFL_API u32 SUPTMiscGetMajorVersion(void);
/** The library's minor version.
 * @return 1. */
PYXCFL_API u32 SUPTMiscGetMinorVersion(void);
/** The library's revision.
 * @return 0. */
PYXCFL_API u32 SUPTMiscGetRevision(void);

PYXCFL_END_DECLS

#endif /* PYXCFL_FRAME_H */
