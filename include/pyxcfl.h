/*
 * libpyxcfl: the support library of the server-management suite. Includes every family.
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
