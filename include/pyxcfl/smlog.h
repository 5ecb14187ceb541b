/**
 * @file
 * The suite's event log: one call that sends an event to any of the system log, the UTF-16
 * text log "pksys32.log" and the XML log "pksys32.xml" (pyxcfl/xmllog.h), the text log's writer
 * and its UTF-16 output primitives.
 *
 * The text log is UTF-16 little-endian, every line ending in CR LF: the 256-byte block
 * uniTXTFileHdr once at the start (the byte order mark and five comment lines), then one
 * record per event:
 * @verbatim
   EventID: <number>
   Source: <source>
   Category: <the category's text>
   Type: <None|Error|Warning|Information|Audit Success|Audit Failure>
   Date and Time: <local time, 24-character ctime form>
   Computer: <host name, at most 63 bytes>
   Description:
   <description>
   Data: Bytes in Hex
   <hex dump of the data, 16 bytes a line, none without data>
   <an empty line>
   @endverbatim
 * A record is built whole in memory and handed to the file in one write under the file's
 * exclusive lock, held from before the file is opened until after it is closed, so that
 * concurrent writers in any thread or process never interleave or cut records; the size check
 * and the move of a full log to its backup happen in the same holding. A record that a writer
 * killed inside its write left cut at the end of a log is replaced by the next one written.
 *
 * Needs what pyxcfl/logfiles.h needs (OSSuptAttach, OSSyncInfoAttach, InstallPathCacheAttach,
 * OSFileLogMaxSizeRBTAttach) and IPSuptAttach for the computer name.
 */
#ifndef PYXCFL_SMLOG_H
#define PYXCFL_SMLOG_H

#include <stdio.h>
#include <time.h>

#include "pyxcfl/logfiles.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** @name Event types
 * A u16; the text log refuses any other value.
 * @{ */
#define SM_EVENT_TYPE_NONE 0           /**< "None" */
#define SM_EVENT_TYPE_ERROR 1          /**< "Error" */
#define SM_EVENT_TYPE_WARNING 2        /**< "Warning" */
#define SM_EVENT_TYPE_INFORMATION 4    /**< "Information" */
#define SM_EVENT_TYPE_AUDIT_SUCCESS 8  /**< "Audit Success" */
#define SM_EVENT_TYPE_AUDIT_FAILURE 16 /**< "Audit Failure" */
/** @} */

/** The text log's header: the byte order mark (bytes FF FE), then the lines "#" and 31 '-',
 * "# Do not remove this block", "# This data file is parsed", "#" with 31 '-' and a space,
 * and an empty line, each ending in CR LF: 128 units, no terminator. */
extern PYXCFL_API const ustring uniTXTFileHdr[128];

/** @name The record's labels
 * UCS-2 with their terminators.
 * @{ */
extern PYXCFL_API const ustring uniEventID_en_US[9];          /**< "EventID:" */
extern PYXCFL_API const ustring uniSource_en_US[8];           /**< "Source:" */
extern PYXCFL_API const ustring uniCategory_en_US[10];        /**< "Category:" */
extern PYXCFL_API const ustring uniTypeSuccess_en_US[11];     /**< "Type: None", type 0 */
extern PYXCFL_API const ustring uniTypeError_en_US[12];       /**< "Type: Error" */
extern PYXCFL_API const ustring uniTypeWarning_en_US[14];     /**< "Type: Warning" */
extern PYXCFL_API const ustring uniTypeInformation_en_US[18]; /**< "Type: Information" */
extern PYXCFL_API const ustring uniTypeAuditSucc_en_US[20];   /**< "Type: Audit Success" */
extern PYXCFL_API const ustring uniTypeAuditFail_en_US[20];   /**< "Type: Audit Failure" */
extern PYXCFL_API const ustring uniDateTime_en_US[15];        /**< "Date and Time:" */
extern PYXCFL_API const ustring uniComputer_en_US[10];        /**< "Computer:" */
extern PYXCFL_API const ustring uniDesc_en_US[13];            /**< "Description:" */
extern PYXCFL_API const ustring uniData_en_US[19];            /**< "Data: Bytes in Hex" */
/** @} */

/** @name Single units
 * One unit and its terminator each.
 * @{ */
extern PYXCFL_API const ustring uniCR[2];         /**< carriage return */
extern PYXCFL_API const ustring uniLF[2];         /**< line feed */
extern PYXCFL_API const ustring uniWhiteSpace[2]; /**< space */
extern PYXCFL_API const ustring uniTab[2];        /**< tab */
/** @} */

/* ---- The suite's event log ----------------------------------------------------------------- */

/** Sends one event to the logs the flags select. With SM_LOG_OS_SYSLOG a record goes to the
 * system log (OSAppendToSysLog, pSource as its ident), whose result is not used. With
 * SM_LOG_UNI_TXT the event is appended to the text log (AppendToUNITXTLog), with SM_LOG_XML to
 * the XML log (AppendToXMLLog, no user text, no link), each with the file's maximum size from
 * the size table. The XML log is written even when the text log refused the event.
 * @param logFlags SM_LOG_ flags (pyxcfl/logfiles.h).
 * @param eventType an SM_EVENT_TYPE_ value.
 * @param category the event category, 1 to 6 (GetCategoryUTF8StrFromCatID).
 * @param eventID the event's number.
 * @param pSource the event's source (UTF-8).
 * @param pDescription the event's description (UTF-8).
 * @param pData bytes to dump with the event; may be null when dataSize is 0.
 * @param dataSize their number, at most 32768.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for logFlags 0; a log path's
 *         failure (GetSMLogPathFileName), which ends the call; else the XML log's failure, or
 *         when that succeeded or was not asked for, the text log's (AppendToXMLLog,
 *         AppendToUNITXTLog). */
PYXCFL_API s32 AppendToSMLog(u8 logFlags, u16 eventType, u16 category, u32 eventID,
                             const astring *pSource, const astring *pDescription, const u8 *pData,
                             u32 dataSize);

/** Empties the file logs the flags select, the text log first, leaving a "Log was cleared"
 * record as the first record of each (the XML one with the user "Local System").
 * @param logFlags SM_LOG_UNI_TXT, SM_LOG_XML or both.
 * @param category the category of the records.
 * @param pSource the source of the records.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for logFlags 0;
 *         SUPT_STATUS_NOT_SUPPORTED (1), with nothing cleared, when SM_LOG_OS_SYSLOG is set; a
 *         log path's failure; else the first failure of ClearUNITXTLog (which ends the call) or
 *         ClearXMLLog. */
PYXCFL_API s32 ClearSMLog(u8 logFlags, u16 category, const astring *pSource);

/* ---- The UTF-16 text log ------------------------------------------------------------------- */

/** Appends one event record to a text log, making the log's directory (CreateLogDir) and a new
 * file with its header when needed. When the file would reach maxSize with the record
 * (estimated as ((dataSize / 16) * 83 + source units + description units) * 2 + 2214 bytes)
 * it moves to its backup name first and the new file starts with a "Log backup created" record
 * (type 4, category 1, number 1, pSource). The file keeps its permission bits across the move
 * (0664 for a new log). A refused or failed record leaves nothing of itself in the file.
 * @param pLogPath the log file's path.
 * @param eventType an SM_EVENT_TYPE_ value.
 * @param category the event category, 1 to 6.
 * @param eventID the event's number.
 * @param pSource the event's source (UTF-8, not empty).
 * @param pDescription the event's description (UTF-8, not empty).
 * @param pData bytes to dump with the event; may be null when dataSize is 0.
 * @param dataSize their number, at most 32768.
 * @param maxSize the file's maximum size in bytes (GetSMLogMaxSize).
 * @return SUPT_STATUS_SUCCESS (0);
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null pLogPath or pSource, data of more than 32768
 *         bytes, a non-zero dataSize with null pData, an empty source or description, or an
 *         event type not in the table (checked after the size check, so the move may have
 *         happened);
 *         UTF8StrToUCS2Str's failure for a text that is not UTF-8 or passes 1023 units
 *         (SUPT_STATUS_INVALID_ARGUMENT (271) for a null pDescription);
 *         SUPT_STATUS_FAILURE (-1) for a category without text, a file that cannot be opened
 *         or is not a regular file with no other name (a link, a FIFO or a hard link under the
 *         log's name is neither followed nor written), or a field that cannot be formatted (no host name without IPSuptAttach, for one);
 *         CreateLogDir's failure; SUPT_STATUS_NO_MEMORY (272); the file lock's failure;
 *         SUPT_STATUS_WRITE_FAILED (19) when the file takes only part of the record, which is
 *         then taken off again. */
PYXCFL_API s32 AppendToUNITXTLog(const astring *pLogPath, u16 eventType, u16 category, u32 eventID,
                                 const astring *pSource, const astring *pDescription,
                                 const u8 *pData, u32 dataSize, u32 maxSize);

/** Removes a text log (DeleteLogFile) and starts it afresh with the header and a
 * "Log was cleared" record (type 4, event number 0), keeping the file's permission bits. The
 * record is made before the log is removed, so a record that would be refused leaves the log
 * as it was.
 * @param pLogPath the log file's path.
 * @param category the record's category.
 * @param pSource the record's source.
 * @return SUPT_STATUS_SUCCESS (0); the record's refusal as AppendToUNITXTLog gives it;
 *         DeleteLogFile's failure (SUPT_STATUS_FAILURE (-1) for a log that does not exist, and
 *         nothing is created); else the append's failure. */
PYXCFL_API s32 ClearUNITXTLog(const astring *pLogPath, u16 category, const astring *pSource);

/* ---- UTF-16 output primitives ---------------------------------------------------------------
 * Each writes UTF-16 units in the machine's order (little-endian) at the stream's position and
 * returns SUPT_STATUS_SUCCESS, SUPT_STATUS_WRITE_FAILED when the stream takes only part, or
 * SUPT_STATUS_INVALID_ARGUMENT for a null stream or text. */

/** Writes the 256-byte header when the stream's file (fileno) holds 255 bytes or fewer once
 * the stream is flushed; a larger file gets nothing.
 * @param pStream the stream.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19) when the stream takes only
 *         part; SUPT_STATUS_FAILURE (-1) when the size cannot be learned (a stream without a
 *         file, for one); SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendHdr(FILE *pStream);

/** Writes tabs.
 * @param pStream the stream.
 * @param count how many.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_BAD_PARAMETER (2)
 *         for a count of 0; SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendTab(FILE *pStream, u32 count);
/** Writes spaces.
 * @param pStream the stream.
 * @param count how many.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_BAD_PARAMETER (2)
 *         for a count of 0; SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendWhiteSpace(FILE *pStream, u32 count);
/** Writes CR LF pairs.
 * @param pStream the stream.
 * @param count how many.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_BAD_PARAMETER (2)
 *         for a count of 0; SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendCRLF(FILE *pStream, u32 count);

/** Writes the units of a text without its terminator.
 * @param pStream the stream.
 * @param pText the text.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19);
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream or text. */
PYXCFL_API s32 UniAppendUStr(FILE *pStream, const ustring *pText);

/** Writes a number in decimal.
 * @param pStream the stream.
 * @param value the number.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_FAILURE (-1) when
 *         it cannot be formatted; SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendUnSigned32Int(FILE *pStream, u32 value);

/** Writes the 24-character ctime text of a time in local time.
 * @param pStream the stream.
 * @param pTime the time.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_FAILURE (-1) when
 *         it cannot be formatted (a null pTime or a time before 1970);
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendDateTime(FILE *pStream, const time_t *pTime);

/** Writes the host name, at most 63 bytes (GetIPHostName).
 * @param pStream the stream.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_FAILURE (-1) when
 *         there is none (without IPSuptAttach, for one) or it is not UTF-8;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendHostName(FILE *pStream);

/** Writes the hex dump of a byte block (BufToSSUCS2Str from offset 0: lines of 16 bytes with
 * "0x%08X: " offsets, the hex and printable columns, and CR LF); nothing for no data.
 * @param pStream the stream.
 * @param pLangID not used.
 * @param pData the bytes.
 * @param dataSize their number.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_WRITE_FAILED (19); SUPT_STATUS_FAILURE (-1) when
 *         the dump cannot be built; SUPT_STATUS_INVALID_ARGUMENT (271) for a null stream. */
PYXCFL_API s32 UniAppendBufferDump(FILE *pStream, const u32 *pLangID, const u8 *pData,
                                   u32 dataSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_SMLOG_H */
