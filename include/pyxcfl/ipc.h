/**
 * @file
 * Named cross-process objects: the IPC directory, the key registry's paths, the common handle
 * record of synchronisation objects and the key registry that turns object names into System V
 * keys.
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

/** Head of every synchronisation object's handle record (kinds 1 to 6); the kind's own fields
 * follow it in the same heap block. */
typedef struct OSSyncInfo {
  u32 objType;    /**< the kind, OS_OBJ_MUTEX to OS_OBJ_FILELOCK */
  astring *pName; /**< the object name, inside the same heap block behind the kind's fields;
                       null for an unnamed object */
} OSSyncInfo;

/** The IPC directory: a heap text owned by the library, null while detached. */
extern PYXCFL_API astring *p_gIPCPathName;
/** The key registry file ".lxsuptIPCini" in the IPC directory; null while detached. */
extern PYXCFL_API astring *p_gIPCINIPathFileName;
/** The path the key registry is locked by (its file lock's name); null while detached. */
extern PYXCFL_API astring *p_gIPCINISemLockName;

/** Sets p_gIPCPathName, p_gIPCINIPathFileName and p_gIPCINISemLockName from the
 * variable-data directory of the product registry file p_gZTRegPathFileName: the key
 * "basekit.vardatapath", else "tavi.vardatapath". Texts of an earlier attach are freed when
 * they are replaced.
 * @return TRUE when the paths are set. FALSE when the registry file is unknown or has neither
 *         key (the paths are then left as they were) or when memory runs out (the paths are then
 *         null). */
PYXCFL_API booln SUPTIPCAttach(void);

/** Frees the three paths and sets them to null.
 * @return TRUE. */
PYXCFL_API booln SUPTIPCDetach(void);

/** The client's step 2 of the attach order; needs OSSuptAttach first.
 * @return SUPTIPCAttach's result. */
PYXCFL_API booln OSSyncInfoAttach(void);

/** Undoes OSSyncInfoAttach (SUPTIPCDetach). */
PYXCFL_API void OSSyncInfoDetach(void);

/** A new heap record of recordSize bytes followed by the object name made from the client's
 * name, with objType and pName set and the kind's fields zeroed for the caller to fill. The
 * object name is the kind's prefix and the MD5 key string of pName; for OS_OBJ_MUTEX and
 * OS_OBJ_FILELOCK it is the lock-file path p_gIPCPathName, "/.", prefix, key.
 * @param pName the client's name (UTF-8); null makes a record of any kind with a null name.
 * @param recordSize the size of the kind's record, at least sizeof(OSSyncInfo).
 * @param objType the kind, OS_OBJ_MUTEX to OS_OBJ_FILELOCK.
 * @return the record, one allocation freed with free(); null when recordSize cannot hold the
 *         head, for an empty name, for a named kind other than 1 to 6, for a mutex or file lock
 *         while detached or with an IPC directory of more than 213 characters, or when memory
 *         runs out. */
PYXCFL_API OSSyncInfo *OSSyncInfoAlloc(const astring *pName, u32 recordSize, u32 objType);

/** Section of the key registry file that maps an object name to its key. */
#define IPC_KEY_NAME_SECTION "Unique String Name Key Section"
/** Section of the key registry file that maps a key to its object name. */
#define IPC_KEY_NUMBER_SECTION "Unique Numeric Value Key Section"

/** The System V key registered for an object name, registering the name under a new key when it
 * has none: 300001 for the first name ever, then one above the largest key registered. A key
 * once given stays with its name for good, and every process of the host gets the same key for
 * the same name. Serialised across threads and processes by the file lock of
 * p_gIPCINISemLockName (exclusive, or shared when the lock file may only be read), taken before
 * the INI layer's lock of the registry file. Needs OSSuptAttach and OSSyncInfoAttach.
 * @param pName the object name (a kind's prefix and MD5 key, as OSSyncInfoAlloc makes it).
 * @return the key; 0 on every failure: no lock, a registry that cannot be read (or is
 *         anything but a regular file under its name: a link there is not followed), a write
 *         that fails (nothing is written after a failed read). */
PYXCFL_API u32 GetUniqueKeyFromStr(const astring *pName);

PYXCFL_END_DECLS

#endif /* PYXCFL_IPC_H */
