/**
 * @file
 * Products of the suite and their directories.
 *
 * Products are named by short identifiers and numbers (pGKnownProductIDS). Their directories
 * come from the product registry file (pyxcfl/registry.h) under keys "<identifier>.<kind>", for
 * example "vand.installpath", and from environment overrides of the install path
 * ("vandinstallpath", else "VANDINSTALLPATH"). An in-memory cache of every product's five
 * directories answers the questions; InstallPathCacheAttach builds it (after OSSuptAttach has
 * chosen the registry file), a question it cannot answer rebuilds it once, and
 * InstallPathCacheDetach frees it. Look-ups and rebuilds hold the cache's mutex, so any thread
 * may ask; reading the registry file takes no lock. Sizes follow the library's convention:
 * capacity in bytes on entry, size of the result with its terminator on return.
 */
#ifndef PYXCFL_PATHS_H
#define PYXCFL_PATHS_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** @name Directory kinds (path types)
 * The cache also answers type 32 with the install path.
 * @{ */
#define SUPT_PATH_INSTALL 2     /**< install directory, key word "installpath" */
#define SUPT_PATH_VARDATA 4     /**< variable data, "vardatapath" */
#define SUPT_PATH_LOG 8         /**< log directory, "logpath" */
#define SUPT_PATH_CONFIGTOOL 16 /**< configuration tool, "configtool" */
#define SUPT_PATH_INI 64        /**< INI directory, "inipath" */
/** @} */

/** A row of the known-product table (8 bytes on i386). */
typedef struct ProductIDEntry {
  const astring *pSID; /**< short identifier, for example "vand" */
  u32 productID;       /**< product number; 0xFFFFFFFF for the suite as a whole */
} ProductIDEntry;

/** The seven known products, in this order: yuta (the suite, 0xFFFFFFFF), vand 33,
 * ZTDataEngine 34, tavi 44, kopa 88, basekit 45 (this library), Probeworks 35. */
extern PYXCFL_API const ProductIDEntry pGKnownProductIDS[7];

/** A product's directories in the cache (44 bytes on i386). Each text is a heap copy owned by
 * the cache, null when unknown; each size is its length plus one, 0 when unknown. */
typedef struct InstallPathEntry {
  astring *pInstallPath;    /**< install directory */
  astring *pIniPath;        /**< INI directory */
  astring *pVarDataPath;    /**< variable-data directory */
  astring *pLogPath;        /**< log directory */
  astring *pConfigToolPath; /**< configuration-tool directory */
  u32 installPathSize;      /**< size of pInstallPath */
  u32 iniPathSize;          /**< size of pIniPath */
  u32 varDataPathSize;      /**< size of pVarDataPath */
  u32 logPathSize;          /**< size of pLogPath */
  u32 configToolPathSize;   /**< size of pConfigToolPath */
  u32 productID;            /**< the product's number */
} InstallPathEntry;

/** The cache: one record per row of pGKnownProductIDS, in the table's order; null while there
 * is no cache. */
extern PYXCFL_API InstallPathEntry *pGInstallPathList;
/** The number of records in pGInstallPathList. */
extern PYXCFL_API u32 gInstallPathListCount;
/** The unnamed mutex handle that guards the cache; null while detached. */
extern PYXCFL_API void *pGInstallPathListLock;

/** The product number of a short identifier, compared ignoring case (ASCII letters only).
 * @param pSID the short identifier.
 * @return the number; 0 for a null or unknown identifier. */
PYXCFL_API u32 SUPTMiscProductSIDToID(const astring *pSID);

/** The short identifier of a product number.
 * @param productID the number.
 * @return a malloc'ed copy, which the caller frees with SMFreeMem or free; null when the
 *         number is unknown or memory is short. */
PYXCFL_API astring *SUPTMiscProductIDToSID(u32 productID);

/** Reads the value of a registry key from p_gZTRegPathFileName.
 * @param pKey the key.
 * @param pPath gets the value.
 * @param pSize the capacity of pPath on entry; the value's size (or the size needed) on return.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with the size needed,
 *         pPath untouched; SUPT_STATUS_NOT_FOUND (256) when the key is missing (or no registry
 *         file is chosen); SUPT_STATUS_INVALID_ARGUMENT (271) for a null argument. */
PYXCFL_API s32 OSInitInstallPathByKeyName(const astring *pKey, astring *pPath, u32 *pSize);

/** Reads a product's directory from the registry key "<identifier>.<key word>", sized as
 * OSInitInstallPathByKeyName, and removes one trailing '/' (the size then counts the shorter
 * text). For the suite (-1), whose key may be missing, the install directory stands in for
 * every kind: "yuta.installpath", else the parent of "ZTDataEngine.installpath", else the
 * parent of "Probeworks.installpath"; each is read with the caller's capacity, and when all
 * are missing the last one's status is returned. A key that is there but does not fit the
 * capacity (the suite's own too) gives SUPT_STATUS_BUFFER_TOO_SMALL with its size: no later
 * source is tried.
 * @param productID the product's number (-1 for the suite).
 * @param pathType 2, 4, 8, 16 or 64 (not 32).
 * @param pPath gets the directory.
 * @param pSize the capacity of pPath on entry; the directory's size on return.
 * @return as OSInitInstallPathByKeyName: SUPT_STATUS_SUCCESS (0),
 *         SUPT_STATUS_BUFFER_TOO_SMALL (16), SUPT_STATUS_NOT_FOUND (256);
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for an unknown product or type, or a null pPath or
 *         pSize. */
PYXCFL_API s32 OSInitProductInstallPath(s32 productID, u32 pathType, astring *pPath,
                                        u32 *pSize);

/** Makes the cache's mutex and builds the cache (InstallPathCacheCreate). Call it once, from
 * one thread, after OSSuptAttach.
 * @return TRUE when the cache was built; FALSE when the mutex could not be made, memory ran
 *         out, or a cache exists already (a second attach keeps the first mutex). */
PYXCFL_API booln InstallPathCacheAttach(void);

/** Builds the cache: for each known product the install path from its environment override
 * (lower-case name, else upper-case name; non-empty values only) or from the registry, and the
 * INI, variable-data, log and configuration-tool paths from the registry, each falling back to
 * the install path. A product without an install path keeps a record without paths.
 * @return TRUE when built; FALSE, changing nothing, when a cache exists; FALSE when memory
 *         runs out (no cache then). */
PYXCFL_API booln InstallPathCacheCreate(void);

/** Frees the cache and destroys its mutex. Call it from one thread, after the others have
 * stopped asking for paths. Harmless without an attach. */
PYXCFL_API void InstallPathCacheDetach(void);

/** Copies a product's cached directory. A question the cache cannot answer rebuilds it once
 * from the environment and the registry, so that a directory recorded after the attach is
 * found. Unless the call succeeds, a pPath with a non-zero *pSize holds the empty text.
 * @param productID the product's number.
 * @param pathType 2 or 32 (install), 4, 8, 16 or 64.
 * @param pPath gets the directory; null asks for the size only.
 * @param pSize the capacity of pPath on entry; the size of the path, terminator included, on
 *        return. Required whenever pPath is given.
 * @return SUPT_STATUS_SUCCESS (0), also for a size query when *pSize has room;
 *         SUPT_STATUS_BUFFER_TOO_SMALL (16) with the size needed; SUPT_STATUS_NOT_FOUND (256),
 *         size 0, for an unknown product, type or directory, and without an attach;
 *         SUPT_STATUS_INVALID_DATA (257), size 0, when the directory does not exist on disk;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a pPath without pSize. */
PYXCFL_API s32 SUPTMiscGetPathByProductIDandType(u32 productID, u32 pathType, astring *pPath,
                                                 u32 *pSize);

/** Makes the path "<directory>/<pSubDir>/<pFileName>" on the directory that
 * SUPTMiscGetPathByProductIDandType gives.
 * @param productID the product's number.
 * @param pathType the directory kind.
 * @param pSubDir the subdirectory; null or empty leaves it out with its '/'.
 * @param pFileName the file name.
 * @return the malloc'ed path, which the caller frees with SMFreeMem or free; null for a null
 *         pFileName, a directory it cannot give, or no memory. */
PYXCFL_API astring *MakePathFileNameByPIDAndType(u32 productID, u32 pathType,
                                                 const astring *pSubDir,
                                                 const astring *pFileName);

/** Copies a text with its first "@ztinstallpath@" (any case) replaced by the suite's install
 * path (product -1, type 2).
 * @param pText the text, shorter than 255 bytes.
 * @param pOut gets the result.
 * @param pSize the capacity of pOut on entry; the result's size on return.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with the size needed;
 *         SUPT_STATUS_FAILURE (-1), size 0, for a text of 255 bytes or more; the path
 *         look-up's failure, size 0; SUPT_STATUS_INVALID_ARGUMENT (271), size 0, for a null
 *         pText or pSize, or a null pOut whose capacity would have been enough. */
PYXCFL_API s32 SUPTMiscExpandZtInstallPathString(const astring *pText, astring *pOut,
                                                 u32 *pSize);

/** The first existing file of pBase/pDir/LANGUAGE/COUNTRY/pSubDir/pFileName,
 * pBase/pDir/LANGUAGE/pSubDir/pFileName (only for a locale with '_', which separates LANGUAGE
 * from COUNTRY) and pBase/pDir/pSubDir/pFileName. Candidates longer than 255 bytes are not tried.
 * @param pBase the base directory; null for ".".
 * @param pDir the directory under it.
 * @param pLocale the locale, at most 8 bytes, for example "de_DE"; null for the process's
 *        locale name (GetOSLocaleName).
 * @param pSubDir the subdirectory under the language; null leaves it out with its '/'.
 * @param pFileName the file name.
 * @return the malloc'ed path, which the caller frees with SMFreeMem or free; null when pDir or
 *         pFileName is null, pLocale is too long, memory is short, or no candidate exists. */
PYXCFL_API astring *GetLocalizedPathFileName(const astring *pBase, const astring *pDir,
                                             const astring *pLocale, const astring *pSubDir,
                                             const astring *pFileName);

/** Removes one trailing '/' from a non-empty path.
 * @param pPath the path, changed in place; null is ignored.
 * @param pSize gets the new length plus one; may be null. */
PYXCFL_API void SUPTMiscRemoveTrailingPathSeparator(astring *pPath, u32 *pSize);

/** Cuts a path at its last '/', unless it has none or it is the first character.
 * @param pPath the path, changed in place; null is ignored.
 * @param pSize gets the new length plus one; may be null. */
PYXCFL_API void SUPTMiscRemoveSubDir(astring *pPath, u32 *pSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_PATHS_H */
