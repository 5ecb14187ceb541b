/**
 * @file
 * The suite's XML event log "pksys32.xml": one UTF-8 document without line breaks, the
 * declaration, an EventLog root and one LogEntry element per event in the order written:
 * @verbatim
   <?xml version="1.0" encoding="UTF-8"?><EventLog><LogEntry>...</LogEntry>...</EventLog>
   @endverbatim
 * Each entry holds, always and in this order: TimeStamp (seconds since 1970, UTC), DateTime
 * (the same time as local time in the 24-character ctime form), ComputerName, Type, ID, Link
 * (XML-escaped once), UserInfo, Source, Category (the category's text), Description and Data
 * (the bytes as 0x01,0xAB); a child without a value is an empty pair of tags
 * ("<Link></Link>"). Only the link is escaped: a caller that may pass '<' or '&' in the
 * user, source or description text escapes it first (XGEscapeXMLUTF8Str).
 *
 * An append writes its entry over the document's closing tag and the closing tag again after
 * it, in one write under the file's exclusive lock (held from before the open to after the
 * close), and ends the file there; so the file is never read or rewritten whole, and concurrent
 * writers in any thread or process keep it well-formed. The size check and backup run before
 * that lock is taken, under their own lock holding.
 *
 * Needs what pyxcfl/logfiles.h needs (OSSuptAttach, OSSyncInfoAttach; the size table for the
 * maximum of the notice that starts a new file) and IPSuptAttach for the computer name.
 */
#ifndef PYXCFL_XMLLOG_H
#define PYXCFL_XMLLOG_H

#include "pyxcfl/logfiles.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** The document's declaration "<?xml version="1.0" encoding="UTF-8"?>" (38 bytes and the
 * terminator). */
extern PYXCFL_API const astring xmlLogFileHdr[39];
/** The root start tag "<EventLog>" (10 bytes and the terminator). */
extern PYXCFL_API const astring xmlLogBeginTag[11];
/** The root end tag "</EventLog>" (11 bytes and the terminator). */
extern PYXCFL_API const astring xmlLogEndTag[12];

/** Appends one entry to an XML log, making the log's directory (CreateLogDir) and the document
 * when needed. The event type is not checked. When the file would reach maxSize with the entry
 * it moves to its backup name first and the new document starts with a "Log backup created"
 * entry (type 4, category 1, ID 1, pUserInfo, pSource, logBackupHintURL). A file of 37 bytes or
 * fewer (new, empty or damaged) is started afresh; otherwise the entry goes where the last
 * closing root tag at offset 38 or later stands, and anything after that tag is dropped. A
 * document without that tag that a writer killed inside its write left (the declaration and
 * "<EventLog>", whole entries, then at most the beginning of one) takes the entry in place of
 * the cut one. The file keeps its permission bits across the move (0664 for a new log). A refused or failed
 * append leaves the document well-formed if it was.
 * @param pLogPath the log file's path.
 * @param eventType the event type.
 * @param category the event category, 1 to 6.
 * @param eventID the event's number.
 * @param pUserInfo the user, 1 to 511 bytes; null gives an empty element.
 * @param pSource the source, 1 to 511 bytes; null gives an empty element.
 * @param pDescription the description, 1 to 8191 bytes; null gives an empty element.
 * @param pLink the help link; null gives an empty element.
 * @param pData bytes for the Data element; null (or dataSize 0) gives an empty element.
 * @param dataSize their number, at most 32768.
 * @param maxSize the file's maximum size in bytes (GetSMLogMaxSize).
 * @return SUPT_STATUS_SUCCESS (0);
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null pLogPath, data of more than 32768 bytes, a
 *         non-zero dataSize with null pData, a user or source text of 0 or more than 511 bytes,
 *         or a description of 0 or more than 8191 bytes;
 *         SUPT_STATUS_FAILURE (-1) for a category without text, a file that cannot be opened or
 *         is not a regular file with no other name (a directory, a link, a FIFO or a hard link
 *         under the log's name) or a value that cannot be rendered;
 *         GetIPHostName's failure (SUPT_STATUS_NOT_INITIALIZED (17) without IPSuptAttach);
 *         CreateLogDir's failure; SUPT_STATUS_NO_MEMORY (272); the file lock's failure;
 *         SUPT_STATUS_INVALID_DATA (257), with the file unchanged, for a file of more than 37
 *         bytes without a closing tag at offset 38 or later that is not such a cut document;
 *         SUPT_STATUS_WRITE_FAILED (19) when the file takes only part of the entry; the
 *         document is then put back as it was before the append (the closing tag where it
 *         stood). */
PYXCFL_API s32 AppendToXMLLog(const astring *pLogPath, u16 eventType, u16 category, u32 eventID,
                              const astring *pUserInfo, const astring *pSource,
                              const astring *pDescription, const astring *pLink, const u8 *pData,
                              u32 dataSize, u32 maxSize);

/** Removes an XML log (DeleteLogFile) and starts a new document holding one "Log was cleared"
 * entry (type 4, ID 0, logClearHintURL), keeping the file's permission bits. The entry is made
 * before the log is removed, so an entry that would be refused leaves the log as it was.
 * @param pLogPath the log file's path.
 * @param category the entry's category.
 * @param pUserInfo the entry's user.
 * @param pSource the entry's source.
 * @return SUPT_STATUS_SUCCESS (0); the entry's refusal as AppendToXMLLog gives it;
 *         DeleteLogFile's failure (SUPT_STATUS_FAILURE (-1) for a log that does not exist, and
 *         nothing is created); else the append's failure. */
PYXCFL_API s32 ClearXMLLog(const astring *pLogPath, u16 category, const astring *pUserInfo,
                           const astring *pSource);

PYXCFL_END_DECLS

#endif /* PYXCFL_XMLLOG_H */
