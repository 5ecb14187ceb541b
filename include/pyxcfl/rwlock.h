/**
 * @file
 * Reader/writer lock records: handle records of kind OS_OBJ_RWLOCK that can be made and freed.
 * The library offers no lock operation on them; a caller that keeps its own fields in the
 * record passes its size.
 */
#ifndef PYXCFL_RWLOCK_H
#define PYXCFL_RWLOCK_H

#include "pyxcfl/ipc.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** Makes a reader/writer lock record; the bytes after the head are zeroed.
 * @param pName the lock's name (UTF-8): the record's name becomes "pksuprwl" and the MD5 key
 *        string of pName, inside the same heap block; null gives a record without a name.
 * @param recordSize the record's size, at least sizeof(OSSyncInfo).
 * @return the record with objType OS_OBJ_RWLOCK, freed by OSRWLDestroy; null for a recordSize
 *         below sizeof(OSSyncInfo), an empty name, or when memory runs out. */
PYXCFL_API OSSyncInfo *OSRWLCreate(const astring *pName, u32 recordSize);

/** Frees a reader/writer lock record.
 * @param pRWLock the record; null and other kinds are ignored. */
PYXCFL_API void OSRWLDestroy(void *pRWLock);

PYXCFL_END_DECLS

#endif /* PYXCFL_RWLOCK_H */
