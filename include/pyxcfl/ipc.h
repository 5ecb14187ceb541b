/*
 * Named cross-process objects: the IPC directory, the key registry's paths and the common
 * handle record of synchronisation objects.
 *
 * Attach with OSSyncInfoAttach after OSSuptAttach; the IPC directory (the registry's
 * variable-data directory, "/", ".ipc") must exist, the library never creates it. The attach
 * and detach functions take no lock: call them from one thread, before other threads use the
 * library and after they have stopped.
 */
#ifndef PYXCFL_IPC_H
#define PYXCFL_IPC_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Head of every synchronisation object's handle record (kinds 1 to 6). pName points into the
 * same heap block, behind the kind's fields, or is null for an unnamed object. */
typedef struct OSSyncInfo {
  u32 objType;
  astring *pName;
} OSSyncInfo;

/* Heap texts owned by the library, null while detached. */
extern PYXCFL_API astring *p_gIPCPathName;        /* the IPC directory */
extern PYXCFL_API astring *p_gIPCINIPathFileName; /* the key registry file */
extern PYXCFL_API astring *p_gIPCINISemLockName;  /* the path the key registry is locked by */

/*
 * Sets the three paths above from the variable-data directory of the product registry file
 * p_gZTRegPathFileName: the key "basekit.vardatapath", else "tavi.vardatapath".
 * Returns TRUE when the paths are set. FALSE when the registry file is unknown or has neither
 * key (the paths are then left as they were) or when memory runs out (the paths are then null).
 * Texts of an earlier attach are freed when they are replaced.
 */
PYXCFL_API booln SUPTIPCAttach(void);

/* Frees the three paths and sets them to null; returns TRUE. */
PYXCFL_API booln SUPTIPCDetach(void);

/* The client's step 2 of the attach order: SUPTIPCAttach's result. Needs OSSuptAttach first. */
PYXCFL_API booln OSSyncInfoAttach(void);

/* Undoes OSSyncInfoAttach (SUPTIPCDetach). */
PYXCFL_API void OSSyncInfoDetach(void);

/*
 * A new heap record of recordSize bytes followed by the object name made from the client's
 * name pName (UTF-8), with objType and pName set and the kind's fields zeroed for the caller to
 * fill; the whole block is one allocation, freed with free().
 * The object name is the kind's prefix and the MD5 key string of pName; for OS_OBJ_MUTEX and
 * OS_OBJ_FILELOCK it is the lock-file path p_gIPCPathName, "/.", prefix, key.
 * A null pName makes a record of any kind with a null name.
 * Returns null when recordSize cannot hold the head, for an empty name, for a named kind other
 * than 1 to 6, for a mutex or file lock while detached or with an IPC directory of more than
 * 213 characters, or when memory runs out.
 */
PYXCFL_API OSSyncInfo *OSSyncInfoAlloc(const astring *pName, u32 recordSize, u32 objType);

/* Sections of the key registry file p_gIPCINIPathFileName. */
#define IPC_KEY_NAME_SECTION "Unique String Name Key Section"     /* object name = key */
#define IPC_KEY_NUMBER_SECTION "Unique Numeric Value Key Section" /* key = object name */

/*
 * The System V key registered for the object name pName (a kind's prefix and MD5 key, as
 * OSSyncInfoAlloc makes it), registering the name under a new key when it has none: 300001 for
 * the first name ever, then one above the largest key registered. A key once given stays with
 * its name for good. Every process of the host gets the same key for the same name.
 * Serialised across threads and processes by the file lock of p_gIPCINISemLockName (exclusive,
 * or shared when the lock file may only be read). Returns 0 on every failure: no lock, a
 * registry that cannot be read (or is anything but a regular file under its name: a link there
 * is not followed), a write that fails; nothing is written after a failed read.
 * Needs OSSuptAttach and OSSyncInfoAttach.
 */
PYXCFL_API u32 GetUniqueKeyFromStr(const astring *pName);

PYXCFL_END_DECLS

#endif /* PYXCFL_IPC_H */
