/*
 * OS services: shared libraries loaded by path and looked up by symbol name, threads, the
 * millisecond tick counter, the keyboard poll, records in the system log and the shutdown or
 * restart of the host.
 */
#ifndef PYXCFL_OSSERVICES_H
#define PYXCFL_OSSERVICES_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Shared libraries ---------------------------------------------------------------------- */

/* The record behind a library handle (12 bytes on i386); the path text is kept in the same
 * heap block right behind it. */
typedef struct OSLibHandle {
  u32 objType;     /* always OS_OBJ_LIBRARY, so that handles of other kinds are told apart */
  astring *pPath;  /* the path the library was loaded by */
  void *dlHandle;  /* the dynamic loader's handle */
} OSLibHandle;

/* Loads the library at pPath with every symbol bound at once (RTLD_NOW, not global). A handle
 * for OSLibUnLoad, or null for a null path or when the loader refuses. */
PYXCFL_API void *OSLibLoad(const astring *pPath);

/* The address of symbol pName in the library, or null for a null or other-kind handle, a null
 * name, or a symbol the loader does not find. */
PYXCFL_API void *OSLibLinkToExportFN(void *pLib, const astring *pName);

/* Has no effect: SUPT_STATUS_SUCCESS for a library handle and a name, SUPT_STATUS_INVALID_ARGUMENT
 * for a null handle or name, SUPT_STATUS_INVALID_DATA for a handle of another kind. */
PYXCFL_API s32 OSLibUnLinkFromExportFN(void *pLib, const astring *pName);

/* Unloads the library and frees the handle: SUPT_STATUS_SUCCESS; SUPT_STATUS_FAILURE when the
 * loader refuses to close it (the handle stays valid); SUPT_STATUS_INVALID_ARGUMENT for a null
 * handle; SUPT_STATUS_INVALID_DATA for a handle of another kind. */
PYXCFL_API s32 OSLibUnLoad(void *pLib);

/* The same four under the names of the exported facade, arguments and results alike. */
PYXCFL_API void *SMLibLoad(const astring *pPath);
PYXCFL_API void *SMLibLinkToExportFN(void *pLib, const astring *pName);
PYXCFL_API s32 SMLibUnLinkFromExportFN(void *pLib, const astring *pName);
PYXCFL_API s32 SMLibUnLoad(void *pLib);

PYXCFL_END_DECLS

#endif /* PYXCFL_OSSERVICES_H */
