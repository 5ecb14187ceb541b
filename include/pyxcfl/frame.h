/*
 * Module frame: load state, the support attach, platform type, export context, the heap of the
 * exported interface and the library's version.
 *
 * Loading the library only counts attachments. The client attaches the families it uses in the
 * order the README's table gives, starting with OSSuptAttach, and detaches them in reverse.
 */
#ifndef PYXCFL_FRAME_H
#define PYXCFL_FRAME_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Platform types of gOSType. */
#define OS_TYPE_HOST 3
#define OS_TYPE_VMKERNEL 4

/* Times the library was loaded less the times it was unloaded. */
extern PYXCFL_API s32 modAttachCount;
/* TRUE once unloading has brought modAttachCount to 0. */
extern PYXCFL_API booln modExitingFlag;
/* 3 on an ordinary host, 4 where the kernel calls itself VMkernel (set by OSSuptAttach). */
extern PYXCFL_API u32 gOSType;
/* The export context OSSuptAttach captured. */
extern PYXCFL_API OSExportContext g_origECI;

/* Settles the platform type, chooses the product registry file among p_gZTRegPFNames and
 * prepares the file-lock registry. TRUE when the registry file is known and the file-lock
 * registry is ready. Call once per OSSuptDetach, from one thread, before other threads use the
 * library. */
PYXCFL_API booln OSSuptAttach(void);
/* Tears the file-lock registry down; leaves gOSType and p_gZTRegPathFileName as they are. */
PYXCFL_API void OSSuptDetach(void);

PYXCFL_API u32 OSTypeGet(void);
PYXCFL_API booln IsModuleExiting(void);

/* The calling thread's export context: always 0 here. A null pCtx is ignored. */
PYXCFL_API void OSGetExportContext(OSExportContext *pCtx);
/* Make *pCtx the calling thread's context, keeping in pSave what undoes it; no effect here. */
PYXCFL_API void OSSetExportContext(void *pSave, OSExportContext *pCtx);
PYXCFL_API void OSResetExportContext(void *pSave);

/* The C heap: every heap result of the library comes from it. */
PYXCFL_API void *SMAllocMem(u32 size);
/* realloc; a null pointer allocates. */
PYXCFL_API void *SMReAllocMem(void *pMem, u32 size);
/* free; a null pointer is ignored. */
PYXCFL_API void SMFreeMem(void *pMem);

PYXCFL_API u32 SUPTMiscGetMajorVersion(void);
PYXCFL_API u32 SUPTMiscGetMinorVersion(void);
PYXCFL_API u32 SUPTMiscGetRevision(void);

PYXCFL_END_DECLS

#endif /* PYXCFL_FRAME_H */
