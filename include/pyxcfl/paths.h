/*
 * Products of the suite and their directories.
 *
 * Products are named by short identifiers and numbers (pGKnownProductIDS). Their directories
 * come from the product registry file (registry.h) under keys "<identifier>.<kind>", for
 * example "vand.installpath", and from environment overrides of the install path
 * ("vandinstallpath", else "VANDINSTALLPATH"). An in-memory cache of every product's five
 * directories answers the questions; InstallPathCacheAttach builds it (after OSSuptAttach has
 * chosen the registry file), a question it cannot answer rebuilds it once, and
 * InstallPathCacheDetach frees it. Sizes follow the library's convention: capacity in bytes on
 * entry, size of the result with its terminator on return.
 */
#ifndef PYXCFL_PATHS_H
#define PYXCFL_PATHS_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Directory kinds (path types). The cache also answers type 32 with the install path. */
#define SUPT_PATH_INSTALL 2
#define SUPT_PATH_VARDATA 4
#define SUPT_PATH_LOG 8
#define SUPT_PATH_CONFIGTOOL 16
#define SUPT_PATH_INI 64

/* A row of the known-product table (8 bytes on i386). */
typedef struct ProductIDEntry {
  const astring *pSID; /* short identifier, for example "vand" */
  u32 productID;       /* product number; 0xFFFFFFFF for the suite as a whole */
} ProductIDEntry;

/* The seven known products, in this order: yuta (the suite, 0xFFFFFFFF), vand 33,
 * ZTDataEngine 34, tavi 44, kopa 88, basekit 45 (this library), Probeworks 35. */
extern PYXCFL_API const ProductIDEntry pGKnownProductIDS[7];

/* A product's directories in the cache (44 bytes on i386). Each text is a heap copy, null
 * when unknown; each size is its length plus one, 0 when unknown. */
typedef struct InstallPathEntry {
  astring *pInstallPath;
  astring *pIniPath;
  astring *pVarDataPath;
  astring *pLogPath;
  astring *pConfigToolPath;
  u32 installPathSize;
  u32 iniPathSize;
  u32 varDataPathSize;
  u32 logPathSize;
  u32 configToolPathSize;
  u32 productID;
} InstallPathEntry;

/* The cache: one record per row of pGKnownProductIDS in the table's order (null while there is
 * no cache), the number of records built, and the unnamed mutex handle that guards them. */
extern PYXCFL_API InstallPathEntry *pGInstallPathList;
extern PYXCFL_API u32 gInstallPathListCount;
extern PYXCFL_API void *pGInstallPathListLock;

PYXCFL_API u32 SUPTMiscProductSIDToID(const astring *pSID);
PYXCFL_API astring *SUPTMiscProductIDToSID(u32 productID);

PYXCFL_API s32 OSInitInstallPathByKeyName(const astring *pKey, astring *pPath, u32 *pSize);
PYXCFL_API s32 OSInitProductInstallPath(s32 productID, u32 pathType, astring *pPath,
                                        u32 *pSize);

PYXCFL_API booln InstallPathCacheAttach(void);
PYXCFL_API booln InstallPathCacheCreate(void);
PYXCFL_API void InstallPathCacheDetach(void);

PYXCFL_API s32 SUPTMiscGetPathByProductIDandType(u32 productID, u32 pathType, astring *pPath,
                                                 u32 *pSize);
PYXCFL_API astring *MakePathFileNameByPIDAndType(u32 productID, u32 pathType,
                                                 const astring *pSubDir,
                                                 const astring *pFileName);
PYXCFL_API s32 SUPTMiscExpandZtInstallPathString(const astring *pText, astring *pOut,
                                                 u32 *pSize);
PYXCFL_API astring *GetLocalizedPathFileName(const astring *pBase, const astring *pDir,
                                             const astring *pLocale, const astring *pSubDir,
                                             const astring *pFileName);
PYXCFL_API void SUPTMiscRemoveTrailingPathSeparator(astring *pPath, u32 *pSize);
PYXCFL_API void SUPTMiscRemoveSubDir(astring *pPath, u32 *pSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_PATHS_H */
