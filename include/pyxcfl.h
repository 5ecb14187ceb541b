/**
 * @file
 * The umbrella header: includes every family of libpyxcfl, the support library of the
 * server-management suite. A client includes it, or one family header from pyxcfl/.
 */
/**
 * @mainpage libpyxcfl 7.1.0 reference
 *
 * libpyxcfl.so.7 is the shared support library that every agent, service and command-line tool
 * of the server-management suite loads: a flat set of C-linkage functions and data symbols, one
 * header per family. Include pyxcfl.h for everything.
 *
 * Conventions that hold throughout: functions that make an object return a handle or null;
 * functions that act return a status code (SUPT_STATUS_, pyxcfl/types.h); a handle function
 * checks a null handle first (SUPT_STATUS_INVALID_ARGUMENT, 271) and then the handle's kind
 * (SUPT_STATUS_INVALID_DATA, 257). A caller buffer comes with a u32 size that holds its
 * capacity in bytes on entry and the size of the result, terminator included, on return. Every
 * heap result comes from malloc: free it with SMFreeMem (or free) unless the function names a
 * free function of its own.
 *
 * @section families Families
 *
 * | Family | Headers |
 * |---|---|
 * | Shared types and status codes | pyxcfl/types.h |
 * | Module frame: attach, platform type, heap, versions | pyxcfl/frame.h |
 * | OS services: threads, shared libraries, ticks, system log, shutdown | pyxcfl/osservices.h |
 * | SM facade over the OS services | pyxcfl/smfacade.h |
 * | Named objects: IPC directory, handle records, key registry | pyxcfl/ipc.h |
 * | Mutexes and critical sections | pyxcfl/mutex.h |
 * | Advisory file locks | pyxcfl/filelock.h |
 * | Semaphore sets and counting semaphores | pyxcfl/semaphore.h |
 * | Events | pyxcfl/event.h |
 * | Shared memory | pyxcfl/sharedmem.h |
 * | Reader/writer lock records | pyxcfl/rwlock.h |
 * | Red-black tree | pyxcfl/rbtree.h |
 * | MD5 digest and MD5 key strings | pyxcfl/md5.h |
 * | Unicode and locale conversion | pyxcfl/unicode.h |
 * | Sized strings and hex dumps | pyxcfl/sstr.h |
 * | Numeric text | pyxcfl/numtext.h |
 * | Typed values | pyxcfl/xlt.h |
 * | 16-bit string functions | pyxcfl/unistr.h |
 * | Bounds-checked runtime functions | pyxcfl/safecrt.h |
 * | XML generation buffer | pyxcfl/xmlgen.h |
 * | Formatted output | pyxcfl/format.h |
 * | INI files | pyxcfl/ini.h |
 * | Product registry file | pyxcfl/registry.h |
 * | Products and install paths | pyxcfl/paths.h |
 * | Small support services | pyxcfl/services.h |
 * | Event log files: locations, sizes, backups | pyxcfl/logfiles.h |
 * | Suite event log and UTF-16 text log | pyxcfl/smlog.h |
 * | XML event log | pyxcfl/xmllog.h |
 * | IP address text | pyxcfl/ipaddr.h |
 * | Host name, DNS suffix, address lists | pyxcfl/addrlist.h |
 * | System type | pyxcfl/systype.h |
 *
 * @section attach Attach order
 *
 * Loading the library only counts attachments. The client calls each family's attach function
 * in this order, once per detach, from one thread before other threads use the library, and
 * detaches in the reverse order; no function of the library calls them itself.
 *
 * 1. OSSuptAttach: platform type, product registry file, file-lock registry.
 * 2. OSSyncInfoAttach: the IPC directory and the key registry's paths (needs step 1).
 * 3. In any order: OSvsnprfAttach (the formatter's lock), OSFileLogMaxSizeRBTAttach (the
 *    log-size table, after step 1), InstallPathCacheAttach (the install-path cache, after
 *    step 1) and IPSuptAttach (the network family).
 *
 * Named mutexes, file locks, and with them every INI read or write and every named semaphore,
 * event or shared-memory object, need steps 1 and 2; process-local mutexes need nothing.
 */
#ifndef PYXCFL_H
#define PYXCFL_H

#include "pyxcfl/types.h"
#include "pyxcfl/addrlist.h"
#include "pyxcfl/event.h"
#include "pyxcfl/format.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/osservices.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/rbtree.h"
#include "pyxcfl/registry.h"
#include "pyxcfl/rwlock.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/services.h"
#include "pyxcfl/sharedmem.h"
#include "pyxcfl/smfacade.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/sstr.h"
#include "pyxcfl/systype.h"
#include "pyxcfl/unistr.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/xlt.h"
#include "pyxcfl/xmlgen.h"
#include "pyxcfl/xmllog.h"

#endif /* PYXCFL_H */
