/*
 * Reader/writer lock records: handle records of kind OS_OBJ_RWLOCK that can be made and freed.
 * The library offers no lock operation on them; a caller that keeps its own fields in the
 * record passes its size.
 */
#ifndef PYXCFL_RWLOCK_H
#define PYXCFL_RWLOCK_H

#include "pyxcfl/ipc.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/*
 * A record of recordSize bytes (at least sizeof(OSSyncInfo); the bytes after the head are
 * zeroed) with objType OS_OBJ_RWLOCK and, for a named record, pName the object name
 * "pksuprwl" and the MD5 key string of pName, inside the same heap block; null pName gives a
 * record without a name. Null for a recordSize below sizeof(OSSyncInfo), an empty name, or
 * when memory runs out. Free it with OSRWLDestroy.
 */
PYXCFL_API OSSyncInfo *OSRWLCreate(const astring *pName, u32 recordSize);

/* Frees a record of kind OS_OBJ_RWLOCK; null and other kinds are ignored. */
PYXCFL_API void OSRWLDestroy(void *pRWLock);

PYXCFL_END_DECLS

#endif /* PYXCFL_RWLOCK_H */
