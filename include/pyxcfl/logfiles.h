/**
 * @file
 * The suite's event log files: where they lie, the event categories and their texts, each
 * file's maximum size and the one backup generation a full log moves to.
 *
 * Both logs lie in the "log" subdirectory of the log directory of product 35 ("Probeworks",
 * path type SUPT_PATH_LOG) in the install-path cache: "pksys32.log" (UTF-16 text) and
 * "pksys32.xml" (XML). A full log is renamed to its backup name, the same path with its last
 * character replaced by '_', replacing the previous backup. Every step that touches a log file
 * takes the file's exclusive advisory lock (pyxcfl/filelock.h), so these need OSSuptAttach and
 * OSSyncInfoAttach; the paths need InstallPathCacheAttach; the size table needs
 * OSFileLogMaxSizeRBTAttach.
 *
 * Any thread may call these functions. The log-size table is guarded by its process-local
 * mutex. BackupLogFile and DeleteLogFile each hold the file's lock only around their own rename
 * or removal, so a writer's size check and its later append are separate lock holdings.
 */
#ifndef PYXCFL_LOGFILES_H
#define PYXCFL_LOGFILES_H

#include "pyxcfl/rbtree.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** @name Log selection flags
 * A u8 of these, which may be combined.
 * @{ */
#define SM_LOG_OS_SYSLOG 2 /**< the operating system's log; it has no file */
#define SM_LOG_UNI_TXT 4   /**< the UTF-16 text log "pksys32.log" */
#define SM_LOG_XML 8       /**< the XML log "pksys32.xml" */
/** @} */

/** The text of an event category.
 * @param category 1 "Data Broker", 2 "Probeworks Service", 3 "Volume Service", 4 "Console Link
 *        Service", 5 "Node Agent Framework", 6 "Revision Ledger".
 * @return the library's constant UTF-8 text (not to be freed); null for any other value, which
 *         the log writers reject. */
PYXCFL_API const astring *GetCategoryUTF8StrFromCatID(u16 category);

/** The default event source "VELK", UTF-8 with its terminator. */
extern PYXCFL_API const astring UTF8defaultSource_en_US[5];
/** The default event source "VELK", UCS-2 with its terminator. */
extern PYXCFL_API const ustring defaultSource_en_US[5];
/** The default user "Local System", UTF-8 with its terminator. */
extern PYXCFL_API const astring UTF8defaultUserInfo_en_US[13];
/** The default user "Local System", UCS-2 with its terminator. */
extern PYXCFL_API const ustring defaultUserInfo_en_US[13];
/** "Log was cleared", the description of the record that starts a cleared log (UTF-8). */
extern PYXCFL_API const astring utf8LogCleared_en_US[16];
/** "Log was cleared", the description of the record that starts a cleared log (UCS-2). */
extern PYXCFL_API const ustring uniLogCleared_en_US[16];
/** "Log backup created", the description of the record that starts a log whose full
 * predecessor became its backup (UTF-8). */
extern PYXCFL_API const astring utf8LogBackupCreated_en_US[19];
/** "Log backup created" (UCS-2). */
extern PYXCFL_API const ustring uniLogBackupCreated_en_US[19];
/** Help link of the "Log was cleared" record (UTF-8, 92 characters and the terminator). */
extern PYXCFL_API const astring logClearHintURL[93];
/** Help link of the "Log backup created" record (UTF-8, 92 characters and the terminator). */
extern PYXCFL_API const astring logBackupHintURL[93];

/** The smallest maximum size a log file may be given, 1 MiB; also the maximum of a file nobody
 * configured. On a VMkernel host (gOSType 4) OSFileLogMaxSizeRBTAttach lowers it to 128 KiB. */
extern PYXCFL_API u32 gSMLogMaxSizeMin;
/** The largest maximum size a log file may be given, 4 MiB. */
extern PYXCFL_API u32 gSMLogMaxSizeMax;

/** A record of the log-size table (260 bytes on i386), owned by the table. */
typedef struct EvtLogMaxSizeNode {
  astring logFileName[256]; /**< full path of the log file, the key (compared with strcmp) */
  u32 maxSize;              /**< the file's maximum size in bytes */
} EvtLogMaxSizeNode;

/** The log-size table: a red-black tree of EvtLogMaxSizeNode records keyed by path. */
extern PYXCFL_API RedBlackTreeNode *pEventFileLogSizeRBTree;
/** The unnamed mutex handle guarding the log-size table; null while detached. */
extern PYXCFL_API void *pEventFileLogSizeRBTLock;
/** Whether OSFileLogMaxSizeRBTAttach has run (kept after a detach). */
extern PYXCFL_API booln bGOSFileLogMaxSizeRBTInit;
/** Whether OSFileLogMaxSizeRBTAttach succeeded (kept after a detach). */
extern PYXCFL_API booln bGOSFileLogMaxSizeRBTInitStatus;

/** The full path of the log the flags select; with both file flags the XML log's. Flags that
 * select no file give the look-up's status and leave pPath and *pSize as they were.
 * @param logFlags SM_LOG_ flags.
 * @param pPath gets the path; null with a capacity of 0 for a size query.
 * @param pSize the capacity of pPath on entry, at least 256; the path's length plus one on
 *        return.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for logFlags 0;
 *         SUPT_STATUS_NOT_SUPPORTED (1) when SM_LOG_OS_SYSLOG is set;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSize, and for a null pPath with a
 *         capacity of 256 or more;
 *         SUPT_STATUS_BUFFER_TOO_SMALL (16) for a capacity below 256 or below the path's size,
 *         with *pSize the larger of 256 and the path's size (a directory longer than 238 bytes
 *         gives a path longer than 255);
 *         else the failure of the log directory's look-up (SUPTMiscGetPathByProductIDandType),
 *         also SUPT_STATUS_NO_MEMORY (272). */
PYXCFL_API s32 GetSMLogPathFileName(u8 logFlags, astring *pPath, u32 *pSize);

/** The backup name of any log file: the path with its last character replaced by '_'
 * ("pksys32.xml" gives "pksys32.xm_").
 * @param pLogPath the log file's path.
 * @param pBackupPath gets the backup name.
 * @param pSize the capacity of pBackupPath on entry; the name's length plus one on return,
 *        also when it does not fit.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16), nothing written;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null argument or a path shorter than 2
 *         characters. */
PYXCFL_API s32 GetBackupXMLLogPathFileName(const astring *pLogPath, astring *pBackupPath,
                                           u32 *pSize);

/** The backup name of the log the flags select.
 * @param logFlags SM_LOG_ flags.
 * @param pBackupPath gets the backup name.
 * @param pSize the capacity of pBackupPath on entry; the name's length plus one on return.
 * @return GetSMLogPathFileName's failure, else GetBackupXMLLogPathFileName's result
 *         (SUPT_STATUS_INVALID_ARGUMENT (271) when the flags select no file). */
PYXCFL_API s32 GetBackupSMLogPathFileName(u8 logFlags, astring *pBackupPath, u32 *pSize);

/** Looks at the size of a file; creates and changes nothing.
 * @param pPath the file.
 * @return SUPT_STATUS_SUCCESS (0), always. */
PYXCFL_API s32 ForceXMLLogExists(astring *pPath);

/** Creates the directory part of a log path (all before the last '/'), mode 0755 less the
 * umask, when it is missing; only that last level is made.
 * @param pLogPath the log file's path.
 * @return SUPT_STATUS_SUCCESS (0), also when it exists or when the path has no '/' or only a
 *         leading one; SUPT_STATUS_FAILURE (-1) when it can be neither made nor reached;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null path or one of more than 255 bytes. */
PYXCFL_API s32 CreateLogDir(const astring *pLogPath);

/** Removes a log file under its exclusive lock, waiting for it without limit.
 * @param pLogPath the log file's path.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when it cannot be removed (it is
 *         absent, for one); SUPT_STATUS_NO_MEMORY (272) when no lock record can be had (no
 *         OSSyncInfoAttach, for one); the lock's failure; SUPT_STATUS_INVALID_ARGUMENT (271)
 *         for a null path. */
PYXCFL_API s32 DeleteLogFile(const astring *pLogPath);

/** Moves a log to its backup name under its exclusive lock, waiting for it without limit, and
 * replacing the previous backup in one step: a failed move leaves both files as they were.
 * @param pLogPath the log file's path.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the rename fails (no log, for
 *         one); GetBackupXMLLogPathFileName's failure for a path that has no backup name of at
 *         most 255 bytes; SUPT_STATUS_NO_MEMORY (272) when no lock record can be had; the
 *         lock's failure. */
PYXCFL_API s32 BackupLogFile(const astring *pLogPath);

/** The size check before an append: when the log exists and its size plus bytesToAdd is at
 * least maxSize, moves it to its backup name (BackupLogFile). The size is looked at again under
 * the file's lock before the move, so of several writers that find the log full at once only
 * one moves it. A log that cannot be examined or moved stays in place.
 * @param pLogPath the log file's path.
 * @param maxSize the file's maximum size in bytes.
 * @param bytesToAdd the size of the record to come.
 * @param pBackedUp gets TRUE when the log was moved, else FALSE; null is ignored. */
PYXCFL_API void CheckBackupLogFile(const astring *pLogPath, u32 maxSize, u32 bytesToAdd,
                                   booln *pBackedUp);

/** Records the maximum size of a log file, replacing an earlier one.
 * @param pLogPath the log file's full path, at most 255 bytes.
 * @param maxSize the size in bytes, gSMLogMaxSizeMin to gSMLogMaxSizeMax.
 * @param lockTable TRUE takes the table's mutex around the change; anything else is for a
 *        caller that holds it already.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a size out of range or
 *         a null, empty or too long path; SUPT_STATUS_NOT_INITIALIZED (17) without
 *         OSFileLogMaxSizeRBTAttach; SUPT_STATUS_NO_MEMORY (272); SUPT_STATUS_FAILURE (-1) when
 *         the table's mutex cannot be taken or the table refuses the record. */
PYXCFL_API s32 SetSMLogMaxSize(const astring *pLogPath, u32 maxSize, booln lockTable);

/** The maximum size of a log file: the recorded one, else gSMLogMaxSizeMin, which is then
 * recorded for the path.
 * @param pLogPath the log file's full path.
 * @param pMaxSize gets the size.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null or empty path or
 *         a null pMaxSize; SUPT_STATUS_NOT_INITIALIZED (17) without OSFileLogMaxSizeRBTAttach;
 *         SUPT_STATUS_FAILURE (-1) when the table's mutex cannot be taken. After these two,
 *         gSMLogMaxSizeMin is stored all the same, so that a writer never works with an unset
 *         maximum. */
PYXCFL_API s32 GetSMLogMaxSize(const astring *pLogPath, u32 *pMaxSize);

/** Makes the log-size table and its mutex and, on a VMkernel host, lowers gSMLogMaxSizeMin to
 * 128 KiB. A second call without a detach between returns the first call's result and does
 * nothing else. Call it from one thread, after OSSuptAttach and before any log is written.
 * @return TRUE when the table is ready. */
PYXCFL_API booln OSFileLogMaxSizeRBTAttach(void);

/** Frees every record of the table and destroys its mutex; does nothing when not attached.
 * Call it from one thread, after the others have stopped logging. */
PYXCFL_API void OSFileLogMaxSizeRBTDetach(void);

/** The table's search callback.
 * @param pLogPath the path looked for.
 * @param pNode a record of the table.
 * @return strcmp of pLogPath with the record's logFileName; 1 when either is null. */
PYXCFL_API s32 EvtLogMaxSizeNodeFindRBTWalk(const astring *pLogPath, EvtLogMaxSizeNode *pNode);

/** The table's insertion comparison; on equality pNewNode's maxSize is copied into pNode.
 * @param pNewNode the record being inserted.
 * @param pNode a record of the table.
 * @return strcmp of the two records' logFileName; 1 when either is null. */
PYXCFL_API s32 EvtLogMaxSizeNodeInsertRBTWalk(const EvtLogMaxSizeNode *pNewNode,
                                              EvtLogMaxSizeNode *pNode);

/** Frees a record of the table (free); the delete callback of the detach.
 * @param pContext not used.
 * @param pNode the record. */
PYXCFL_API void EventFileLogSizeRBTNodeWalkRemove(const void *pContext, EvtLogMaxSizeNode *pNode);

PYXCFL_END_DECLS

#endif /* PYXCFL_LOGFILES_H */
