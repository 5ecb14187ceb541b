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

/* The product number of the short identifier pSID, compared ignoring case (ASCII letters
 * only); 0 for a null or unknown identifier. */
PYXCFL_API u32 SUPTMiscProductSIDToID(const astring *pSID);

/* A malloc'ed copy of the short identifier of productID, or null when the number is unknown
 * or memory is short. The caller frees it with SMFreeMem or free. */
PYXCFL_API astring *SUPTMiscProductIDToSID(u32 productID);

/*
 * Reads the value of the registry key pKey (from p_gZTRegPathFileName) into pPath, whose
 * capacity is *pSize. Returns SUPT_STATUS_SUCCESS with the value's size at *pSize;
 * SUPT_STATUS_BUFFER_TOO_SMALL with the size needed at *pSize, pPath untouched;
 * SUPT_STATUS_NOT_FOUND when the key is missing (or no registry file is chosen);
 * SUPT_STATUS_INVALID_ARGUMENT for a null argument.
 */
PYXCFL_API s32 OSInitInstallPathByKeyName(const astring *pKey, astring *pPath, u32 *pSize);

/*
 * Reads the directory of kind pathType (2, 4, 8, 16 or 64; not 32) of product productID from
 * the registry key "<identifier>.<key word>" into pPath, sized as OSInitInstallPathByKeyName,
 * and removes one trailing '/' (*pSize then counts the shorter text).
 * For the suite (-1), whose key may be missing, the install directory stands in for every
 * kind: "yuta.installpath", else the parent of "ZTDataEngine.installpath", else the parent of
 * "Probeworks.installpath"; each is read with the caller's capacity, and when all are missing
 * the last one's status is returned. A key that is there but does not fit the capacity (the
 * suite's own too) gives SUPT_STATUS_BUFFER_TOO_SMALL with its size: no later source is tried.
 * SUPT_STATUS_INVALID_ARGUMENT for an unknown product or type, or a null pPath or pSize.
 */
PYXCFL_API s32 OSInitProductInstallPath(s32 productID, u32 pathType, astring *pPath,
                                        u32 *pSize);

/*
 * Makes the cache's mutex and builds the cache (InstallPathCacheCreate). Call it once, from
 * one thread, after OSSuptAttach. TRUE when the cache was built; FALSE when the mutex could not
 * be made, memory ran out, or a cache exists already (a second attach keeps the first mutex).
 */
PYXCFL_API booln InstallPathCacheAttach(void);

/*
 * Builds the cache: for each known product the install path from its environment override
 * (lower-case name, else upper-case name; non-empty values only) or from the registry, and the
 * INI, variable-data, log and configuration-tool paths from the registry, each falling back to
 * the install path. A product without an install path keeps a record without paths.
 * FALSE, changing nothing, when a cache exists; FALSE when memory runs out (no cache then).
 */
PYXCFL_API booln InstallPathCacheCreate(void);

/* Frees the cache and destroys its mutex. Call it from one thread, after the others have
 * stopped asking for paths. Harmless without an attach. */
PYXCFL_API void InstallPathCacheDetach(void);

/*
 * Copies the cached directory of kind pathType (2 or 32 install, 4, 8, 16, 64) of productID
 * into pPath. *pSize is the capacity on entry and the size of the path, terminator included,
 * on return; a null pPath asks for the size only (SUPT_STATUS_SUCCESS when *pSize has room
 * for it, SUPT_STATUS_BUFFER_TOO_SMALL otherwise, the size stored both times), and pSize is
 * required whenever pPath is given. A question the cache cannot answer rebuilds it once from the environment and the
 * registry, so that a directory recorded after the attach is found.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_BUFFER_TOO_SMALL with the size needed;
 * SUPT_STATUS_NOT_FOUND (size 0) for an unknown product or type or an unknown directory, and
 * without an attach; SUPT_STATUS_INVALID_DATA (size 0) when the directory does not exist on
 * disk; SUPT_STATUS_INVALID_ARGUMENT for a pPath without pSize. Unless the call succeeds, a
 * pPath with a non-zero *pSize holds the empty text.
 */
PYXCFL_API s32 SUPTMiscGetPathByProductIDandType(u32 productID, u32 pathType, astring *pPath,
                                                 u32 *pSize);

/*
 * A malloc'ed path "<directory>/<pSubDir>/<pFileName>" on the directory that
 * SUPTMiscGetPathByProductIDandType gives (a null or empty pSubDir is left out with its '/').
 * Null for a null pFileName, a directory it cannot give, or no memory. The caller frees it
 * with SMFreeMem or free.
 */
PYXCFL_API astring *MakePathFileNameByPIDAndType(u32 productID, u32 pathType,
                                                 const astring *pSubDir,
                                                 const astring *pFileName);

/*
 * Copies pText into pOut with its first "@ztinstallpath@" (any case) replaced by the suite's
 * install path (product -1, type 2). *pSize is the capacity on entry and the result's size on
 * return. Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_BUFFER_TOO_SMALL with the size needed;
 * SUPT_STATUS_FAILURE (size 0) for a text of 255 bytes or more; the path look-up's failure
 * (size 0); SUPT_STATUS_INVALID_ARGUMENT (size 0) for a null pText or pSize, or a null pOut
 * whose capacity would have been enough.
 */
PYXCFL_API s32 SUPTMiscExpandZtInstallPathString(const astring *pText, astring *pOut,
                                                 u32 *pSize);

/*
 * The first existing file of pBase/pDir/<language>/<country>/pSubDir/pFileName,
 * pBase/pDir/<language>/pSubDir/pFileName (only for a locale with '_') and
 * pBase/pDir/pSubDir/pFileName, as a malloc'ed path; the caller frees it with SMFreeMem or free.
 * pLocale (at most 8 bytes, for example "de_DE") defaults to the process's locale name
 * (GetOSLocaleName); pBase defaults to "."; a null pSubDir is left out with its '/'.
 * Candidates longer than 255 bytes are not tried. Null when pDir or pFileName is null, pLocale
 * is too long, memory is short, or no candidate exists.
 */
PYXCFL_API astring *GetLocalizedPathFileName(const astring *pBase, const astring *pDir,
                                             const astring *pLocale, const astring *pSubDir,
                                             const astring *pFileName);

/* Removes one trailing '/' from a non-empty pPath and then, when pSize is not null, stores the
 * new length plus one there. Null pPath is ignored. */
PYXCFL_API void SUPTMiscRemoveTrailingPathSeparator(astring *pPath, u32 *pSize);

/* Cuts pPath at its last '/', unless it has none or it is the first character, and then, when
 * pSize is not null, stores the new length plus one there. Null pPath is ignored. */
PYXCFL_API void SUPTMiscRemoveSubDir(astring *pPath, u32 *pSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_PATHS_H */
